#!/usr/bin/env python3
"""Compares the intro's render of the song with an outside player's render of the same file.

Usage: compare_with_peer.py OURS.wav PEER.wav

Both files: mono, 16-bit, 44100 Hz, starting at the song's first row (vabrix-render --song
--seconds 169 --wav OURS.wav; openmpt123 --render --samplerate 44100 --channels 1 --no-float
--filter 2 --ramping 0 assets/song.xm). Prints each file's peak and RMS level, the peer's level
offset (the mean difference of the RMS per second), and after that offset the spread (standard
deviation) and largest deviation of the RMS per second and per row (0.12 s), and the level
difference in five bands from 20 Hz to 20 kHz (band-passed by sox). Seconds and rows quieter
than -50 dBFS in both files are left out."""
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wav_compare"))
from wav_compare import RATE, SoundFileError, dbfs, peak, read_wav, rms, window_rms  # noqa: E402

ROW = 6 * 882
BANDS = [(20, 150), (150, 600), (600, 2500), (2500, 8000), (8000, 20000)]


def read(path):
    try:
        return read_wav(path, mono=True)
    except SoundFileError as error:
        sys.exit(str(error))


def block_levels(data, size):
    return [dbfs(level) for level in window_rms(data, size)]


def level(data):
    return dbfs(rms(data))


def spread(ours, peer, offset):
    pairs = [(a, b) for a, b in zip(ours, peer) if max(a, b) > -50.0]
    d = [a - (b + offset) for a, b in pairs]
    mean = sum(d) / len(d)
    sd = math.sqrt(sum((x - mean) ** 2 for x in d) / len(d))
    return sd, max(abs(x) for x in d)


def band(path, lo, hi, tmp):
    out = os.path.join(tmp, f"band{lo}.wav")
    subprocess.run(["sox", path, out, "sinc", f"{lo}-{hi}"], check=True)
    return level(read(out))


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    ours, peer = read(sys.argv[1]), read(sys.argv[2])
    n = min(len(ours), len(peer))
    ours, peer = ours[:n], peer[:n]
    for name, d in (("ours", ours), ("peer", peer)):
        print(f"{name}: peak {dbfs(peak(d)):.1f} dBFS, RMS {level(d):.1f} dBFS, "
              f"{n / RATE:.2f} s compared")
    sec_o, sec_p = block_levels(ours, RATE), block_levels(peer, RATE)
    pairs = [(a, b) for a, b in zip(sec_o, sec_p) if max(a, b) > -50.0]
    offset = sum(a - b for a, b in pairs) / len(pairs)
    print(f"the peer renders {offset:.1f} dB quieter" if offset > 0 else
          f"the peer renders {-offset:.1f} dB louder")
    sd, worst = spread(sec_o, sec_p, offset)
    print(f"RMS per second after the offset: spread {sd:.2f} dB, largest deviation {worst:.2f} dB")
    sd, worst = spread(block_levels(ours, ROW), block_levels(peer, ROW), offset)
    print(f"RMS per row after the offset: spread {sd:.2f} dB, largest deviation {worst:.2f} dB")
    with tempfile.TemporaryDirectory() as tmp:
        devs = []
        for lo, hi in BANDS:
            d = band(sys.argv[1], lo, hi, tmp) - band(sys.argv[2], lo, hi, tmp) - offset
            devs.append(d)
            print(f"band {lo}-{hi} Hz: {d:+.2f} dB after the offset")
        print(f"bands within {max(abs(x) for x in devs):.2f} dB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
