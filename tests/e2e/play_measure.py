#!/usr/bin/env python3
"""vabrix-play's figures (a measurement, not a test): CPU use while playing a 32-channel song,
and the delay from a key to the sound changing, read from SDL's disk audio output (written at
the pace of a device: the file's size when the key is sent is what has been played by then).

Usage: play_measure.py BUILD_DIR SONG_DIR   (SONG_DIR: the songs of vabrix-bench-songs)
"""
import atexit
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

build, songs = sys.argv[1], sys.argv[2]
play = os.path.join(build, "src/play/vabrix-play")
render = os.path.join(build, "src/render/vabrix-render")
work = tempfile.mkdtemp(prefix="play_measure_")
atexit.register(shutil.rmtree, work, True)
ticks = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks


def start(args, disk, terminal):
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=disk)
    if not terminal:
        proc = subprocess.Popen([play] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, env=env)
        proc.stdout.readline()  # the song line: the first pass is measured, playing starts
        return proc, None
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))

    def controlling_terminal():
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

    proc = subprocess.Popen([play] + args, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                            env=env, preexec_fn=controlling_terminal)
    os.close(slave)
    # Drain the view; playing has started once the position shows.
    seen = b""
    while b"Order 000" not in seen:
        seen += os.read(master, 65536)
    return proc, master


def drain(master, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            os.set_blocking(master, False)
            os.read(master, 65536)
        except BlockingIOError:
            time.sleep(0.01)


def cpu(label, args, terminal, seconds=20):
    proc, master = start(args, os.path.join(work, "cpu.raw"), terminal)
    time.sleep(2)
    used0, t0 = cpu_seconds(proc.pid), time.monotonic()
    if master is not None:
        drain(master, seconds)
    else:
        time.sleep(seconds)
    used1, t1 = cpu_seconds(proc.pid), time.monotonic()
    proc.terminate()
    proc.wait()
    print("CPU %-40s %5.1f %% of one core over %.0f s" % (label, 100 * (used1 - used0) / (t1 - t0),
                                                          t1 - t0))


def key_delay(label, key, after, song, rate=44100):
    """Seconds from the key to the first byte of the disk output that differs from the song
    played on without it (silence for a pause)."""
    disk = os.path.join(work, "key.raw")
    proc, master = start(["--rate", str(rate), "--amp", "1", song], disk, True)
    drain(master, after)
    sent_at = os.path.getsize(disk)
    os.write(master, key)
    drain(master, 2.5)
    os.write(master, b"q")
    proc.wait(10)
    captured = open(disk, "rb").read()
    wav = os.path.join(work, "key.wav")
    subprocess.run([render, "--song", song, "--seconds", str(int(after) + 5), "--rate", str(rate),
                    "--amp", "1", "--wav", wav, "--quiet"], check=True, capture_output=True)
    expected = open(wav, "rb").read()[44:]
    offset = captured.find(expected[:rate])
    if offset < 0:
        print("%s: the song was not found in the output" % label)
        return
    differs = next(i for i in range(sent_at, len(captured))
                   if i - offset >= len(expected) or captured[i] != expected[i - offset])
    differs -= differs % 2
    print("%-26s key at %6.3f s of output, sound changed at %6.3f s: %4.0f ms later" %
          (label, (sent_at - offset) / 2 / rate, (differs - offset) / 2 / rate,
           1000 * (differs - sent_at) / 2 / rate))


bench32 = os.path.join(songs, "bench_32ch.xm")
bench4 = os.path.join(songs, "bench_04ch.xm")
cpu("32 channels, 44100 Hz mono, no terminal", ["--rate", "44100", bench32], False)
cpu("32 channels, 48000 Hz stereo, no terminal", ["--rate", "48000", "--stereo", bench32], False)
cpu("32 channels, 48000 Hz stereo, view 80x24", ["--rate", "48000", "--stereo", bench32], True)
for after in (1.3, 1.75, 2.2):
    key_delay("pause (space)", b" ", after, bench4)
for after in (1.3, 1.75, 2.2):
    key_delay("next order (right)", b"\x1b[C", after, bench4)
key_delay("volume (up)", b"\x1b[A", 1.5, bench4)
