// Drives the browser page in the installed chromium (headless) and checks what a viewer gets:
// the first frame under the start prompt, frames advancing after the gesture, the frame held
// by stop=K equal to vabrix-render's frame K, the first 3 s of samples handed to Web Audio
// equal to vabrix-render's song, SPACE sliding the info bar in, ESC and a mouse release ending
// with the end screen and starting again, nos playing nothing, the help box, and no console
// error on any of it.
// Usage: node page_test.js URL FRAME_K FRAME_K.rgb SONG_3S.wav FRAME_0.rgb
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const [url, frameArg, rgbFile, wavFile, firstRgbFile] = process.argv.slice(2);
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

async function openPage(context, query) {
  const page = await context.newPage();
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
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, data: Array.from(data) };
  });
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

  // The sound runs on: wait for 3 s of it.
  const wanted = 3 * kSongRate;
  await page.waitForFunction((n) => vabrixTest.samples().length >= n, wanted,
                             { timeout: 30000, polling: 250 });
  const samples = await page.evaluate(() => vabrixTest.samples());
  const reference = wavSamples(wavFile);
  let firstDifference = -1;
  for (let i = 0; i < wanted; ++i) {
    if (samples[i] !== reference[i]) { firstDifference = i; break; }
  }
  check(reference.length === wanted && samples.length === wanted && firstDifference < 0,
        'the first 3 s handed to Web Audio equal vabrix-render --song' +
        (firstDifference >= 0 ? ' (first difference at sample ' + firstDifference + ')' : ''));
  check(await page.evaluate(() => vabrixTest.channels()) === 1, 'the song plays as mono');
  await page.close();
  return Date.now() - begin;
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
  await page.click('#again');
  await page.waitForFunction(() => document.body.dataset.state === 'running' &&
                             Number(document.getElementById('screen').dataset.frames) >= 10,
                             null, { timeout: 10000 }).catch(() => {});
  check(await state(page) === 'running', 'start again runs the intro anew');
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

// A device at 48000 Hz: the song is still pulled at its own rate, sample for sample, and the
// device gets it linearly interpolated.
async function resampled(context) {
  const page = await openPage(context, '?test&rate=48000');
  await page.mouse.click(200, 150);
  check(await page.evaluate(() => vabrixTest.sampleRate()) === 48000, 'the device runs at 48000 Hz');
  const deviceFrames = 48000;
  await page.waitForFunction((n) => vabrixTest.resampled().length >= n, deviceFrames,
                             { timeout: 30000, polling: 250 });
  const got = await page.evaluate(() => [vabrixTest.samples(), vabrixTest.resampled()]);
  const reference = wavSamples(wavFile);
  let pulledSame = got[0].length > kSongRate;
  for (let i = 0; pulledSame && i < got[0].length; ++i) pulledSame = got[0][i] === reference[i];
  check(pulledSame, 'at 48000 Hz the song is pulled at 44100 Hz unchanged');
  const step = kSongRate / 48000;
  let worst = 0;
  let position = 0;
  for (let f = 0; f < deviceFrames; ++f, position += step) {
    const k = Math.floor(position);
    const a = position - k;
    const want = (reference[k] * (1 - a) + reference[k + 1] * a) / 32768;
    worst = Math.max(worst, Math.abs(got[1][f] - want));
  }
  check(worst < 1e-5, 'the device gets the song linearly resampled (worst error ' + worst + ')');
  await page.close();
}

async function help(context) {
  const page = await openPage(context, '?h');
  check((await visibleText(page, 'box')).includes('Allowed command line parameters'),
        'h shows the help box');
  await page.click('#box-ok');
  check(await state(page) === 'ended', 'closing the help box ends the run');
  await page.close();
}

async function measure(context) {
  const page = await openPage(context, '?test&nos&stop=0');
  await page.mouse.click(200, 150);
  await page.waitForTimeout(200);
  const count = 600;
  const ms = await page.evaluate((n) => vabrixTest.composeUncapped(n), count);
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

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vabrix-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--autoplay-policy=user-gesture-required'],
  });
  try {
    const mode = process.env.VABRIX_WEB_MEASURE ? 'measure' : 'test';
    if (mode === 'measure') {
      await measure(context);
    } else {
      await framesAndSound(context);
      await barAndEscape(context);
      await silentAndMouse(context);
      await keysOff(context);
      await resampled(context);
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
