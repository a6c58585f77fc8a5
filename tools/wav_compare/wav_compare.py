"""Reading 16-bit sound files, aligning a capture with a render of the same song, and levels.

Shared by the end-to-end tests (tests/e2e/sound_compare.py) and the developer's tools
(tools/peer_compare, tools/song_gen/compare_with_peer.py); standard library only. Import it with
the folder on the path:

    sys.path.insert(0, os.path.join(ROOT, "tools", "wav_compare"))
    import wav_compare

Samples are arrays of signed 16-bit values (array("h")), one channel. Levels are RMS values on
the sample scale or dB relative to full scale (dBFS, -200 for silence).

A real-time capture of a song (SDL's disk driver, a PulseAudio pipe sink) holds the song in
stretches: playback starts at an unknown point of the capture, and a loaded machine can drop
part of the sound, play a buffer half twice or insert silence. `align_stretches` finds the
stretches of the capture that are the song (sample-exact, or correlated above a bound) and where
each lies in the render; what lies between two stretches is a dropout, skipped and counted.
"""
import array
import math
import operator
import sys
import wave

RATE = 44100
FULL_SCALE = 32768.0
AUDIBLE = 64  # a sample of larger magnitude is sound; quieter blocks count as silence


class SoundFileError(Exception):
    """A sound file that cannot be read as asked; the message names the file and the fault."""


def _samples(data):
    values = array.array("h")
    values.frombytes(data[: len(data) - len(data) % 2])
    if sys.byteorder != "little":
        values.byteswap()
    return values


def _one_channel(values, channels, channel):
    """Channel `channel` of interleaved values, or the mean of all channels when it is None."""
    if channels == 1:
        return values
    values = values[: len(values) - len(values) % channels]
    if channel is not None:
        return values[channel::channels]
    parts = [values[c::channels] for c in range(channels)]
    return array.array("h", (sum(frame) // channels for frame in zip(*parts)))


def read_wav(path, rate=RATE, channel=None, mono=False):
    """One channel of a 16-bit PCM WAV file: `channel` (0 = left), or the mean of the channels when
    None. `rate` (None for any) is the sample rate the file must have; `mono` refuses files of more
    than one channel. Raises SoundFileError naming the file and the fault."""
    try:
        with wave.open(path, "rb") as w:
            channels, width = w.getnchannels(), w.getsampwidth()
            frames_per_second = w.getframerate()
            if width != 2:
                raise SoundFileError(f"{path}: {8 * width}-bit samples, expected 16-bit")
            if rate is not None and frames_per_second != rate:
                raise SoundFileError(f"{path}: {frames_per_second} Hz, expected {rate} Hz")
            if mono and channels != 1:
                raise SoundFileError(f"{path}: {channels} channels, expected mono")
            if channel is not None and channel >= channels:
                raise SoundFileError(f"{path}: no channel {channel} in {channels}")
            data = w.readframes(w.getnframes())
    except (OSError, EOFError, wave.Error) as error:
        raise SoundFileError(f"{path}: not a readable WAV file: {error}") from error
    return _one_channel(_samples(data), channels, channel)


def read_raw(path, channels=1, channel=0):
    """One channel (or the mean, when `channel` is None) of a headerless capture of signed 16-bit
    little-endian samples with `channels` interleaved channels; a trailing part frame is left
    out."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise SoundFileError(f"{path}: cannot read the capture: {error}") from error
    return _one_channel(_samples(data), channels, channel)


# ---- Levels ----

def energy(values):
    return sum(map(operator.mul, values, values))


def rms(values):
    return math.sqrt(energy(values) / len(values)) if len(values) else 0.0


def peak(values):
    return max(max(values, default=0), -min(values, default=0))


def dbfs(level):
    """An RMS or peak value on the sample scale in dB relative to full scale."""
    return 20.0 * math.log10(level / FULL_SCALE) if level > 0 else -200.0


def window_rms(values, size):
    """The RMS of each whole window of `size` samples."""
    return [rms(values[start:start + size]) for start in range(0, len(values) - size + 1, size)]


def onset(values, threshold=AUDIBLE):
    """The index of the first sample louder than `threshold`, or None."""
    for i, v in enumerate(values):
        if abs(v) > threshold:
            return i
    return None


def last_audible(values, threshold=AUDIBLE):
    """One past the index of the last sample louder than `threshold` (0 when there is none)."""
    for i in range(len(values) - 1, -1, -1):
        if abs(values[i]) > threshold:
            return i + 1
    return 0


def correlation(a, b):
    """The normalised correlation of two equally long runs of samples (0 when one is silent)."""
    ea, eb = energy(a), energy(b)
    if ea == 0 or eb == 0:
        return 0.0
    return sum(map(operator.mul, a, b)) / math.sqrt(ea * eb)


def best_lag(a, b, span):
    """The lag of sequence b against a, within -span..span, with the highest unnormalised
    correlation of the overlapping parts (for level envelopes)."""
    best, best_score = 0, -math.inf
    n = min(len(a), len(b))
    for lag in range(-span, span + 1):
        lo, hi = max(0, -lag), min(n, n - lag)
        score = sum(map(operator.mul, a[lo:hi], b[lo + lag:hi + lag]))
        if score > best_score:
            best, best_score = lag, score
    return best


# ---- Aligning a capture with a render ----

BLOCK = RATE // 20  # the capture is followed through the render in blocks of 50 ms
PROBE = RATE // 2   # a stretch is found by its first half second
ENVELOPE = RATE // 100  # 10 ms level windows for the search over the whole render
FINE = 2048         # samples correlated while placing a stretch to the sample
SPARSE = 8          # of which every SPARSE-th is used in a first, rough pass
SEARCHES = 6        # places of the whole render tried, best envelope match first
SEARCH_EVERY = 5    # blocks between two searches of the whole render in unmatched sound


class Stretch:
    """capture[start:end] is render[start + offset:end + offset]."""

    def __init__(self, start, end, offset):
        self.start, self.end, self.offset = start, end, offset

    def __repr__(self):
        return f"Stretch({self.start}, {self.end}, {self.offset})"


class Alignment:
    """The stretches of a capture that are the render, in capture order, and what lies around
    them: `lead` samples before the first sound, `dropouts` breaks between stretches (a gap, a
    jump or a repeat of the song) with `skipped` samples between them of which `unmatched` held
    sound, and `tail` samples after the last stretch (the end of playback, or past the render)."""

    def __init__(self):
        self.stretches = []
        self.lead = 0
        self.tail = 0
        self.skipped = 0
        self.unmatched = 0
        self.dropouts = 0

    @property
    def matched(self):
        return sum(s.end - s.start for s in self.stretches)

    @property
    def longest(self):
        return max((s.end - s.start for s in self.stretches), default=0)

    def pairs(self, capture, reference):
        """The matched samples, as two equally long arrays (capture, render)."""
        c, r = array.array("h"), array.array("h")
        for s in self.stretches:
            c.extend(capture[s.start:s.end])
            r.extend(reference[s.start + s.offset:s.end + s.offset])
        return c, r


def _envelopes(values):
    """Two 10 ms level envelopes: of the samples and of their differences (the treble), which
    tells apart rows that only the notes' pitches distinguish."""
    steps = array.array("l", map(operator.sub, values[1:], values[:-1]))
    size = ENVELOPE
    n = (len(values) - 1) // size
    return ([sum(map(abs, values[i * size:(i + 1) * size])) for i in range(n)],
            [sum(map(abs, steps[i * size:(i + 1) * size])) for i in range(n)])


def _pearson_scores(probe, series):
    """The Pearson correlation of `probe` with every run of len(probe) values of `series`."""
    n = len(probe)
    scores = [0.0] * max(0, len(series) - n + 1)
    mean = sum(probe) / n
    p = [v - mean for v in probe]
    pp = math.sqrt(sum(v * v for v in p))
    if pp == 0 or not scores:
        return scores
    # Running sums of the series and its squares give each window's spread at once.
    s = sum(series[:n])
    s2 = sum(v * v for v in series[:n])
    for k in range(len(scores)):
        if k:
            old, new = series[k - 1], series[k + n - 1]
            s += new - old
            s2 += new * new - old * old
        var = s2 - s * s / n
        if var > 1e-9 * n:
            scores[k] = sum(map(operator.mul, p, series[k:k + n])) / (pp * math.sqrt(var))
    return scores


def _matches(a, b, exact, min_correlation):
    if exact:
        return a == b
    quiet = AUDIBLE * AUDIBLE * len(a)
    if energy(a) <= quiet and energy(b) <= quiet:
        return True  # both silent: a pause of the song
    return correlation(a, b) >= min_correlation


def _fine(head, reference, around):
    """The start in the render, within one envelope window of `around`, whose next FINE samples
    correlate best with `head`: `around` itself when it matches, otherwise every SPARSE-th
    sample at each start first, then the three best starts and their neighbours in full."""
    if correlation(head, reference[around:around + FINE]) > 0.999:
        return around
    lo = max(0, around - ENVELOPE)
    hi = min(around + ENVELOPE, len(reference) - FINE)
    if hi < lo:
        return None
    sparse = head[::SPARSE]
    rough = []
    for s in range(lo, hi + 1):
        ref = reference[s:s + FINE:SPARSE]
        e = energy(ref)
        if e:
            rough.append((sum(map(operator.mul, sparse, ref)) / math.sqrt(e), s))
    rough = sorted(rough, reverse=True)[:3]
    best, best_start = -2.0, None
    for _, near in rough:
        for start in range(max(lo, near - 2), min(hi, near + 2) + 1):
            c = correlation(head, reference[start:start + FINE])
            if c > best:
                best, best_start = c, start
    return best_start


def _place(capture, reference, at, hints, envelopes, exact, min_correlation):
    """The offset of the render at which capture[at:at + PROBE] is found, or None. The places
    tried: each of `hints` (render positions where the song would go on after a gap, a jump or
    a repeat), then, when `envelopes` (the render's) is given, the places of the whole render
    whose envelopes match the probe's best."""
    probe = capture[at:at + PROBE]
    if len(probe) < PROBE:
        return None
    head = probe[:FINE]
    if energy(head) == 0:
        return None
    places = [h for h in hints if h is not None and 0 <= h < len(reference)]
    if envelopes is not None:
        level, treble = _envelopes(probe)
        score = [a + b for a, b in zip(_pearson_scores(level, envelopes[0]),
                                       _pearson_scores(treble, envelopes[1]))]
        for k in sorted(range(len(score)), key=lambda k: -score[k]):
            if len(places) >= len(hints) + SEARCHES:
                break
            if all(abs(k * ENVELOPE - p) > 2 * ENVELOPE for p in places):
                places.append(k * ENVELOPE)
    tried = set()
    for around in places:
        start = _fine(head, reference, around)
        if start is None or start in tried:
            continue
        tried.add(start)
        # The whole probe must match, and its first block, where the stretch begins.
        whole = reference[start:start + PROBE]
        if (len(whole) == PROBE and _matches(probe[:BLOCK], whole[:BLOCK], exact, min_correlation)
                and _matches(probe, whole, exact, min_correlation)):
            return start - at
    return None


def align_stretches(capture, reference, exact=False, min_correlation=0.9):
    """The stretches of `capture` that are `reference` (a render of the same song from its start):
    sample for sample when `exact`, otherwise correlated by at least `min_correlation` in every
    50 ms block (blocks silent in both count as matching). The capture is read from its first
    sound, which is expected to be the render's; a block that does not continue the current
    stretch ends it, and the next stretch is searched for from there on: first where the song
    would go on (from where it stopped, or where the last stretch's timing puts it), then over
    the whole render. Returns an Alignment."""
    result = Alignment()
    first = onset(capture)
    if first is None:
        result.lead = len(capture)
        return result
    result.lead = first
    envelopes = _envelopes(reference)
    at, offset, current, failed = first, None, None, 0
    start_of_song = onset(reference)
    while at + BLOCK <= len(capture):
        if offset is not None:
            block = capture[at:at + BLOCK]
            ref = reference[at + offset:at + offset + BLOCK]
            if len(ref) < BLOCK:
                break  # past the end of the render
            if _matches(block, ref, exact, min_correlation):
                current.end = at + BLOCK
                at += BLOCK
                continue
            offset, current = None, None
        if peak(capture[at:at + BLOCK]) <= AUDIBLE:
            at += BLOCK  # silence where the song was lost: nothing to search for
            continue
        if result.stretches:
            last = result.stretches[-1]
            hints = [last.end + last.offset, at + last.offset]
        else:
            hints = [start_of_song]
        placed = _place(capture, reference, at, hints,
                        envelopes if failed % SEARCH_EVERY == 0 else None, exact, min_correlation)
        if placed is None:
            failed += 1
            at += BLOCK
            continue
        failed = 0
        offset = placed
        current = Stretch(at, at, offset)
        if result.stretches:
            result.dropouts += 1
        result.stretches.append(current)
    # What lies between the stretches was skipped; after the last one is the tail.
    for before, after in zip(result.stretches, result.stretches[1:]):
        gap = capture[before.end:after.start]
        result.skipped += len(gap)
        result.unmatched += sum(len(gap[i:i + BLOCK]) for i in range(0, len(gap), BLOCK)
                                if peak(gap[i:i + BLOCK]) > AUDIBLE)
    last_end = result.stretches[-1].end if result.stretches else first
    result.tail = len(capture) - last_end
    return result


def describe(alignment, capture, reference, rate=RATE):
    """The alignment's figures as (name, value) pairs, for printing one per line."""
    c, r = alignment.pairs(capture, reference)
    level = rms(r)
    figures = [
        ("lead_seconds", f"{alignment.lead / rate:.3f}"),
        ("stretches", str(len(alignment.stretches))),
        ("matched_seconds", f"{alignment.matched / rate:.2f}"),
        ("longest_seconds", f"{alignment.longest / rate:.2f}"),
        ("dropouts", str(alignment.dropouts)),
        ("skipped_seconds", f"{alignment.skipped / rate:.2f}"),
        ("unmatched_seconds", f"{alignment.unmatched / rate:.2f}"),
        ("tail_seconds", f"{alignment.tail / rate:.2f}"),
        ("correlation", f"{correlation(c, r):.4f}" if len(c) else "0"),
        ("ratio", f"{rms(c) / level:.4f}" if level else "0"),
        ("peak", str(peak(c))),
        ("exact", "yes" if len(c) and c == r else "no"),
    ]
    for i, s in enumerate(alignment.stretches):
        figures.append((f"stretch{i + 1}", f"capture {s.start / rate:.3f}-{s.end / rate:.3f} s "
                                          f"= render from {(s.start + s.offset) / rate:.3f} s"))
    return figures
