// Drives the browser page in the installed chromium (headless) and checks what a viewer gets:
// the first frame under the start prompt, frames advancing after the gesture, the frame held
// by stop=K equal to vabrix-render's frame K, the first 3 s of samples handed to the sound
// device and of what it played equal to vabrix-render's song (AudioWorklet and
// ScriptProcessorNode, at 44100 and 48000 Hz), no gap in the worklet's sound, picture and sound
// pausing and resuming together while the page is hidden, SPACE sliding the info bar in, ESC
// and a mouse release ending with the end screen and starting again, the mouse and keys the
// browser keeps, the full-screen buttons, even pixels at several window sizes, the page opened
// from disk, nos playing nothing, the help box, and no console error on any of it.
// Usage: node page_test.js URL FRAME_K FRAME_K.rgb SONG_3S.wav FRAME_0.rgb SITE_DIR
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const [url, frameArg, rgbFile, wavFile, firstRgbFile, siteDir] = process.argv.slice(2);
const frameK = Number(frameArg);
const kSongRate = 44100;
const failures = [];
const consoleErrors = [];

function check(condition, what) {
  console.log((condition ? 'ok   ' : 'FAIL ') + what);
  if (!condition) failures.push(what);
}

// The 16-bit samples of a WAV file's data chunk.
function wavSamples(file) {
  const bytes = fs.readFileSync(file);
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('ascii', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'data') {
      const samples = new Int16Array(size / 2);
      for (let i = 0; i < samples.length; ++i) samples[i] = bytes.readInt16LE(at + 8 + 2 * i);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(file + ': no data chunk');
}

// Records every keydown as the page left it: the page's listener (on the document) runs before
// this one (on the window).
function recordKeys() {
  window.keyLog = [];
  window.addEventListener('keydown', (e) => window.keyLog.push({ code: e.code, prevented: e.defaultPrevented }));
}

async function openPage(context, query, initScript) {
  const page = await context.newPage();
  if (initScript) await page.addInitScript(initScript);
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(query + ': ' + m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(query + ': ' + e.message));
  page.on('response', (r) => { if (r.status() >= 400) consoleErrors.push(query + ': ' + r.status() + ' ' + r.url()); });
  await page.goto(url + query);
  await page.waitForFunction(() => document.body.dataset.state !== 'loading', null,
                             { timeout: 30000 });
  return page;
}

const state = (page) => page.evaluate(() => document.body.dataset.state);
const frames = (page) => page.evaluate(() => Number(document.getElementById('screen').dataset.frames));
const visibleText = (page, id) => page.evaluate((i) => {
  const e = document.getElementById(i);
  return getComputedStyle(e).display !== 'none' ? e.innerText : '';
}, id);

async function canvasPixels(page) {
  const [width, height, data] = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    return [canvas.width, canvas.height, vabrixTest.canvasBase64()];
  });
  return { width, height, data: Buffer.from(data, 'base64') };
}

// Pixels of the canvas that differ from a raw RGB picture (all of them when the sizes differ).
function differingPixels(pixels, rgbFile) {
  const expected = fs.readFileSync(rgbFile);
  if (expected.length / 3 !== pixels.data.length / 4) return pixels.data.length / 4;
  let differing = 0;
  for (let i = 0, j = 0; j < expected.length; i += 4, j += 3) {
    if (pixels.data[i] !== expected[j] || pixels.data[i + 1] !== expected[j + 1] ||
        pixels.data[i + 2] !== expected[j + 2] || pixels.data[i + 3] !== 255) ++differing;
  }
  return differing;
}

async function framesAndSound(context) {
  const page = await openPage(context, '?test&stop=' + frameK);
  check(await state(page) === 'ready', 'the page waits for the start gesture');
  check((await visibleText(page, 'prompt')).includes('click or press a key to start'),
        'the prompt is shown over the first frame');
  check(await frames(page) === 1, 'only the first frame is composed before the gesture');
  const first = differingPixels(await canvasPixels(page), firstRgbFile);
  check(first === 0, 'the prompt shows frame 0 as vabrix-render has it (' + first +
        ' pixels differ)');
  await page.waitForTimeout(300);
  check(await frames(page) === 1, 'nothing advances before the gesture');
  await page.mouse.click(200, 150);
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frames) >= 30);
  check(await state(page) === 'running', 'the click starts the intro');
  const begin = Date.now();
  await page.waitForFunction((k) => Number(document.getElementById('screen').dataset.frames) >= k + 1,
                             frameK, { timeout: 60000 });
  await page.waitForTimeout(300);
  check(await frames(page) === frameK + 1, 'stop=' + frameK + ' holds the picture at frame ' + frameK);

  const pixels = await canvasPixels(page);
  check(pixels.width === 320 && pixels.height === 240, 'the canvas is 320x240');
  const differing = differingPixels(pixels, rgbFile);
  check(differing === 0, 'frame ' + frameK + ' equals vabrix-render\'s (' + differing +
        ' pixels differ)');

  await checkSound(page, 'worklet', kSongRate);
  await page.close();
  return Date.now() - begin;
}

// The first 3 s of song handed to the device (pulled from the program) and what the device
// played (its left channel), against vabrix-render's song: pulled sample for sample, played
// exactly at the song's rate and linearly interpolated at another; the worklet starved never.
async function checkSound(page, soundPath, rate) {
  const what = soundPath + ' at ' + rate + ' Hz: ';
  check(await page.evaluate(() => vabrixTest.soundPath()) === soundPath,
        what + 'the sound goes through the ' + soundPath);
  check(await page.evaluate(() => vabrixTest.sampleRate()) === rate, what + 'the device runs at ' + rate + ' Hz');
  const wanted = 3 * kSongRate;
  const deviceFrames = 3 * rate;
  await page.waitForFunction((n) => vabrixTest.captured()[0] >= n[0] && vabrixTest.captured()[1] >= n[1],
                             [wanted, deviceFrames], { timeout: 30000, polling: 250 });
  // Read before the captures are copied out, which holds the page's thread for a while.
  const starved = await page.evaluate(() => vabrixTest.soundStarved());
  const got = await page.evaluate(() => [vabrixTest.samples(), vabrixTest.deviceOutput()]);
  const reference = wavSamples(wavFile);
  let firstDifference = -1;
  for (let i = 0; i < wanted; ++i) {
    if (got[0][i] !== reference[i]) { firstDifference = i; break; }
  }
  check(reference.length === wanted && got[0].length === wanted && firstDifference < 0,
        what + 'the first 3 s handed on equal vabrix-render --song' +
        (firstDifference >= 0 ? ' (first difference at sample ' + firstDifference + ')' : ''));
  const step = kSongRate / rate;
  let worst = 0;
  let position = 0;
  for (let f = 0; f < deviceFrames && position + 1 < wanted; ++f, position += step) {
    const k = Math.floor(position);
    const a = position - k;
    const want = Math.fround((reference[k] * (1 - a) + reference[k + 1] * a) / 32768);
    worst = Math.max(worst, Math.abs(got[1][f] - want));
  }
  if (rate === kSongRate) {
    check(worst === 0, what + 'the device played exactly those samples (worst error ' + worst + ')');
  } else {
    check(worst < 1e-5, what + 'the device got the song linearly resampled (worst error ' + worst + ')');
  }
  check(await page.evaluate(() => vabrixTest.channels()) === 1, what + 'the song plays as mono');
  if (soundPath === 'worklet') {
    check(starved === 0, what + 'the worklet never ran dry (' + starved + ' frames of silence)');
  }
}

// Both ways to the device at both rates; the worklet at the song's rate is checked above.
async function soundPaths(context) {
  const cases = [
    { query: '?test&sound=script', path: 'script', rate: 44100 },
    { query: '?test&sound=script&rate=48000', path: 'script', rate: 48000 },
    { query: '?test&rate=48000', path: 'worklet', rate: 48000 },
  ];
  for (const c of cases) {
    const page = await openPage(context, c.query);
    await page.mouse.click(200, 150);
    await page.waitForFunction(() => document.body.dataset.state === 'running');
    await checkSound(page, c.path, c.rate);
    await page.close();
  }
}

async function barAndEscape(context) {
  const page = await openPage(context, '?test');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frames) >= 20);
  check(await state(page) === 'running', 'a key starts the intro');
  const bar = () => page.evaluate(() => Number(document.getElementById('screen').dataset.bar));
  check(await bar() === -1, 'the info bar is off at the start');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.bar) === 10,
                             null, { timeout: 5000 }).catch(() => {});
  check(await bar() === 10, 'SPACE slides the info bar fully in');
  const before = await frames(page);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null,
                             { timeout: 10000 }).catch(() => {});
  check(await state(page) === 'ended', 'ESC ends the intro');
  check((await visibleText(page, 'end')).includes('thanks for watching'), 'the end screen thanks');
  const after = await frames(page);
  await page.waitForTimeout(300);
  check(after >= before && await frames(page) === after, 'no frame is composed after the end');
  const heard = await page.evaluate(() => vabrixTest.samples().length);
  await page.waitForTimeout(300);
  check(await page.evaluate(() => vabrixTest.samples().length) === heard,
        'no sound is handed on after the end');
  await page.dblclick('#again');
  await page.waitForFunction(() => document.body.dataset.state === 'running' &&
                             Number(document.getElementById('screen').dataset.frames) >= 10,
                             null, { timeout: 10000 }).catch(() => {});
  await page.waitForTimeout(300);
  check(await state(page) === 'running', 'start again (double-clicked) runs the intro anew');
  await page.waitForFunction(() => vabrixTest.soundPlayed() > 22050, null, { timeout: 10000 })
    .catch(() => {});
  check(await page.evaluate(() => vabrixTest.soundPlayed() > 22050 && vabrixTest.soundStarved() === 0),
        'with its sound from the start, without a gap');
  await page.close();
}

async function silentAndMouse(context) {
  const page = await openPage(context, '?test&nos');
  await page.mouse.click(200, 150);
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frames) >= 60);
  await page.waitForTimeout(500);
  check(await page.evaluate(() => vabrixTest.samples().length) === 0, 'nos plays nothing');
  await page.mouse.click(200, 150);
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null,
                             { timeout: 10000 }).catch(() => {});
  check(await state(page) === 'ended', 'a mouse release ends the intro');
  await page.close();
}

async function keysOff(context) {
  const page = await openPage(context, '?test&nok');
  await page.mouse.click(200, 150);
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frames) >= 10);
  await page.keyboard.press('Escape');
  await page.mouse.click(200, 150);
  await page.waitForTimeout(500);
  check(await state(page) === 'running', 'nok ignores ESC and the mouse');
  await page.keyboard.press('Alt+F4');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null,
                             { timeout: 10000 }).catch(() => {});
  check(await state(page) === 'ended', 'Alt-F4 ends the intro under nok');
  await page.close();
}

// A display refreshing 144 times a second: requestAnimationFrame replaced by a timer at
// 1000/144 ms that passes performance.now(), as the browser passes its refresh's time.
function emulate144Hz() {
  let waiting = [];
  let handle = 0;
  window.animationFrames = 0;
  window.requestAnimationFrame = (callback) => { waiting.push(callback); return ++handle; };
  setInterval(() => {
    const run = waiting;
    waiting = [];
    ++window.animationFrames;
    const now = performance.now();
    for (const callback of run) callback(now);
  }, 1000 / 144);
}

// At 144 refreshes a second the intro still composes 60 frames a second of wall time.
async function refresh144(context) {
  const page = await openPage(context, '?test&nos', emulate144Hz);
  await page.mouse.click(200, 150);
  await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frames) >= 30);
  const rate = await composedRate(page, 5);
  check(rate.refreshes > 100, 'the emulated display refreshes ' + rate.refreshes.toFixed(1) +
        ' times a second');
  check(Math.abs(rate.composed - 60) <= 1, 'at 144 Hz the page composes ' + rate.composed.toFixed(2) +
        ' frames a second (60 +- 1)');
  await page.close();
}

// Mouse buttons: a release ends the intro only when its button went down after the start, and
// not as the second click of the double-click that started it.
async function mouseAtStart(context) {
  const cases = [
    { what: 'a double-click on the prompt starts the intro and leaves it running',
      act: async (page) => { await page.mouse.dblclick(200, 150); } },
    { what: 'a button held down at the prompt and released after a key started the intro is ignored',
      act: async (page) => {
        await page.mouse.move(200, 150);
        await page.mouse.down();
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => document.body.dataset.state === 'running');
        await page.mouse.up();
      } },
  ];
  for (const c of cases) {
    const page = await openPage(context, '?test&nos');
    await c.act(page);
    await page.waitForTimeout(600);
    check(await state(page) === 'running', c.what);
    await page.mouse.click(200, 150);
    await page.waitForFunction(() => document.body.dataset.state === 'ended', null,
                               { timeout: 10000 }).catch(() => {});
    check(await state(page) === 'ended', c.what + ': a later click ends it');
    await page.close();
  }
}

// Keys the intro has no use for stay the browser's, at the prompt and while it runs; ESC and
// SPACE are taken while it runs.
async function keysForTheBrowser(context) {
  const page = await openPage(context, '?test&nos', recordKeys);
  const browserKeys = ['F11', 'F5', 'Control+S', 'Alt+ArrowLeft', 'Meta+L', 'Escape'];
  const pressAll = async (keys) => {
    await page.evaluate(() => { window.keyLog = []; });
    for (const key of keys) await page.keyboard.press(key);
    return page.evaluate(() => window.keyLog);
  };
  const atPrompt = await pressAll(browserKeys);
  await page.waitForTimeout(300);
  check(await state(page) === 'ready', 'F11, F5, shortcuts and ESC do not start the intro');
  check(atPrompt.length >= browserKeys.length && atPrompt.every((k) => !k.prevented),
        'at the prompt they stay the browser\'s (' + JSON.stringify(atPrompt) + ')');
  const startKey = await pressAll(['KeyX']);
  check(startKey.length === 1 && startKey[0].prevented, 'the key that starts the intro is taken');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  const running = await pressAll(browserKeys.slice(0, 5));
  check(running.length >= 5 && running.every((k) => !k.prevented),
        'while the intro runs they stay the browser\'s (' + JSON.stringify(running) + ')');
  const used = await pressAll(['Space', 'Escape']);
  check(used.length === 2 && used.every((k) => k.prevented), 'SPACE and ESC are the intro\'s');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null,
                             { timeout: 10000 }).catch(() => {});
  check(await state(page) === 'ended', 'and ESC still ends it');
  await page.close();
}

// The full-screen button on the prompt and on the end screen; on the prompt it does not start
// the intro.
async function fullScreen(context) {
  const page = await openPage(context, '?test&nos');
  const visibleButton = (id) => page.evaluate((i) => {
    const b = document.querySelector('#' + i + ' .fullscreen');
    const r = b.getBoundingClientRect();
    return !b.hidden && getComputedStyle(b).display !== 'none' && r.width > 0 && r.height > 0;
  }, id);
  check(await visibleButton('prompt'), 'the prompt shows a full-screen button');
  await page.click('#prompt .fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 })
    .catch(() => {});
  check(await page.evaluate(() => document.fullscreenElement === document.documentElement),
        'the button puts the page in full screen');
  // The label follows the fullscreenchange event, which may come a little after the element.
  await page.waitForFunction(
    () => document.querySelector('#prompt .fullscreen').textContent === 'leave full screen', null,
    { timeout: 5000 }).catch(() => {});
  check(await page.evaluate(() => document.querySelector('#prompt .fullscreen').textContent) ===
        'leave full screen', 'and then offers to leave it');
  await page.waitForTimeout(300);
  check(await state(page) === 'ready', 'the button does not start the intro');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null,
                             { timeout: 10000 }).catch(() => {});
  check(await visibleButton('end'), 'the end screen shows a full-screen button');
  await page.click('#end .fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 })
    .catch(() => {});
  check(await page.evaluate(() => document.fullscreenElement === null), 'which leaves full screen again');
  await page.close();
}

// Opened from disk the program cannot be fetched: the page says how to serve it.
async function fromDisk(context) {
  const page = await context.newPage();
  await page.goto('file://' + path.resolve(siteDir, 'index.html'));
  await page.waitForTimeout(500);
  check(await state(page) === 'file', 'opened from disk the page does not try to load');
  const text = await visibleText(page, 'file');
  const lines = await page.evaluate(() => {
    const range = document.createRange();
    range.selectNodeContents(document.querySelector('#file > div'));
    return new Set(Array.from(range.getClientRects()).map((r) => Math.round(r.top))).size;
  });
  check(text.includes('served over HTTP') && text.includes('scripts/run.sh --web') && lines === 1,
        'and says in one line how to serve it (' + text.trim() + ', ' + lines + ' line(s))');
  check(await visibleText(page, 'loading') === '', 'instead of "loading ..."');
  await page.close();
}

// Hides the page as another tab would (document.hidden and visibilitychange).
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true,
                                                         get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// Hidden, no frame is composed and the device is suspended (once it has played out what it
// held); shown again, both go on, and the song is as far ahead of the picture as before (it
// would be the hidden time ahead if it had played on).
async function hiddenPage(context) {
  const page = await openPage(context, '?test');
  await page.mouse.click(200, 150);
  await page.waitForFunction(() => vabrixTest.soundPlayed() > 44100 &&
                             Number(document.getElementById('screen').dataset.frames) >= 60,
                             null, { timeout: 30000 });
  const reading = () => page.evaluate(() => ({
    frames: Number(document.getElementById('screen').dataset.frames),
    played: vabrixTest.soundPlayed(),
    audio: vabrixTest.audioState(),
  }));
  // The song's lead over the picture, in seconds.
  const lead = (r) => r.played / kSongRate - r.frames / 60;
  const before = await reading();
  const hiddenMs = 2500;
  await setHidden(page, true);
  await page.waitForTimeout(300);
  const hidden = await reading();
  await page.waitForTimeout(hiddenMs - 300);
  const stillHidden = await reading();
  check(stillHidden.audio === 'suspended', 'hidden, the sound device is suspended');
  check(stillHidden.frames === hidden.frames && stillHidden.played === hidden.played,
        'hidden, no frame is composed and no sound played (frames ' + hidden.frames + ' -> ' +
        stillHidden.frames + ', song frames ' + hidden.played + ' -> ' + stillHidden.played + ')');
  await setHidden(page, false);
  await page.waitForFunction((r) => vabrixTest.soundPlayed() > r.played + 22050 &&
                             Number(document.getElementById('screen').dataset.frames) > r.frames + 30,
                             stillHidden, { timeout: 10000 }).catch(() => {});
  const after = await reading();
  check(after.audio === 'running' && after.frames > stillHidden.frames + 30 &&
        after.played > stillHidden.played + 22050, 'shown again, picture and sound go on');
  const drift = lead(after) - lead(before);
  check(Math.abs(drift) < 0.5, 'and stay in step: the song\'s lead over the picture moved ' +
        drift.toFixed(3) + ' s over ' + hiddenMs / 1000 + ' s hidden');
  check(await page.evaluate(() => vabrixTest.soundStarved()) === 0, 'without a gap in the sound');
  await page.close();
}

// Edges along one line of a screenshot (gray bytes): the sub-pixel positions where the level
// crosses half, from `from` for `count` pixels with `stride` between them.
function crossings(gray, from, stride, count) {
  const found = [];
  for (let i = 0; i + 1 < count; ++i) {
    const a = gray[from + i * stride];
    const b = gray[from + (i + 1) * stride];
    if ((a - 127.5) * (b - 127.5) < 0) found.push(i + 0.5 + (127.5 - a) / (b - a));
  }
  return found;
}

// The view's box in device pixels and a screenshot of the page as gray bytes.
async function grayShot(page, session, ratio) {
  const box = await page.evaluate((r) => {
    const b = document.getElementById('view').getBoundingClientRect();
    return { left: Math.round(b.left * r), top: Math.round(b.top * r),
             width: Math.round(b.width * r), height: Math.round(b.height * r),
             pageWidth: Math.round(window.innerWidth * r) };
  }, ratio);
  // Through the protocol: the driver's own screenshot would reset the emulated window.
  const shot = Buffer.from((await session.send('Page.captureScreenshot', { format: 'png' })).data,
                           'base64');
  box.gray = childProcess.execFileSync('convert', ['png:-', '-depth', '8', 'gray:-'],
                                       { input: shot, maxBuffer: 64 << 20 });
  return box;
}

// Every column and row of the picture is drawn the same size. Scales of 2 and more: a
// single-pixel checkerboard, where the distance between a column's (row's) two edges may
// differ from the scale by at most `tolerance` pixels (nearest-neighbour alone at 4.5 gives
// 4 and 5). Below 2 the smooth filter leaves a checkerboard no edges, so each column (row) of
// white stripes 4 apart is weighed instead: its light, summed across it, in pixels.
async function evenPicture(page, session, mode, width, height, ratio) {
  const what = mode + ' at ' + width + 'x' + height + (ratio !== 1 ? ' (' + ratio + ' device pixels a pixel)' : '');
  await page.evaluate(() => vabrixTest.showPattern('checkerboard'));
  await page.waitForTimeout(100);
  const box = await grayShot(page, session, ratio);
  const areaWidth = width * ratio;
  const areaHeight = height * ratio;
  const whole = Math.floor(Math.min(areaWidth / 320, areaHeight / 240));
  const fits = mode === 'integer'
    ? box.width === 320 * whole && box.height === 240 * whole
    : (box.width === areaWidth || box.height === areaHeight) &&
      Math.abs(box.width * 3 - box.height * 4) <= 4;
  const scale = box.width / 320;
  let worst = 0;
  let measured;
  if (scale >= 2 || mode === 'integer') {
    // Row 120 and column 160 start white: an edge at each of the 319 boundaries inside.
    const rowY = box.top + Math.floor(120.5 * scale);
    const columnX = box.left + Math.floor(160.5 * scale);
    const across = crossings(box.gray, rowY * box.pageWidth + box.left, 1, box.width);
    const down = crossings(box.gray, box.top * box.pageWidth + columnX, box.pageWidth, box.height);
    for (const edges of [across, down]) {
      for (let i = 1; i < edges.length; ++i) {
        worst = Math.max(worst, Math.abs(edges[i] - edges[i - 1] - scale));
      }
    }
    measured = across.length === 319 && down.length === 239;
  } else {
    let weighed = 0;
    for (const kind of ['columns', 'rows']) {
      for (let phase = 0; phase < 4; ++phase) {
        await page.evaluate((k) => vabrixTest.showPattern(k[0], k[1]), [kind, phase]);
        await page.waitForTimeout(50);
        const shot = await grayShot(page, session, ratio);
        const length = kind === 'columns' ? 320 : 240;
        for (let c = phase; c < length; c += 4) {
          const from = Math.max(0, Math.floor((c - 1.5) * scale));
          const to = Math.min(Math.round(length * scale), Math.ceil((c + 2.5) * scale));
          let light = 0;
          for (let i = from; i < to; ++i) {
            light += kind === 'columns'
              ? shot.gray[(shot.top + Math.floor(shot.height / 2)) * shot.pageWidth + shot.left + i]
              : shot.gray[(shot.top + i) * shot.pageWidth + shot.left + Math.floor(shot.width / 2)];
          }
          worst = Math.max(worst, Math.abs(light / 255 - scale));
          ++weighed;
        }
      }
    }
    measured = weighed === 560;
  }
  const tolerance = mode === 'integer' ? 0.01 : scale < 2 ? 0.2 : 0.3;
  check(measured && fits && worst <= tolerance,
        what + ': ' + box.width + 'x' + box.height + ' at scale ' + scale.toFixed(3) +
        ', every column and row within ' + worst.toFixed(3) + ' px of it');
}

async function evenPixels(context) {
  // A phone's screen, 3 device pixels to a CSS pixel, needs a browser started that way.
  const phone = await chromium.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: launchArgs.concat(['--force-device-scale-factor=3']) });
  const phoneContext = await phone.newContext({ viewport: { width: 390, height: 844 },
                                                deviceScaleFactor: 3 });
  try {
    for (const mode of ['sharp', 'integer']) {
      for (const [where, sizes] of [[context, [[1920, 1080], [2560, 1440], [390, 844], [1280, 960]]],
                                    [phoneContext, [[390, 844]]]]) {
        const page = await openPage(where, '?test&nos&stop=0' + (mode === 'integer' ? '&scale=integer' : ''));
        await page.keyboard.press('Enter');  // no prompt over the picture
        await page.waitForFunction(() => document.body.dataset.state === 'running');
        const session = await page.context().newCDPSession(page);
        const ratio = await page.evaluate(() => window.devicePixelRatio);
        for (const [width, height] of sizes) {
          if (where === context) await page.setViewportSize({ width, height });
          await evenPicture(page, session, mode, width, height, ratio);
        }
        await page.close();
      }
    }
  } finally {
    await phone.close();
  }
}

async function help(context) {
  const page = await openPage(context, '?h');
  check((await visibleText(page, 'box')).includes('Allowed command line parameters'),
        'h shows the help box');
  await page.click('#box-ok');
  check(await state(page) === 'ended', 'closing the help box ends the run');
  await page.close();
}

// Frames composed a second against the wall clock, over `seconds`, read from the status.
async function composedRate(page, seconds) {
  const read = () => page.evaluate(() => [performance.now(),
    Number(document.getElementById('screen').dataset.frames), window.animationFrames || 0]);
  const [t0, f0, a0] = await read();
  await page.waitForTimeout(seconds * 1000);
  const [t1, f1, a1] = await read();
  return { composed: (f1 - f0) * 1000 / (t1 - t0), refreshes: (a1 - a0) * 1000 / (t1 - t0) };
}

// Counts the browser's animation frames (its refreshes) in window.animationFrames.
function countAnimationFrames() {
  window.animationFrames = 0;
  const tick = () => { ++window.animationFrames; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
}

// The page's composed frames a second with the display rate uncapped.
async function measureUncapped() {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: launchArgs.concat(['--disable-frame-rate-limit', '--disable-gpu-vsync']) });
  try {
    const page = await browser.newPage();
    await page.addInitScript(countAnimationFrames);
    await page.goto(url + '?test&nos');
    await page.waitForFunction(() => document.body.dataset.state === 'ready', null, { timeout: 30000 });
    await page.mouse.click(200, 150);
    await page.waitForTimeout(1000);
    for (let i = 0; i < 3; ++i) {
      const rate = await composedRate(page, 10);
      console.log('measure: uncapped display: ' + rate.refreshes.toFixed(1) + ' animation frames a second, ' +
                  rate.composed.toFixed(2) + ' frames composed a second (10 s)');
    }
    await page.close();
  } finally {
    await browser.close();
  }
}

// Screenshots of frame K at three window sizes in both scale modes, into shotDir.
async function screenshots(context, shotDir) {
  fs.mkdirSync(shotDir, { recursive: true });
  for (const mode of ['sharp', 'integer']) {
    const page = await openPage(context, '?test&nos&stop=' + frameK + (mode === 'integer' ? '&scale=integer' : ''));
    await page.keyboard.press('Enter');
    await page.waitForFunction((k) => Number(document.getElementById('screen').dataset.frames) >= k + 1,
                               frameK, { timeout: 60000 });
    for (const [width, height] of [[1920, 1080], [2560, 1440], [390, 844]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(200);
      const file = path.join(shotDir, 'page_' + mode + '_' + width + 'x' + height + '.png');
      await page.screenshot({ path: file });
      console.log('measure: ' + file);
    }
    await page.close();
  }
}

async function measure(context) {
  const page = await openPage(context, '?test&nos&stop=0');
  await page.mouse.click(200, 150);
  await page.waitForTimeout(200);
  const count = 600;
  const before = await frames(page);
  const ms = await page.evaluate((n) => vabrixTest.composeUncapped(n), count);
  if (await frames(page) !== before + count) {
    console.log('measure: FAIL only ' + (await frames(page) - before) + ' of ' + count + ' frames were composed');
  }
  const perFrame = ms / count;
  console.log('measure: ' + count + ' frames uncapped in ' + ms.toFixed(0) + ' ms: ' +
              (1000 / perFrame).toFixed(0) + ' frames/s, ' + perFrame.toFixed(2) + ' ms a frame, ' +
              (100 * perFrame / (1000 / 60)).toFixed(0) + '% of a 16.7 ms refresh');
  const bare = await page.evaluate((n) => vabrixTest.composeUncapped(n, true), count);
  console.log('measure: the same without putting frames on the canvas: ' +
              (bare / count).toFixed(2) + ' ms a frame');
  await page.close();
  const songPage = await openPage(context, '?test&stop=0');
  await songPage.mouse.click(200, 150);
  await songPage.waitForTimeout(200);
  const seconds = 20;
  const mixMs = await songPage.evaluate((s) => vabrixTest.mixUncapped(s), seconds);
  console.log('measure: ' + seconds + ' s of the song mixed in ' + mixMs.toFixed(0) + ' ms: ' +
              (mixMs / seconds / 60).toFixed(2) + ' ms of each 60 Hz frame, ' +
              (100 * mixMs / seconds / 1000).toFixed(1) + '% of the time');
  await songPage.close();
}

const launchArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                    '--disable-background-networking', '--disable-component-update',
                    '--disable-sync', '--autoplay-policy=user-gesture-required'];

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vabrix-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: launchArgs,
  });
  try {
    const mode = process.env.VABRIX_WEB_MEASURE ? 'measure' : 'test';
    if (mode === 'measure') {
      await measure(context);
      await measureUncapped();
      if (process.env.VABRIX_WEB_SHOTS) await screenshots(context, process.env.VABRIX_WEB_SHOTS);
    } else {
      await framesAndSound(context);
      await soundPaths(context);
      await hiddenPage(context);
      await refresh144(context);
      await barAndEscape(context);
      await silentAndMouse(context);
      await mouseAtStart(context);
      await keysForTheBrowser(context);
      await keysOff(context);
      await fullScreen(context);
      await evenPixels(context);
      await fromDisk(context);
      await help(context);
      check(consoleErrors.length === 0, 'no console error' +
            (consoleErrors.length ? ': ' + consoleErrors.join(' | ') : ''));
    }
  } catch (error) {
    failures.push(String(error));
    console.log('FAIL ' + error);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  if (failures.length > 0) {
    console.log(failures.length + ' check(s) failed');
    process.exit(1);
  }
})();
