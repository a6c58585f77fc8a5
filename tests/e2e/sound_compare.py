#!/usr/bin/env python3
"""Whether a real-time sound capture is the song: compares it with a render of the same song.

  sound_compare.py CAPTURE.raw REFERENCE.wav [--channels 2] [--exact] [--min-correlation 0.9]
                   [--min-seconds 1] [--min-share 0.5] [--ratio LO HI]
  sound_compare.py --level CAPTURE.raw [--channels 2]

The capture is headerless signed 16-bit little-endian (its first channel is used); the reference
a 16-bit WAV file of the song from its start (its first channel). Playback starts at an unknown
point of the capture, and on a loaded machine the capture can lose sound, play some twice or hold
silence: the capture is followed through the render in stretches (tools/wav_compare), each
sample-exact (--exact) or correlated by at least --min-correlation in every 50 ms, and what lies
between two stretches is a dropout, skipped and counted. The capture is the song when at least
--min-seconds of it match, the sound that matches nothing is less than --min-share of the
capture's sound, and (with --ratio) the level of the matched sound is LO to HI times the render's.

Prints the figures one "name value" per line, then the verdict; exits 0 when the capture is the
song, 1 when it is not, 2 when a file cannot be read. --level prints the capture's peak and RMS.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "wav_compare"))
import wav_compare  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("capture")
    parser.add_argument("reference", nargs="?")
    parser.add_argument("--level", action="store_true", help="print the capture's peak and RMS")
    parser.add_argument("--channels", type=int, default=2, help="channels of the capture (2)")
    parser.add_argument("--exact", action="store_true", help="stretches must be sample-exact")
    parser.add_argument("--min-correlation", type=float, default=0.9,
                        help="lowest correlation of a 50 ms block of a stretch (0.9)")
    parser.add_argument("--min-seconds", type=float, default=1.0,
                        help="least capture matched, in seconds (1)")
    parser.add_argument("--min-share", type=float, default=0.5,
                        help="least share of the capture's sound that matches (0.5)")
    parser.add_argument("--ratio", type=float, nargs=2, metavar=("LO", "HI"),
                        help="range of the matched sound's level over the render's")
    args = parser.parse_args()
    if args.level == (args.reference is not None):
        parser.error("give CAPTURE and REFERENCE, or --level CAPTURE")
    try:
        capture = wav_compare.read_raw(args.capture, channels=args.channels, channel=0)
        if args.level:
            print(f"peak {wav_compare.peak(capture)}")
            print(f"rms {wav_compare.rms(capture):.1f}")
            return 0
        reference = wav_compare.read_wav(args.reference, channel=0)
    except wav_compare.SoundFileError as error:
        print(f"sound_compare.py: {error}")
        return 2

    found = wav_compare.align_stretches(capture, reference, exact=args.exact,
                                        min_correlation=args.min_correlation)
    figures = wav_compare.describe(found, capture, reference)
    for name, value in figures:
        print(f"{name} {value}")
    values = dict(figures)
    rate = wav_compare.RATE
    matched, unmatched = found.matched / rate, found.unmatched / rate
    faults = []
    if matched < args.min_seconds:
        faults.append(f"{matched:.2f} s of it match the render, less than {args.min_seconds:g} s")
    sound = matched + unmatched
    if sound and matched / sound < args.min_share:
        faults.append(f"{unmatched:.2f} s of its sound match nothing of the render "
                      f"(against {matched:.2f} s that do)")
    ratio = float(values["ratio"])
    if args.ratio and matched and not args.ratio[0] <= ratio <= args.ratio[1]:
        faults.append(f"level ratio {ratio:g} is outside {args.ratio[0]:g} to {args.ratio[1]:g}")
    summary = (f"{matched:.2f} s matched in {len(found.stretches)} stretch(es), "
               f"{found.dropouts} dropout(s) skipping {found.skipped / rate:.2f} s, "
               f"correlation {values['correlation']}, level ratio {ratio:g}"
               + (", sample-exact" if values["exact"] == "yes" else ""))
    if faults:
        print(f"the capture is not the song: {'; '.join(faults)} ({summary})")
        return 1
    print(f"the capture is the song: {summary}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
