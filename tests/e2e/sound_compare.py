#!/usr/bin/env python3
"""Compares a sound capture with a reference rendering of the same song.

    sound_compare.py CAPTURE.raw REFERENCE.wav      capture: s16le stereo 44100 (left is used)
    sound_compare.py --level CAPTURE.raw            prints the capture's peak and RMS

The capture starts at an unknown offset: the two are aligned at their first audible sample,
then the alignment is refined by cross-correlation. Prints the peak, the RMS, the correlation
and the level ratio over the compared span, one "name value" per line.
"""
import array
import math
import sys
import wave

RATE = 44100
AUDIBLE = 64          # a sample above this magnitude is sound
SEARCH = 400          # refinement of the alignment, in frames either side
PROBE = 4096          # frames correlated while refining
SKIP = RATE // 4      # frames after the onset left out of the comparison


def read_capture(path):
    with open(path, "rb") as f:
        raw = f.read()
    raw = raw[: len(raw) - len(raw) % 4]
    data = array.array("h")
    data.frombytes(raw)
    if sys.byteorder != "little":
        data.byteswap()
    return data[0::2]


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getframerate() != RATE:
            raise SystemExit(f"sound_compare.py: {path}: expected 16-bit samples at {RATE} Hz")
        channels = w.getnchannels()
        data = array.array("h")
        data.frombytes(w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        data.byteswap()
    return data[0::channels]


def onset(samples):
    for i, s in enumerate(samples):
        if abs(s) > AUDIBLE:
            return i
    return None


def last_audible(samples):
    for i in range(len(samples) - 1, -1, -1):
        if abs(samples[i]) > AUDIBLE:
            return i + 1
    return 0


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


def correlation(a, b):
    ea = sum(x * x for x in a)
    eb = sum(y * y for y in b)
    if ea == 0 or eb == 0:
        return 0.0
    return sum(x * y for x, y in zip(a, b)) / math.sqrt(ea * eb)


def main(argv):
    if len(argv) == 3 and argv[1] == "--level":
        capture = read_capture(argv[2])
        print(f"peak {max((abs(s) for s in capture), default=0)}")
        print(f"rms {rms(capture):.1f}")
        return 0
    if len(argv) != 3:
        print(__doc__.strip())
        return 2
    capture = read_capture(argv[1])
    reference = read_wav(argv[2])
    start_c = onset(capture)
    start_r = onset(reference)
    if start_c is None or start_r is None:
        print(f"capture_onset {start_c}\nreference_onset {start_r}")
        print("correlation 0\nratio 0")
        return 0
    # Refine: the capture position that best matches the reference just after its onset.
    probe_r = start_r + SKIP
    best, best_lag = -2.0, 0
    ref_probe = reference[probe_r:probe_r + PROBE]
    for lag in range(-SEARCH, SEARCH + 1):
        at = start_c + SKIP + lag
        if at < 0:
            continue
        c = correlation(capture[at:at + PROBE], ref_probe)
        if c > best:
            best, best_lag = c, lag
    offset = start_c - start_r + best_lag
    # Compare the whole span that both hold, after the onset and until the capture falls silent.
    begin = start_r + SKIP
    end = min(len(reference), last_audible(capture) - offset)
    span_r = reference[begin:end]
    span_c = capture[begin + offset:end + offset]
    level_r = rms(span_r)
    print(f"capture_onset {start_c}\nreference_onset {start_r}\noffset {offset}")
    print(f"seconds {len(span_r) / RATE:.2f}")
    print(f"peak {max((abs(s) for s in span_c), default=0)}")
    print(f"correlation {correlation(span_c, span_r):.4f}")
    print(f"ratio {rms(span_c) / level_r if level_r else 0:.4f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
