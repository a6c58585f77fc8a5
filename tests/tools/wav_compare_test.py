#!/usr/bin/env python3
"""Tests of tools/wav_compare (reading, levels, aligning a capture with its render) and of the
end-to-end tests' sound check tests/e2e/sound_compare.py, on synthetic songs: a capture made
from a render with the faults a loaded machine gives it (late start, silence, lost and repeated
sound) must still be found to be the song, and another song must not."""
import array
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "wav_compare"))
import wav_compare as wc  # noqa: E402

RATE = wc.RATE
SOUND_COMPARE = os.path.join(ROOT, "tests", "e2e", "sound_compare.py")


def song(seed, seconds, rows_per_second=8):
    """A made-up song: per row a chord of two square-ish tones with a decaying envelope, plus a
    noise drum on some rows, and a quiet row now and then."""
    rng = random.Random(seed)
    row = RATE // rows_per_second
    out = array.array("h")
    for _ in range(int(seconds * rows_per_second)):
        if rng.random() < 0.1:
            out.extend([0] * row)
            continue
        f1, f2 = rng.uniform(100, 230), rng.uniform(250, 450)
        drum = rng.random() < 0.4
        for i in range(row):
            env = math.exp(-3.0 * i / row)
            v = 6000 * env * (math.sin(2 * math.pi * f1 * i / RATE)
                              + 0.5 * math.copysign(1, math.sin(2 * math.pi * f2 * i / RATE)))
            if drum and i < row // 3:
                v += rng.uniform(-4000, 4000) * (1 - 3 * i / row)
            out.append(max(-32768, min(32767, int(v))))
    return out


def write_wav(path, values, channels=1, rate=RATE, width=2):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        if width == 2:
            data = array.array("h", values)
            if sys.byteorder != "little":
                data.byteswap()
            w.writeframes(data.tobytes())
        else:
            w.writeframes(bytes(len(values) * width))  # only the header matters


def write_raw(path, values, channels=1):
    data = array.array("h")
    for v in values:
        data.extend([v] * channels)
    if sys.byteorder != "little":
        data.byteswap()
    with open(path, "wb") as f:
        f.write(data.tobytes())


def seconds(s):
    return int(s * RATE)


REFERENCE = song(1, 4.0)
OTHER = song(2, 4.0)


def capture_with(faults, scale=1.0, noise=0):
    """A capture of REFERENCE: 0.4 s of device silence, then the song with `faults` applied, a
    list of (at_seconds, kind, seconds): 'silence' inserted, 'lost' (the song jumps ahead),
    'repeat' (the last `seconds` played again), 'click' (loud noise in place of the song);
    then 0.3 s of silence."""
    rng = random.Random(7)
    out = array.array("h", [0] * seconds(0.4))
    pos = 0
    for at, kind, length in sorted(faults):
        upto = seconds(at)
        out.extend(REFERENCE[pos:upto])
        pos = upto
        if kind == "silence":
            out.extend([0] * seconds(length))
        elif kind == "lost":
            pos += seconds(length)
        elif kind == "repeat":
            out.extend(REFERENCE[pos - seconds(length):pos])
        elif kind == "click":  # a loud burst of noise in place of the song
            out.extend(rng.randint(-25000, 25000) for _ in range(seconds(length)))
            pos += seconds(length)
    out.extend(REFERENCE[pos:seconds(3.2)])
    out.extend([0] * seconds(0.3))
    if scale != 1.0 or noise:
        out = array.array("h", (max(-32768, min(32767, int(v * scale) + rng.randint(-noise, noise)))
                                for v in out))
    return out


class Levels(unittest.TestCase):
    def test_levels_of_known_signals(self):
        square = array.array("h", [16384, -16384] * 500)
        sine = array.array("h", (int(16384 * math.sin(2 * math.pi * i / 100)) for i in range(1000)))
        self.assertAlmostEqual(wc.rms(square), 16384.0)
        self.assertAlmostEqual(wc.dbfs(wc.rms(square)), 20 * math.log10(0.5), places=6)
        self.assertAlmostEqual(wc.dbfs(wc.rms(sine)), 20 * math.log10(0.5 / math.sqrt(2)), places=2)
        self.assertEqual(wc.peak(array.array("h", [3, -32768, 100])), 32768)
        self.assertEqual(wc.dbfs(0.0), -200.0)
        self.assertEqual(wc.rms(array.array("h")), 0.0)
        self.assertEqual(wc.window_rms(square, 400), [16384.0, 16384.0])
        quiet_then_loud = array.array("h", [0, 10, -64, 65, 0, 300, 0])
        self.assertEqual((wc.onset(quiet_then_loud), wc.last_audible(quiet_then_loud)), (3, 6))
        self.assertIsNone(wc.onset(array.array("h", [0, 64, -64])))

    def test_correlation_and_lag(self):
        a = REFERENCE[:4096]
        self.assertAlmostEqual(wc.correlation(a, a), 1.0)
        self.assertAlmostEqual(wc.correlation(a, array.array("h", (-v for v in a))), -1.0)
        self.assertLess(abs(wc.correlation(a, OTHER[:4096])), 0.5)
        self.assertEqual(wc.correlation(a, array.array("h", [0] * 4096)), 0.0)
        env = [wc.rms(REFERENCE[i:i + 441]) for i in range(0, RATE, 441)]
        self.assertEqual(wc.best_lag(env, env[7:], 20), -7)
        self.assertEqual(wc.best_lag(env[5:], env, 20), 5)


class Reading(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def test_channels(self):
        stereo = array.array("h")
        for left, right in [(100, 300), (-5, -7), (32767, 32767)]:
            stereo.extend([left, right])
        write_wav(self.path("s.wav"), stereo, channels=2)
        self.assertEqual(list(wc.read_wav(self.path("s.wav"), channel=0)), [100, -5, 32767])
        self.assertEqual(list(wc.read_wav(self.path("s.wav"), channel=1)), [300, -7, 32767])
        self.assertEqual(list(wc.read_wav(self.path("s.wav"))), [200, -6, 32767])
        write_raw(self.path("s.raw"), stereo)
        with open(self.path("s.raw"), "ab") as f:
            f.write(b"\x01")  # a trailing part frame is left out
        self.assertEqual(list(wc.read_raw(self.path("s.raw"), channels=2)), [100, -5, 32767])
        self.assertEqual(list(wc.read_raw(self.path("s.raw"), channels=2, channel=None)),
                         [200, -6, 32767])
        self.assertEqual(len(wc.read_raw(self.path("s.raw"))), 6)

    def test_refused_files_name_the_file_and_the_fault(self):
        write_wav(self.path("8bit.wav"), [0] * 10, width=1)
        write_wav(self.path("22k.wav"), [0] * 10, rate=22050)
        write_wav(self.path("stereo.wav"), [0] * 10, channels=2)
        with open(self.path("short.wav"), "wb") as f:
            f.write(b"RIFF\x24\x00\x00\x00WAVEfmt ")
        cases = [("8bit.wav", {}, "8-bit samples, expected 16-bit"),
                 ("22k.wav", {}, "22050 Hz, expected 44100 Hz"),
                 ("stereo.wav", {"mono": True}, "2 channels, expected mono"),
                 ("stereo.wav", {"channel": 2}, "no channel 2 in 2"),
                 ("short.wav", {}, "not a readable WAV file"),
                 ("missing.wav", {}, "not a readable WAV file")]
        for name, options, fault in cases:
            with self.subTest(name=name, options=options):
                with self.assertRaises(wc.SoundFileError) as caught:
                    wc.read_wav(self.path(name), **options)
                self.assertIn(self.path(name), str(caught.exception))
                self.assertIn(fault, str(caught.exception))
        self.assertEqual(len(wc.read_wav(self.path("22k.wav"), rate=None)), 10)
        with self.assertRaises(wc.SoundFileError):
            wc.read_raw(self.path("missing.raw"))


class Aligning(unittest.TestCase):
    def check(self, capture, stretches, dropouts, exact, min_matched=2.5, **options):
        found = wc.align_stretches(capture, REFERENCE, exact=exact, **options)
        figures = dict(wc.describe(found, capture, REFERENCE))
        self.assertEqual(len(found.stretches), stretches, figures)
        self.assertEqual(found.dropouts, dropouts, figures)
        self.assertGreaterEqual(found.matched, seconds(min_matched), figures)
        if exact:
            self.assertEqual(figures["exact"], "yes")
        return found

    def test_a_whole_capture_is_one_exact_stretch(self):
        found = self.check(capture_with([]), 1, 0, exact=True, min_matched=2.79)
        self.assertEqual(found.stretches[0].start, seconds(0.4))
        self.assertEqual(found.stretches[0].offset, -seconds(0.4))
        self.assertEqual((found.skipped, found.unmatched), (0, 0))
        self.assertLess(found.tail, seconds(0.4))

    def test_dropouts_are_skipped_and_counted(self):
        cases = [  # faults, stretches, dropouts, the sound left out or played again
            ([(1.3, "silence", 0.3)], 2, 1, "gap"),
            ([(1.0, "lost", 0.4)], 2, 1, "jump"),
            ([(1.5, "repeat", 0.7)], 2, 1, "repeat"),
            ([(0.9, "silence", 0.2), (2.0, "lost", 0.5)], 3, 2, "two"),
            # Half a second from the click on correlates with the song as a whole, but the
            # 50 ms block holding the click does not.
            ([(1.5, "click", 0.001)], 2, 1, "click"),
        ]
        for faults, stretches, dropouts, name in cases:
            for exact in (True, False):
                with self.subTest(name=name, exact=exact):
                    found = self.check(capture_with(faults), stretches, dropouts, exact)
                    if name == "gap":
                        self.assertGreaterEqual(found.skipped, seconds(0.3))
                        self.assertLessEqual(found.skipped, seconds(0.3) + 2 * wc.BLOCK)
                        self.assertLessEqual(found.unmatched, 2 * wc.BLOCK)
                    if name == "click":
                        self.assertLessEqual(found.unmatched, 2 * wc.BLOCK)
                    if name == "repeat":
                        # After the repeat the song goes on from where it was, 0.7 s later.
                        offsets = [s.offset for s in found.stretches]
                        self.assertEqual(offsets[1], offsets[0] - seconds(0.7))

    def test_a_quieter_noisy_capture_matches_by_correlation_only(self):
        capture = capture_with([(1.2, "silence", 0.25)], scale=0.5, noise=50)
        found = self.check(capture, 2, 1, exact=False)
        figures = dict(wc.describe(found, capture, REFERENCE))
        self.assertAlmostEqual(float(figures["ratio"]), 0.5, delta=0.05)
        self.assertGreater(float(figures["correlation"]), 0.95)
        exact = wc.align_stretches(capture[:seconds(1.5)], REFERENCE, exact=True)
        self.assertEqual(exact.matched, 0)

    def test_another_song_or_silence_is_not_the_song(self):
        other = array.array("h", [0] * seconds(0.4)) + OTHER[:seconds(1.6)]
        for name, capture in [("other song", other), ("silence", array.array("h", [0] * RATE)),
                              ("reversed", array.array("h", reversed(REFERENCE[:seconds(1.6)])))]:
            with self.subTest(name=name):
                found = wc.align_stretches(capture, REFERENCE)
                self.assertLess(found.matched, seconds(0.2), wc.describe(found, capture, REFERENCE))


class SoundCompareCommand(unittest.TestCase):
    """tests/e2e/sound_compare.py as the end-to-end tests call it."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.reference = os.path.join(self.dir.name, "render.wav")
        write_wav(self.reference, REFERENCE)

    def run_compare(self, capture, *options, channels=2):
        raw = os.path.join(self.dir.name, "capture.raw")
        write_raw(raw, capture, channels)
        done = subprocess.run([sys.executable, SOUND_COMPARE, raw, self.reference,
                               "--channels", str(channels), *options],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def test_verdicts(self):
        lossy = capture_with([(1.0, "silence", 0.5), (2.2, "lost", 0.3)])
        other = array.array("h", [0] * seconds(0.4)) + OTHER[:seconds(1.6)]
        cases = [  # capture, options, exit code, words in the output
            (capture_with([]), ["--exact", "--min-seconds", "2.5"], 0, "the capture is the song"),
            (lossy, ["--exact", "--min-seconds", "2"], 0, "dropouts 2"),
            (lossy, ["--min-seconds", "3"], 1, "less than 3"),
            (capture_with([], scale=0.25), ["--ratio", "0.5", "2"], 1, "is outside 0.5 to 2"),
            (capture_with([], scale=0.25, noise=50)[:seconds(1.5)], ["--exact"], 1,
             "matched_seconds 0.00"),
            (other, [], 1, "is not the song"),
        ]
        for capture, options, code, words in cases:
            with self.subTest(options=options, words=words):
                got, output = self.run_compare(capture, *options)
                self.assertEqual(got, code, output)
                self.assertIn(words, output)

    def test_level_and_unreadable_input(self):
        raw = os.path.join(self.dir.name, "level.raw")
        write_raw(raw, [0, 5, -17, 3], channels=2)
        done = subprocess.run([sys.executable, SOUND_COMPARE, "--level", raw],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0)
        self.assertIn("peak 17", done.stdout)
        missing = os.path.join(self.dir.name, "missing.wav")
        done = subprocess.run([sys.executable, SOUND_COMPARE, raw, missing],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)
        self.assertIn(missing, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
