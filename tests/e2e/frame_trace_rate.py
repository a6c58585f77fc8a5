#!/usr/bin/env python3
"""Presented refreshes and composed frames per second from a frame trace (VABRIX_FRAME_TRACE).

The trace has a header line starting with '#' and one line per presented refresh, in one of two
forms:
  # frame time_us slept_us driver_us               (each refresh presents a new frame)
  # refresh time_us slept_us driver_us shown       (shown: the composed frame presented then)
The first --skip seconds (the start-up) are left out; the rest must last at least --seconds.
Over it the script prints the presented refreshes per second, the composed frames per second
(how far `shown` advanced, per second of wall time; with the 4-column form, every refresh is a
new frame), the count in each whole second and the longest gap between two refreshes. It gates
on the composed frames: their mean rate must lie within [--min, --max] and no whole second may
advance by more than --max; `shown` must never go back. With --refresh-max the presented
refreshes per second are bounded too. The bounds are wide (a loaded machine presents fewer
frames); the figures are for the note.

Exits 1 when a bound is broken or the trace is too short, 2 when the trace cannot be read.

  frame_trace_rate.py TRACE [--skip 0.5] [--seconds 5] [--min 20] [--max 70] [--refresh-max R]
"""
import argparse
import sys


def read_trace(path):
    """(times, shown) of the trace's lines; shown is None for the 4-column form. Raises ValueError
    with the line at fault."""
    times, shown, columns = [], [], None
    with open(path, encoding="ascii") as trace:
        for number, line in enumerate(trace, 1):
            if line.startswith("#") or not line.strip():
                continue
            fields = line.split()
            if columns is None and len(fields) in (4, 5):
                columns = len(fields)
            if len(fields) != columns or not all(f.isdigit() for f in fields):
                raise ValueError(f"{path}:{number}: not a frame trace line: {line.strip()!r}")
            times.append(int(fields[1]))
            if columns == 5:
                shown.append(int(fields[4]))
    return times, (shown if columns == 5 else None)


def per_second(times, counts, start, end):
    """The sum of `counts` (one per time) in each whole second from start, before end."""
    seconds = []
    edge = start
    while edge + 1_000_000 <= end:
        seconds.append(sum(c for t, c in zip(times, counts) if edge <= t < edge + 1_000_000))
        edge += 1_000_000
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("trace")
    parser.add_argument("--skip", type=float, default=0.5, help="seconds left out at the start")
    parser.add_argument("--seconds", type=float, default=5.0, help="shortest span measured")
    parser.add_argument("--min", type=float, default=20.0, help="lowest mean composed rate")
    parser.add_argument("--max", type=float, default=70.0, help="highest composed rate")
    parser.add_argument("--refresh-max", type=float, help="highest presented refresh rate")
    args = parser.parse_args()

    try:
        times, shown = read_trace(args.trace)
    except (OSError, UnicodeDecodeError) as error:
        print(f"{args.trace}: cannot read the frame trace: {error}")
        return 2
    except ValueError as error:
        print(error)
        return 2
    if len(times) < 2:
        print(f"{args.trace}: {len(times)} refresh(es) presented")
        return 1

    start = times[0] + int(args.skip * 1e6)
    end = times[-1]
    window = [i for i, t in enumerate(times) if start <= t <= end]
    span = (end - start) / 1e6
    failed = False
    if span < args.seconds or len(window) < 2:
        print(f"the trace spans {max(span, 0):.1f} s after the start-up, "
              f"less than {args.seconds:g} s")
        return 1
    wtimes = [times[i] for i in window]
    gap = max(b - a for a, b in zip(wtimes, wtimes[1:])) / 1000
    refreshes = len(window) / span
    print(f"presented refreshes {len(window)} over {span:.1f} s: mean {refreshes:.1f} per second; "
          f"whole seconds {per_second(wtimes, [1] * len(wtimes), start, end)}; "
          f"longest gap {gap:.0f} ms")
    if shown is None:
        composed = refreshes
        advance = [1] * len(window)
        print("composed frames: one per presented refresh (no shown column)")
    else:
        back = next((times[i] for i in range(1, len(shown)) if shown[i] < shown[i - 1]), None)
        if back is not None:
            print(f"the shown frame number goes back at {(back - times[0]) / 1e6:.3f} s")
            failed = True
        first, last = window[0], window[-1]
        composed = (shown[last] - shown[first]) / ((times[last] - times[first]) / 1e6)
        advance = [max(0, shown[i] - shown[i - 1]) if i else 0 for i in window]
        distinct = len(set(shown[i] for i in window))
        print(f"composed frames {shown[last] - shown[first]} over "
              f"{(times[last] - times[first]) / 1e6:.1f} s: mean {composed:.1f} per second; "
              f"whole seconds {per_second(wtimes, advance, start, end)}; {distinct} distinct "
              f"frames shown")
    seconds = per_second(wtimes, advance, start, end)
    if not args.min <= composed <= args.max:
        print(f"the mean composed rate {composed:.1f} is outside {args.min:g} to {args.max:g}")
        failed = True
    if seconds and max(seconds) > args.max:
        print(f"a second composed {max(seconds)} frames, more than {args.max:g}")
        failed = True
    if args.refresh_max is not None and refreshes > args.refresh_max:
        print(f"the mean refresh rate {refreshes:.1f} is above {args.refresh_max:g}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
