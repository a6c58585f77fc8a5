// Plays the page's sound through a real audio output and compares what came out with
// vabrix-render's song: chromium with a window (under Xvfb) sends its sound to the PulseAudio
// server in PULSE_SERVER, whose pipe sink writes it to RAW_FILE (16-bit stereo at 44100 Hz).
// Prints how much of the song came out sample for sample, every gap (a stretch of silence where
// the song is not silent, or a jump in the song) and the worklet's own count of frames it
// played as silence. A measurement for the notes, not a test: it runs on a real clock.
// With `hide` the page is hidden from 5 s to 8 s (as another tab hides it).
// Usage: node sound_capture.js URL SECONDS SONG.wav RAW_FILE [hide]
'use strict';
const fs = require('fs');
const { chromium } = require('playwright-core');

const [url, secondsArg, wavFile, rawFile, hideArg] = process.argv.slice(2);
const hide = hideArg === 'hide';
const seconds = Number(secondsArg);
const kSongRate = 44100;

function wavSamples(file) {
  const bytes = fs.readFileSync(file);
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('ascii', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'data') return new Int16Array(bytes.buffer.slice(bytes.byteOffset + at + 8, bytes.byteOffset + at + 8 + size));
    at += 8 + size + (size & 1);
  }
  throw new Error(file + ': no data chunk');
}

// The left channel of the capture.
function captured(file) {
  const bytes = fs.readFileSync(file);
  const frames = Math.floor(bytes.length / 4);
  const left = new Int16Array(frames);
  for (let i = 0; i < frames; ++i) left[i] = bytes.readInt16LE(4 * i);
  return left;
}

// Where the song (from its first sound) lies in the capture: the offset at which 256 samples
// from the song's first non-zero sample match exactly.
function align(song, capture) {
  let first = 0;
  while (first < song.length && song[first] === 0) ++first;
  for (let at = 0; at + 256 < capture.length; ++at) {
    let same = true;
    for (let i = 0; same && i < 256; ++i) same = capture[at + i] === song[first + i];
    if (same) return at - first;
  }
  return null;
}

// Whether 1024 samples of the song from k are in the capture at offset + k.
const kMatch = 1024;
function matches(song, capture, offset, k) {
  if (offset + k < 0 || offset + k + kMatch > capture.length || k + kMatch > song.length) return false;
  for (let i = 0; i < kMatch; ++i) if (capture[offset + k + i] !== song[k + i]) return false;
  return true;
}

// Walks the song through the capture; at each difference it looks for where the song goes on
// (up to 5 s later or earlier in the capture, or where the capture's next sound is in the
// song): a gap is what the capture inserted and what of the song it left out, and the
// comparison goes on from there.
function analyse(song, capture, starved, played) {
  let offset = align(song, capture);
  if (offset === null) {
    console.log('capture: the song was not found sample for sample in the capture (' +
                capture.length + ' frames captured)');
    return false;
  }
  // Compare up to half a second before the last song frame the worklet reported as played: the
  // output's own latency holds the rest when the page closes.
  const end = Math.min(played - kSongRate / 2, song.length - kMatch);
  let equal = 0;
  const gaps = [];
  let k = Math.max(0, -offset);
  while (k < end && offset + k < capture.length) {
    if (capture[offset + k] === song[k]) {
      ++equal;
      ++k;
      continue;
    }
    let found = null;
    for (let d = 1; d <= 5 * kSongRate && found === null; ++d) {
      if (matches(song, capture, offset + d, k)) found = d;
      else if (matches(song, capture, offset - d, k)) found = -d;
    }
    if (found === null) {
      // Part of the song is missing: find where the capture's sound after the gap is in it.
      let c = offset + k;
      while (c < capture.length && capture[c] === 0) ++c;
      c += 64;
      let resumed = null;
      for (let at = Math.max(0, k - kSongRate); at < Math.min(end, k + 10 * kSongRate) && resumed === null; ++at) {
        if (matches(song, capture, c - at, at)) resumed = at;
      }
      if (resumed === null) {
        gaps.push({ at: k, inserted: null });
        break;
      }
      gaps.push({ at: k, inserted: c - resumed - offset, lost: resumed - k });
      offset = c - resumed;
      k = resumed;
      continue;
    }
    gaps.push({ at: k, inserted: found, lost: 0 });
    offset += found;
  }
  console.log('capture: ' + (k / kSongRate).toFixed(2) + ' s of the song compared, ' + equal + ' of ' +
              k + ' samples equal vabrix-render --song in order (' + (100 * equal / Math.max(1, k)).toFixed(3) + '%), ' +
              gaps.length + ' gap(s)');
  for (const gap of gaps.slice(0, 12)) {
    console.log('capture: at ' + (gap.at / kSongRate).toFixed(3) + ' s of the song ' +
                (gap.inserted === null ? 'the rest differs'
                 : (gap.inserted / kSongRate * 1000).toFixed(1) + ' ms of other sound inserted, ' +
                   (gap.lost / kSongRate * 1000).toFixed(1) + ' ms of the song left out'));
  }
  console.log('capture: the worklet played ' + starved + ' frames of silence for want of a chunk');
  return gaps.length === 0 && starved === 0;
}

(async () => {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium', headless: false,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--window-position=0,0',
           '--window-size=1280,720'],
  });
  let result = false;
  try {
    const page = await browser.newPage();
    await page.goto(url + '?test');
    await page.waitForFunction(() => document.body.dataset.state === 'ready', null, { timeout: 30000 });
    await page.mouse.click(300, 200);
    await page.waitForFunction(() => document.body.dataset.state === 'running');
    console.log('capture: sound through the ' + await page.evaluate(() => vabrixTest.soundPath()) +
                ' at ' + await page.evaluate(() => vabrixTest.sampleRate()) + ' Hz for ' + seconds + ' s');
    if (hide) {
      // Hidden for 3 s after 5 s: the capture should get 3 s of silence and lose none of the song.
      await page.waitForTimeout(5000);
      const setHidden = (h) => page.evaluate((hidden) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
        document.dispatchEvent(new Event('visibilitychange'));
      }, h);
      await setHidden(true);
      await page.waitForTimeout(3000);
      await setHidden(false);
      console.log('capture: the page was hidden from 5 s to 8 s');
      await page.waitForTimeout((seconds - 8) * 1000);
    } else {
      await page.waitForTimeout(seconds * 1000);
    }
    const [starved, played, frames] = await page.evaluate(() => [vabrixTest.soundStarved(),
      vabrixTest.soundPlayed(), Number(document.getElementById('screen').dataset.frames)]);
    console.log('capture: ' + frames + ' frames composed meanwhile');
    const latency = await page.evaluate(() => vabrixTest.latency());
    console.log('capture: device latency ' + (1000 * latency[0]).toFixed(1) + ' ms, output latency ' +
                (1000 * (latency[1] || 0)).toFixed(1) + ' ms');
    await page.close();
    await new Promise((resolve) => setTimeout(resolve, 1000));  // the last blocks reach the pipe
    result = analyse(wavSamples(wavFile), captured(rawFile), starved, played);
  } finally {
    await browser.close();
  }
  process.exit(result ? 0 : 1);
})();
