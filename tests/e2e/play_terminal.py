#!/usr/bin/env python3
"""vabrix-play end to end: the real program in a pseudo-terminal, its sound through SDL's disk
audio driver (a headerless file written at the pace of a device).

Checks: the view shows the order and row advancing with the time; every key does what it says;
the terminal's settings (`stty -a`) are the same after q, ESC, Ctrl-C and a refused file, and
the cursor and the main screen come back; with output that is not a terminal one line per song;
the disk output holds vabrix-render's bytes for the same song, rate, channels and amplification.

Usage: play_terminal.py BUILD_DIR SONG_DIR   (SONG_DIR holds the bench and seed songs)
"""
import atexit
import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

build, songs = sys.argv[1], sys.argv[2]
play = os.path.join(build, "src/play/vabrix-play")
render = os.path.join(build, "src/render/vabrix-render")
work = tempfile.mkdtemp(prefix="play_e2e_")
atexit.register(shutil.rmtree, work, True)
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def stty(fd):
    return subprocess.run(["stty", "-a"], stdin=fd, capture_output=True, text=True).stdout


def song(name):
    return os.path.join(songs, name)


class Session:
    """vabrix-play on a pseudo-terminal of 80 x 24 (stdin and stdout), stderr to a file."""

    def __init__(self, args, name, columns=80, rows=24, shell=False):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.before = stty(self.slave)
        self.disk = os.path.join(work, name + ".raw")
        self.errors = os.path.join(work, name + ".err")
        env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.disk)
        slave = self.slave

        def controlling_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        with open(self.errors, "w") as err:
            command = [play] + args
            if shell:
                here = os.path.dirname(os.path.abspath(__file__))
                command = [sys.executable, os.path.join(here, "play_job_control.py")] + command
            self.proc = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=err,
                                         env=env, preexec_fn=controlling_terminal, close_fds=True)
        self.output = b""
        self.started = time.monotonic()

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            ready, _, _ = select.select([self.master], [], [], max(0.0, min(left, 0.05)))
            if ready:
                try:
                    self.output += os.read(self.master, 65536)
                except OSError:
                    return
            if left <= 0:
                return

    def screen(self):
        """The last complete frame as lines of text."""
        frames = self.output.split(b"\x1b[H")
        for frame in reversed(frames):
            text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", frame).decode("ascii", "replace")
            if "q quit" in text:
                return [line.rstrip() for line in text.split("\r\n")]
        return []

    def text(self):
        return "\n".join(self.screen())

    def wait_for(self, pattern, seconds):
        """Pumps until the screen matches the pattern; the match or None."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(0.05)
            found = re.search(pattern, self.text())
            if found:
                return found
        return None

    def position(self):
        found = re.search(r"Order (\d+)/\d+  Pattern \d+  Row (\d+)/(\d+)", self.text())
        if not found:
            return None
        return int(found.group(1)), int(found.group(2)), int(found.group(3))

    def key(self, data):
        os.write(self.master, data)

    def finish(self, seconds=5.0):
        """Waits for the exit; the exit status (None when it did not end)."""
        end = time.monotonic() + seconds
        while self.proc.poll() is None and time.monotonic() < end:
            self.pump(0.05)
        self.pump(0.1)
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
            return None
        return self.proc.returncode

    def restored(self, label):
        after = stty(self.slave)
        check(after == self.before, label + ": stty -a differs after the end:\n" + after)
        if b"\x1b[?1049h" in self.output:
            check(self.output.endswith(b"\x1b[?25h\x1b[?1049l"),
                  label + ": the cursor and the main screen are not given back at the end")
        os.close(self.master)
        os.close(self.slave)

    def stderr(self):
        with open(self.errors) as f:
            return f.read()


def rows_done(pos, rows_per_order=64):
    return pos[0] * rows_per_order + pos[1]


# --- The view, the keys, q -------------------------------------------------------------------
# bench_04ch.xm: 39 entries of 64 rows, speed 6 at tempo 125: a row every 0.12 s.
s = Session(["--rate", "44100", song("bench_04ch.xm"), song("bench_08ch.xm")], "keys")
check(s.wait_for(r"Order 000/039", 20) is not None, "the view shows no position: " + s.text())
check("file 1 of 2" in s.text() and "4 channels, 44100 Hz mono" in s.text(),
      "file or song line: " + s.text())
check(re.search(r"Time 0:\d\d / 4:59", s.text()) is not None, "time and length: " + s.text())
first = s.position()
t0 = time.monotonic()
s.pump(2.0)
second = s.position()
elapsed = time.monotonic() - t0
advanced = rows_done(second) - rows_done(first)
print("rows advanced in %.2f s: %d (a row is 0.12 s)" % (elapsed, advanced))
check(elapsed / 0.12 * 0.5 <= advanced <= elapsed / 0.12 * 1.5 + 2,
      "rows do not advance with the time: %s -> %s in %.2f s" % (first, second, elapsed))
shown = re.search(r"Time (\d+):(\d\d)", s.text())
seconds_shown = int(shown.group(1)) * 60 + int(shown.group(2))
check(abs(seconds_shown - rows_done(second) * 0.12) <= 1.5,
      "the time %d s does not match the position %s" % (seconds_shown, second))
# Level bars: four, some of them lit.
bars = re.findall(r"^ ?(\d+) ([#.]+)", s.text(), re.M)
check(len(bars) == 4 and any("#" in b[1] for b in bars), "level bars: %s" % bars)

# space: paused, the position holds; space again: it moves on.
s.key(b" ")
check(s.wait_for(r"Paused", 2) is not None, "space does not pause")
held = s.position()
s.pump(1.0)
check(s.position() == held, "the position moves while paused: %s -> %s" % (held, s.position()))
s.key(b" ")
check(s.wait_for(r"Playing", 2) is not None, "space does not resume")
s.pump(1.0)
check(rows_done(s.position()) > rows_done(held), "no advance after resuming")

# right, left: the next and previous order entry (heard within the buffer's length).
before = s.position()
s.key(b"\x1b[C")
found = s.wait_for(r"Order 0*%d/039" % (before[0] + 1), 3)
check(found is not None, "right does not move to order %d: %s" % (before[0] + 1, s.text()))
pos = s.position()
check(pos is not None and pos[1] < 30, "after the jump the row is not near the start: %s" % (pos,))
s.key(b"\x1b[D")
check(s.wait_for(r"Order 0*%d/039" % before[0], 3) is not None, "left does not go back")
s.key(b"\x1b[D\x1b[D")  # two steps from entry 0 stay at entry 0
s.pump(0.5)

# up, down: the amplification one step up, then down.
volume = int(re.search(r"Volume (\d+)", s.text()).group(1))
s.key(b"\x1b[A")
check(s.wait_for(r"Volume %d " % (volume + 1), 3) is not None, "up does not raise the volume")
s.key(b"\x1b[B\x1b[B")
check(s.wait_for(r"Volume %d " % (volume - 1), 3) is not None, "down does not lower the volume")

# l: loop on and off.
s.key(b"l")
check(s.wait_for(r"Loop on", 1) is not None, "l does not turn the loop on")
s.key(b"l")
check(s.wait_for(r"Loop off", 1) is not None, "l does not turn the loop off")

# n, p: the next and the previous file.
s.key(b"n")
check(s.wait_for(r"file 2 of 2.*\n.*8 channels", 20) is not None, "n does not go to file 2")
check(s.wait_for(r"Order 000/039", 20) is not None, "file 2 does not play")
s.key(b"p")
check(s.wait_for(r"file 1 of 2.*\n.*4 channels", 20) is not None, "p does not go back to file 1")
check(s.wait_for(r"Order 000/039", 20) is not None, "file 1 does not play again")
s.key(b"q")
check(s.finish() == 0, "q: exit status %s" % s.proc.returncode)
s.restored("q")

# --- ESC, Ctrl-C, SIGTERM --------------------------------------------------------------------
for label, data, status in [("ESC", b"\x1b", 0), ("Ctrl-C", b"\x03", 130), ("SIGTERM", None, 143)]:
    s = Session(["--rate", "44100", song("bench_04ch.xm")], label)
    check(s.wait_for(r"Order 000/039", 20) is not None, label + ": no view")
    if data is None:
        s.proc.terminate()
    else:
        s.key(data)
    code = s.finish()
    check(code == status, "%s: exit status %s, not %d" % (label, code, status))
    s.restored(label)

# --- Ctrl-Z: the terminal is given back while stopped and taken again on continuing -------
s = Session(["--rate", "44100", song("bench_04ch.xm")], "ctrl_z", shell=True)
check(s.wait_for(r"Order 000/039", 20) is not None, "Ctrl-Z: no view")
s.key(b"\x1a")
stopped = False
for _ in range(50):
    s.pump(0.1)
    children = open("/proc/%d/task/%d/children" % (s.proc.pid, s.proc.pid)).read().split()
    state = open("/proc/%s/stat" % children[0]).read().rsplit(")", 1)[1].split()[0]
    if state == "T":
        stopped = True
        break
check(stopped, "Ctrl-Z does not stop the program")
check(stty(s.slave) == s.before, "Ctrl-Z: the terminal is not given back while stopped")
check(s.output.endswith(b"\x1b[?25h\x1b[?1049l"), "Ctrl-Z: the screen is not given back")
s.output = b""
os.kill(s.proc.pid, signal.SIGUSR1)  # the shell continues the job in the foreground
check(s.wait_for(r"Order \d+/039", 5) is not None, "no view after continuing")
check(stty(s.slave) != s.before, "after continuing the keys are not single keys again")
s.key(b"q")
check(s.finish() == 0, "q after Ctrl-Z: exit status %s" % s.proc.returncode)
s.restored("Ctrl-Z")

# --- Refused and damaged files ---------------------------------------------------------------
s = Session([song("refused.xm")], "refused")
code = s.finish(10)
check(code == 1, "a refused file alone: exit status %s, not 1" % code)
check("refused.xm: refused: not an XM file" in s.stderr(), "refusal: " + s.stderr())
s.restored("refused file")

# A refused file, then a song that plays once (loop off) and another after it.
s = Session(["--rate", "44100", song("refused.xm"), song("feature.xm"), song("bench_04ch.xm")],
            "refused_then_songs")
check(s.wait_for(r"file 2 of 3", 20) is not None, "the refused file is not skipped: " + s.text())
check(s.wait_for(r"file 3 of 3", 15) is not None, "the song's end does not start the next file")
s.key(b"q")
check(s.finish() == 0, "q after a refused file: exit status %s" % s.proc.returncode)
check("refused.xm: refused: not an XM file" in s.stderr(), "refusal not reported after the view")
s.restored("refused file, then songs")

# --- Output that is not a terminal: one line per song --------------------------------------
env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(work, "pipe.raw"))
run = subprocess.run([play, "--rate", "44100", song("tiny.xm"), song("refused.xm"),
                      song("damaged.xm")], stdin=subprocess.DEVNULL, capture_output=True,
                     text=True, env=env, timeout=120)
lines = run.stdout.splitlines()
check(run.returncode == 0, "pipe: exit status %d" % run.returncode)
check(len(lines) == 2 and lines[0].startswith(song("tiny.xm") + ': "') and
      lines[1].startswith(song("damaged.xm")), "pipe: one line per song expected: %r" % lines)
check("refused.xm: refused: not an XM file" in run.stderr, "pipe: refusal: " + run.stderr)
check(re.search(r"damaged.xm: warning: ", run.stderr) is not None, "pipe: warning: " + run.stderr)
check("\x1b" not in run.stdout, "pipe: escape sequences on standard output")

# --- No sound device ---------------------------------------------------------------------
run = subprocess.run([play, song("tiny.xm")], stdin=subprocess.DEVNULL, capture_output=True,
                     text=True, env=dict(os.environ, SDL_AUDIODRIVER="no-such-driver"))
check(run.returncode == 1 and run.stderr.startswith("vabrix-play: no sound device:") and
      run.stderr.count("\n") == 1, "no device: %d %r" % (run.returncode, run.stderr))

# --- The disk output holds vabrix-render's bytes ---------------------------------------------
for rate, channels, amp in [(44100, 1, 7), (48000, 2, 3)]:
    label = "%d Hz %s amp %d" % (rate, "stereo" if channels == 2 else "mono", amp)
    disk = os.path.join(work, "equal_%d.raw" % rate)
    args = [play, "--rate", str(rate), "--amp", str(amp), song("bench_08ch.xm")]
    if channels == 2:
        args.insert(1, "--stereo")
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL,
                            env=dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=disk))
    span = 3 * rate * channels * 2  # three seconds compared
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and (not os.path.exists(disk) or
                                           os.path.getsize(disk) < span + rate * channels * 2):
        time.sleep(0.2)
    proc.terminate()
    proc.wait(10)
    wav = os.path.join(work, "render_%d.wav" % rate)
    cmd = [render, "--song", song("bench_08ch.xm"), "--seconds", "4", "--rate", str(rate),
           "--amp", str(amp), "--wav", wav, "--quiet"]
    if channels == 2:
        cmd.append("--stereo")
    subprocess.run(cmd, check=True, capture_output=True)
    expected = open(wav, "rb").read()[44:44 + span]
    captured = open(disk, "rb").read()
    # The device writes silence from its opening until playing starts.
    start = captured.find(expected[:rate * channels])
    check(start >= 0 and start % (2 * channels) == 0 and captured[:start].count(0) == start,
          label + ": the rendered sound is not in the disk output (found at %d)" % start)
    if start >= 0:
        check(captured[start:start + span] == expected,
              label + ": the disk output differs from vabrix-render's")
        print("%s: %d bytes equal to vabrix-render's after %d frames of silence" %
              (label, span, start // (2 * channels)))

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("all checks passed")
