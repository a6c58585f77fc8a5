#!/usr/bin/env python3
"""Tests of tests/e2e/frame_trace_rate.py, the end-to-end tests' frame-rate check, on made-up
frame traces of both forms (4 columns; 5 with the composed frame shown at each refresh)."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "tests", "e2e", "frame_trace_rate.py")


def trace(refresh_hz, seconds, shown=None, stall=None, burst=None):
    """A trace of a display at refresh_hz for `seconds`. shown(n, t) gives the composed frame at
    refresh n and time t (s) for the 5-column form. stall=(at, length) presents nothing for
    `length` s; burst=(at, hz) presents at hz during the second from `at`."""
    lines = ["# refresh time_us slept_us driver_us" + (" shown" if shown else "")]
    t, n = 0.0, 0
    while t < seconds:
        fields = [n, int(t * 1e6), 1000, 200]
        if shown:
            fields.append(shown(n, t))
        lines.append(" ".join(map(str, fields)))
        n += 1
        hz = burst[1] if burst and burst[0] <= t < burst[0] + 1 else refresh_hz
        t += 1.0 / hz
        if stall and stall[0] <= t < stall[0] + 1.0 / refresh_hz:
            t += stall[1]
    return "\n".join(lines) + "\n"


class FrameTraceRate(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def run_script(self, text, *options):
        path = os.path.join(self.dir.name, "frames.trace")
        with open(path, "w", encoding="ascii") as f:
            f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, path, *options], capture_output=True,
                              text=True)
        return done.returncode, done.stdout + done.stderr

    def test_verdicts(self):
        wall60 = lambda n, t: int(t * 60)  # noqa: E731  composed at 60 a second of wall time
        per_refresh = lambda n, t: n       # noqa: E731  one composed frame per refresh
        cases = [  # name, trace, options, exit code, words in the output
            ("60 Hz", trace(60, 7), [], 0, "mean 60.0 per second"),
            ("loaded", trace(31, 7, stall=(3, 0.4)), [], 0, "longest gap 4"),
            ("unpaced", trace(400, 7), [], 1, "outside 20 to 70"),
            ("stalled", trace(8, 7), [], 1, "outside 20 to 70"),
            ("burst", trace(50, 7, burst=(3, 95)), [], 1, "more than 70"),
            ("short", trace(60, 3), [], 1, "less than 5"),
            ("144 Hz, 60 composed", trace(144, 7, wall60), [], 0, "composed frames"),
            ("144 Hz, refreshes bounded", trace(144, 7, wall60), ["--refresh-max", "70"], 1,
             "refresh rate 144"),
            ("144 Hz, one frame per refresh", trace(144, 7, per_refresh), [], 1,
             "composed rate 144"),
            ("shown goes back", trace(60, 7, lambda n, t: n if n != 200 else 3), [], 1,
             "goes back"),
        ]
        for name, text, options, code, words in cases:
            with self.subTest(name=name):
                got, output = self.run_script(text, *options)
                self.assertEqual(got, code, output)
                self.assertIn(words, output)

    def test_figures_of_both_forms(self):
        code, output = self.run_script(trace(144, 7, lambda n, t: int(t * 60)))
        self.assertEqual(code, 0, output)
        self.assertRegex(output, r"presented refreshes \d+ over 6\.\d s: mean 144\.\d per second")
        self.assertRegex(output, r"composed frames \d+ over 6\.\d s: mean 60\.\d per second; "
                                 r"whole seconds \[60, 60, 60, 60, 60, 60\]")
        code, output = self.run_script(trace(60, 7))
        self.assertIn("one per presented refresh", output)

    def test_unreadable_traces(self):
        good = trace(60, 7)
        cases = [("a field that is not a number", good.replace("\n1 ", "\n1x ", 1)),
                 ("a line of 3 columns", good + "1 2 3\n"),
                 ("4 and 5 columns mixed", good + "420 7000000 1 2 419\n")]
        for name, text in cases:
            with self.subTest(name=name):
                code, output = self.run_script(text)
                self.assertEqual(code, 2, output)
                self.assertIn("not a frame trace line", output)
        done = subprocess.run([sys.executable, SCRIPT, os.path.join(self.dir.name, "none")],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)
        self.assertIn("cannot read the frame trace", done.stdout)


if __name__ == "__main__":
    unittest.main()
