#!/usr/bin/env python3
"""Renders XM songs with vabrix-render and with the peer players openmpt123 and xmp at the same
format (44100 Hz, mono, 16-bit, linear interpolation) and reports how closely they agree, for the
whole song and, with --channels, for each channel alone (a copy of the song in which the other
channels keep only their song-position and timing effects).

Two figures per comparison, after the peer's level is matched to vabrix's (one gain per song):
  level  share of 10 ms windows that sound in either render whose levels differ by at most 1.5 dB
  pitch  share of 93 ms windows that sound in both whose zero-crossing counts (after a 16-frame
         moving average) differ by at most 3% (at least 2 crossings)
Both are 0..100 %. This is a developer's tool, not part of the test suite: peers are outside
references, and their renders differ from each other too.

Real songs: --fetch downloads the Debian packages listed in SONG_PACKAGES with `apt-get download`,
checks each against its pinned sha256 and extracts the songs named there into --cache.
"""
import argparse
import array
import hashlib
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wav_compare"))
from wav_compare import RATE, SoundFileError, best_lag, read_wav, window_rms  # noqa: E402

# Debian packages holding XM songs: (package file name, sha256, songs inside to use).
SONG_PACKAGES = [
    ("bomberclone-data_0.11.9-7.1_all.deb",
     "c97919932d4799234e4735f60b3eb00bcae26a1f8412ea268f115d44d4206cc1",
     ["usr/share/games/bomberclone/music/cerror-bobmberclone.xm",
      "usr/share/games/bomberclone/music/cerror-bomberclone_numero_2.xm",
      "usr/share/games/bomberclone/music/mario_is_a_weenie.xm",
      "usr/share/games/bomberclone/music/slice_me_nice.xm",
      "usr/share/games/bomberclone/music/zb-tnt.xm"]),
    ("ceferino-data_0.97.8+svn37-2.2_all.deb",
     "b92c98d69ecf9c551a4e053b01e17ced5b53297de5edac765f7577c76a02cc04",
     ["usr/share/games/ceferino/music/menu.xm"]),
]


def log(message):
    print(message, file=sys.stderr, flush=True)


# ---- XM pattern rewriting (per-channel copies) ----

# Effects kept in the muted channels because they move the song position or the timing:
# B position jump, D pattern break, F speed/tempo, G/H global volume, E6 loop, EE pattern delay.
KEPT_EFFECTS = {0x0B, 0x0D, 0x0F, 0x10, 0x11}
KEPT_EXTENDED = {0x6, 0xE}


def solo_channel(data, keep):
    """The XM image with every channel but `keep` emptied except for position/timing effects."""
    if data[:17] != b"Extended Module: ":
        raise ValueError("not an XM file")
    header_size = struct.unpack_from("<I", data, 60)[0]
    channels, patterns = struct.unpack_from("<HH", data, 68)
    out = bytearray(data[:60 + header_size])
    pos = 60 + header_size
    for _ in range(patterns):
        hlen = struct.unpack_from("<I", data, pos)[0]
        rows = struct.unpack_from("<H", data, pos + 5)[0]
        psize = struct.unpack_from("<H", data, pos + 7)[0]
        header = bytearray(data[pos:pos + hlen])
        packed = data[pos + hlen:pos + hlen + psize]
        new = bytearray()
        i = 0
        if psize:
            for _row in range(rows):
                for ch in range(channels):
                    fields = [0, 0, 0, 0, 0]
                    if i < len(packed) and packed[i] & 0x80:
                        mask = packed[i]
                        i += 1
                    else:
                        mask = 0x1F
                    for bit in range(5):
                        if mask & (1 << bit):
                            fields[bit] = packed[i] if i < len(packed) else 0
                            i += 1
                    if ch != keep:
                        effect, param = fields[3], fields[4]
                        if effect in KEPT_EFFECTS or (effect == 0x0E and param >> 4 in KEPT_EXTENDED):
                            fields = [0, 0, 0, effect, param]
                        else:
                            fields = [0, 0, 0, 0, 0]
                    mask = 0x80
                    for bit in range(5):
                        if fields[bit]:
                            mask |= 1 << bit
                    new.append(mask)
                    new.extend(f for f in fields if f)
        struct.pack_into("<H", header, 7, len(new))
        out += header + new
        pos += hlen + psize
    out += data[pos:]
    return bytes(out)


# ---- Rendering ----

def render_vabrix(renderer, song, seconds, work):
    out = os.path.join(work, "vabrix.wav")
    subprocess.run([renderer, "--song", song, "--seconds", str(seconds), "--wav", out, "--quiet"],
                   check=True, stdout=subprocess.DEVNULL)
    return read_wav(out)


def render_openmpt(song, seconds, work):
    copy = os.path.join(work, "openmpt.xm")
    shutil.copyfile(song, copy)
    subprocess.run(["openmpt123", "--render", "--force", "--quiet", "--samplerate", str(RATE),
                    "--channels", "1", "--no-float", "--filter", "2", "--ramping", "0",
                    "--end-time", str(seconds), copy], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return read_wav(copy + ".wav")


def render_xmp(song, seconds, work):
    out = os.path.join(work, "xmp.wav")
    subprocess.run(["xmp", "--quiet", "-o", out, "-f", str(RATE), "-m", "-i", "linear",
                    "-t", str(seconds), song], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return read_wav(out)


PEERS = {"openmpt": render_openmpt, "xmp": render_xmp}


# ---- Comparison ----

def smoothed(values, width=16):
    """A moving average: keeps the notes' fundamentals, drops the mixers' high-frequency residue
    (interpolation and aliasing), which would otherwise dominate the zero crossings."""
    out = array.array("l", [0]) * len(values)
    acc = 0
    for i, v in enumerate(values):
        acc += v
        if i >= width:
            acc -= values[i - width]
        out[i] = acc
    return out


def crossings(values, size):
    counts = []
    for start in range(0, len(values) - size + 1, size):
        n = 0
        previous = values[start]
        for v in values[start + 1:start + size]:
            if (v >= 0) != (previous >= 0):
                n += 1
            previous = v
        counts.append(n)
    return counts


def compare(ours, theirs, max_lag=0):
    size = RATE // 100
    la = window_rms(ours, size)
    lb = window_rms(theirs, size)
    # All three players start the song on the first frame; a search for an offset is only for
    # renders that do not (on sparse channels it finds spurious ones).
    lag = best_lag(la[:1000], lb[:1000], max_lag) if max_lag else 0
    if lag > 0:
        theirs = theirs[lag * size:]
        lb = lb[lag:]
    elif lag < 0:
        ours = ours[-lag * size:]
        la = la[-lag:]
    n = min(len(la), len(lb))
    floor = 30.0  # about -61 dBFS: below this a window counts as silent
    diffs = [20 * math.log10(la[i] / lb[i]) for i in range(n) if la[i] > floor and lb[i] > floor]
    gain = sorted(diffs)[len(diffs) // 2] if diffs else 0.0
    sounding = agree = 0
    for i in range(n):
        if la[i] <= floor and lb[i] <= floor:
            continue
        sounding += 1
        if la[i] > floor and lb[i] > floor and abs(20 * math.log10(la[i] / lb[i]) - gain) <= 1.5:
            agree += 1
    big = 4096
    ca, cb = crossings(smoothed(ours), big), crossings(smoothed(theirs), big)
    la2, lb2 = window_rms(ours, big), window_rms(theirs, big)
    pitched = same = 0
    for i in range(min(len(ca), len(cb))):
        if la2[i] > floor and lb2[i] > floor and ca[i] > 4:
            pitched += 1
            if abs(ca[i] - cb[i]) <= max(2, 0.03 * ca[i]):
                same += 1
    level = 100.0 * agree / sounding if sounding else 100.0
    pitch = 100.0 * same / pitched if pitched else 100.0
    return level, pitch, gain, lag * 10


def channel_count(path):
    with open(path, "rb") as f:
        head = f.read(70)
    return struct.unpack_from("<H", head, 68)[0]


def compare_song(args, song, work):
    results = []
    targets = [("all", song)]
    if args.channels:
        data = open(song, "rb").read()
        for k in range(channel_count(song)):
            path = os.path.join(work, f"solo{k:02d}.xm")
            with open(path, "wb") as f:
                f.write(solo_channel(data, k))
            targets.append((f"ch{k + 1:02d}", path))
    for label, path in targets:
        ours = render_vabrix(args.renderer, path, args.seconds, work)
        row = [label]
        renders = {}
        for peer in args.peers:
            theirs = PEERS[peer](path, args.seconds, work)
            renders[peer] = theirs
            level, pitch, gain, lag = compare(ours, theirs, args.max_lag)
            row.append((peer, level, pitch, gain, lag))
        if len(renders) == 2:
            # The peers against each other: how close two players come at best.
            first, second = list(renders.values())
            level, pitch, gain, lag = compare(first, second, args.max_lag)
            row.append(("peers", level, pitch, gain, lag))
        results.append(row)
        parts = "  ".join(f"{p}: level {l:5.1f}% pitch {q:5.1f}% (gain {g:+.1f} dB, lag {d} ms)"
                          for p, l, q, g, d in row[1:])
        print(f"{os.path.basename(song)} {label}: {parts}", flush=True)
    return results


def fetch(cache):
    os.makedirs(cache, exist_ok=True)
    songs = []
    for package, digest, members in SONG_PACKAGES:
        deb = os.path.join(cache, package)
        if not os.path.exists(deb):
            name = package.split("_")[0]
            log(f"fetching {name} with apt-get download")
            subprocess.run(["apt-get", "download", name], cwd=cache, check=True)
        actual = hashlib.sha256(open(deb, "rb").read()).hexdigest()
        if actual != digest:
            raise SystemExit(f"peer_compare: {deb}: sha256 {actual} is not the pinned {digest}")
        unpacked = os.path.join(cache, package + ".d")
        if not os.path.isdir(unpacked):
            subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
        for member in members:
            songs.append(os.path.join(unpacked, member))
    return songs


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("songs", nargs="*", help="XM files to compare")
    parser.add_argument("--renderer", default="build/default/src/render/vabrix-render",
                        help="the vabrix-render program (default: %(default)s)")
    parser.add_argument("--seconds", type=int, default=20, help="seconds rendered (default 20)")
    parser.add_argument("--peers", default="openmpt,xmp", help="openmpt, xmp or both")
    parser.add_argument("--channels", action="store_true", help="also compare every channel alone")
    parser.add_argument("--max-lag", type=int, default=0,
                        help="search an offset of up to this many 10 ms windows (default 0)")
    parser.add_argument("--fetch", action="store_true",
                        help="add the pinned real songs from Debian packages")
    parser.add_argument("--cache", default=os.path.expanduser("~/.cache/vabrix-peer-songs"),
                        help="where fetched packages are kept (default: %(default)s)")
    args = parser.parse_args()
    args.peers = [p for p in args.peers.split(",") if p]
    for p in args.peers:
        if p not in PEERS:
            parser.error(f"unknown peer {p}")
        tool = "openmpt123" if p == "openmpt" else "xmp"
        if shutil.which(tool) is None:
            parser.error(f"{tool} is not installed")
    songs = list(args.songs)
    if args.fetch:
        songs += fetch(args.cache)
    if not songs:
        parser.error("no songs given")
    totals = {p: [0.0, 0.0, 0] for p in args.peers + ["peers"]}
    for i, song in enumerate(songs):
        log(f"[{i + 1}/{len(songs)}] {song}")
        with tempfile.TemporaryDirectory() as work:
            try:
                results = compare_song(args, song, work)
            except (subprocess.CalledProcessError, SoundFileError, ValueError, OSError) as error:
                print(f"{os.path.basename(song)}: not compared: {error}", flush=True)
                continue
        for peer, level, pitch, _gain, _lag in results[0][1:]:
            totals[peer][0] += level
            totals[peer][1] += pitch
            totals[peer][2] += 1
    for peer, (level, pitch, n) in totals.items():
        if n:
            print(f"mean over {n} songs, {peer}: level {level / n:.1f}% pitch {pitch / n:.1f}%")


if __name__ == "__main__":
    main()
