#!/usr/bin/env python3
"""Presented frames per second from a frame trace (VABRIX_FRAME_TRACE).

The trace has one line per presented frame, "<frame> <time_us> <slept_us> <driver_us>", after a
header line starting with '#'. The first --skip seconds (the start-up) are left out; over the rest,
which must last at least --seconds, the mean rate must lie within [--min, --max] and no whole
second may show more than --max frames. Prints the figures; exits 1 when a bound is broken or the
trace is too short, 2 when the trace cannot be read.

  frame_trace_rate.py TRACE [--skip 0.5] [--seconds 5] [--min 45] [--max 70]
"""
import argparse
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("trace")
    parser.add_argument("--skip", type=float, default=0.5, help="seconds left out at the start")
    parser.add_argument("--seconds", type=float, default=5.0, help="shortest span measured")
    parser.add_argument("--min", type=float, default=45.0, help="lowest mean rate allowed")
    parser.add_argument("--max", type=float, default=70.0, help="highest rate allowed")
    args = parser.parse_args()

    times = []
    try:
        with open(args.trace, encoding="ascii") as trace:
            for number, line in enumerate(trace, 1):
                if line.startswith("#") or not line.strip():
                    continue
                fields = line.split()
                if len(fields) != 4 or not all(f.isdigit() for f in fields):
                    print(f"{args.trace}:{number}: not a frame trace line: {line.strip()!r}")
                    return 2
                times.append(int(fields[1]))
    except (OSError, UnicodeDecodeError) as error:
        print(f"{args.trace}: cannot read the frame trace: {error}")
        return 2

    if len(times) < 2:
        print(f"{args.trace}: {len(times)} frame(s) presented")
        return 1
    start = times[0] + int(args.skip * 1e6)
    end = times[-1]
    measured = [t for t in times if start <= t <= end]
    span = (end - start) / 1e6
    seconds = []
    edge = start
    while edge + 1_000_000 <= end:
        seconds.append(sum(1 for t in measured if edge <= t < edge + 1_000_000))
        edge += 1_000_000
    mean = len(measured) / span if span > 0 else 0.0
    print(f"frames {len(measured)} over {span:.1f} s: mean {mean:.1f} per second; "
          f"whole seconds {seconds}")
    failed = False
    if span < args.seconds:
        print(f"the trace spans {span:.1f} s after the start-up, less than {args.seconds} s")
        failed = True
    if not args.min <= mean <= args.max:
        print(f"the mean rate {mean:.1f} is outside {args.min:g} to {args.max:g}")
        failed = True
    if seconds and max(seconds) > args.max:
        print(f"a second showed {max(seconds)} frames, more than {args.max:g}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
