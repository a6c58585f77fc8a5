// The page around the program: loads it, shows its first frame, starts picture and sound on the
// first click or key, paces it with the browser's animation frames, feeds Web Audio from its
// sound buffer, turns key and mouse events into its input, and shows its message boxes and the
// end screen.
//
// Address options: nos (no sound), nok (no keys or mouse), h (help), as on the command line;
// for tests: stop=K holds the picture once frame K (counted from 0) is shown, test keeps the
// first 3 s of samples handed to Web Audio (window.vabrixTest).
'use strict';
(function () {
  const kSongRate = 44100;
  const kCaptureSeconds = 3;
  const kAudioBlock = 2048;

  const params = new URLSearchParams(location.search);
  const stopAt = params.has('stop') ? Number(params.get('stop')) : -1;
  const testing = params.has('test');
  const body = document.body;
  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d', { alpha: false });
  let image = null;

  let program = null;  // the running program's module, null once it has ended
  let state = 'loading';
  let clockStart = 0;
  let started = false;
  let boxOpen = false;
  let audio = null;
  let resampleSource = [];  // frames pulled but not yet played, when the device's rate differs
  let resamplePosition = 0;
  const capture = { samples: [], channels: 1, output: [] };

  function setState(next) {
    state = next;
    body.dataset.state = next;
  }

  // The command line as the program's own would read: the program in quotes, then the options.
  function commandLine() {
    let line = '"vabrix-intro"';
    for (const key of params.keys()) {
      if (key === 'nos' || key === 'nok' || key === 'h' || key === '?') line += ' -' + key;
    }
    return line;
  }

  // Calls into the program; the end of the run arrives as a thrown value.
  function call(action) {
    if (program === null) return 0;
    try {
      return action(program);
    } catch (error) {
      if (error && error.vabrixExit !== undefined) {
        ended();
        return 0;
      }
      throw error;
    }
  }

  function ended() {
    program = null;
    setState(boxOpen ? 'box' : 'ended');
  }

  function showBox(text, caption) {
    document.getElementById('box-caption').textContent = caption;
    document.getElementById('box-text').textContent = text.replace(/\r/g, '');
    document.getElementById('box').classList.add('open');
    boxOpen = true;
  }

  document.getElementById('box-ok').addEventListener('click', function (event) {
    event.stopPropagation();
    document.getElementById('box').classList.remove('open');
    boxOpen = false;
    if (state === 'box') setState('ended');
  });

  function showFrame(heap, address, width, height) {
    if (image === null || image.width !== width || image.height !== height) {
      image = context2d.createImageData(width, height);
    }
    image.data.set(heap.subarray(address, address + width * height * 4));
    context2d.putImageData(image, 0, 0);
  }

  function updateStatus() {
    if (program === null) return;
    canvas.dataset.frames = String(program._webComposedFrames());
    canvas.dataset.bar = String(program._webInfoBarRows());
  }

  async function load(startAtOnce) {
    setState('loading');
    started = false;
    const module = await VabrixModule({
      vabrixCommandLine: commandLine(),
      vabrixClock: function () { return started ? performance.now() - clockStart : 0; },
      vabrixMessageBox: showBox,
      vabrixCanvasSize: function (width, height) {
        canvas.width = width;
        canvas.height = height;
      },
      vabrixShow: showFrame,
    });
    program = module;
    call(function (p) { p._webStart(); });
    // The first frame, at time 0, under the prompt.
    call(function (p) { p._webFrame(); });
    updateStatus();
    if (program === null) return;  // the help box or a failed set-up ended the run
    setState('ready');
    if (startAtOnce) start();
  }

  function start() {
    if (state !== 'ready') return;
    startAudio();
    clockStart = performance.now();
    started = true;
    setState('running');
    requestAnimationFrame(animationFrame);
  }

  // One animation frame: the program's main loop until it has presented this refresh, with the
  // frames due at its timestamp (60 for each second, whatever the display's rate). The timestamp
  // goes over as whole microseconds modulo 2^32 (never 0, which means "not an animation frame").
  // With stop=K no frame after frame K is composed.
  function animationFrame(timestamp) {
    if (state !== 'running' || program === null) return;
    const frames = program._webComposedFrames();
    if (stopAt < 0 || frames < stopAt + 1) {
      const micros = (Math.round(timestamp * 1000) % 4294967296) || 1;
      const limit = stopAt < 0 ? 0 : stopAt + 1 - frames;
      call(function (p) { p._webFrame(micros, limit); });
    }
    updateStatus();
    requestAnimationFrame(animationFrame);
  }

  // --- Sound ---

  function startAudio() {
    if (audio !== null) {
      if (audio.state !== 'running') audio.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      // rate=R (tests) asks for another device rate, to exercise the resampling.
      const rate = testing && params.has('rate') ? Number(params.get('rate')) : kSongRate;
      audio = new Context({ sampleRate: rate });
    } catch (error) {
      audio = new Context();  // a device that will not run at the song's rate: resampled here
    }
    const processor = audio.createScriptProcessor(kAudioBlock, 0, 2);
    processor.onaudioprocess = fillAudio;
    processor.connect(audio.destination);
    if (audio.state !== 'running') audio.resume();
  }

  // Frames of the song as numbers in -1..1 per channel, or null when nothing plays.
  function pull(frames) {
    const address = call(function (p) { return p._webPullSound(frames); });
    if (!address || program === null) return null;
    const channels = program._webSoundChannels();
    const heap = program.vabrixHeap16();
    const start = address >> 1;
    const count = frames * channels;
    if (testing) {
      capture.channels = channels;
      const limit = kCaptureSeconds * kSongRate * channels;
      for (let i = 0; i < count && capture.samples.length < limit; ++i) {
        capture.samples.push(heap[start + i]);
      }
    }
    const left = new Float32Array(frames);
    const right = new Float32Array(frames);
    for (let f = 0; f < frames; ++f) {
      left[f] = heap[start + f * channels] / 32768;
      right[f] = heap[start + f * channels + channels - 1] / 32768;
    }
    return [left, right];
  }

  function fillAudio(event) {
    const out = [event.outputBuffer.getChannelData(0), event.outputBuffer.getChannelData(1)];
    const frames = out[0].length;
    out[0].fill(0);
    out[1].fill(0);
    if (state !== 'running' || program === null) return;
    if (audio.sampleRate === kSongRate) {
      const block = pull(frames);
      if (block !== null) {
        out[0].set(block[0]);
        out[1].set(block[1]);
      }
      return;
    }
    // Linear interpolation from the song's rate to the device's.
    const step = kSongRate / audio.sampleRate;
    for (let f = 0; f < frames; ++f) {
      while (resamplePosition + 1 >= resampleSource.length) {
        const block = pull(256);
        if (block === null) return;
        for (let i = 0; i < 256; ++i) resampleSource.push([block[0][i], block[1][i]]);
      }
      const k = Math.floor(resamplePosition);
      const a = resamplePosition - k;
      for (let c = 0; c < 2; ++c) {
        out[c][f] = resampleSource[k][c] * (1 - a) + resampleSource[k + 1][c] * a;
      }
      resamplePosition += step;
    }
    if (testing && capture.output.length < kCaptureSeconds * audio.sampleRate) {
      for (let f = 0; f < frames; ++f) capture.output.push(out[0][f]);
    }
    const used = Math.floor(resamplePosition);
    resampleSource = resampleSource.slice(used);
    resamplePosition -= used;
  }

  // --- Input ---

  // The Win32 virtual-key code of a key, 0 for keys the program has no use for.
  function virtualKey(code) {
    let match = /^Key([A-Z])$/.exec(code);
    if (match) return match[1].charCodeAt(0);
    match = /^Digit([0-9])$/.exec(code);
    if (match) return match[1].charCodeAt(0);
    match = /^F([0-9]+)$/.exec(code);
    if (match && Number(match[1]) >= 1 && Number(match[1]) <= 12) return 0x6f + Number(match[1]);
    const named = { Escape: 27, Space: 32, Pause: 19, Enter: 13, Tab: 9, Backspace: 8,
                    AltLeft: 18, AltRight: 18 };
    return named[code] || 0;
  }

  document.addEventListener('keydown', function (event) {
    if (state === 'ready') {
      // ESC gives no permission to play sound, so it does not start the intro.
      if (event.code !== 'Escape') start();
      event.preventDefault();
      return;
    }
    if (state !== 'running' || event.repeat) return;
    const key = virtualKey(event.code);
    const systemKey = event.altKey || key === 18 || key === 0x79;
    call(function (p) { p._webKey(key, systemKey ? 1 : 0); });
    if (key !== 0) event.preventDefault();
  });

  // The whole page is the window: a button anywhere on it counts, also on the black borders.
  document.addEventListener('mousedown', function (event) {
    if (state === 'running') call(function (p) { p._webMouse(event.button, 1); });
  });
  document.addEventListener('mouseup', function (event) {
    if (state === 'running') call(function (p) { p._webMouse(event.button, 0); });
  });
  document.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  document.getElementById('prompt').addEventListener('click', start);
  document.addEventListener('visibilitychange', function () {
    if (state === 'running') call(function (p) { p._webActivate(document.hidden ? 0 : 1); });
  });
  document.getElementById('again').addEventListener('click', function () {
    // Again means the intro itself, not the help text.
    if (params.has('h') || params.has('?')) {
      params.delete('h');
      params.delete('?');
      history.replaceState(null, '', location.pathname + (params.toString() ? '?' + params : ''));
    }
    capture.samples = [];
    capture.output = [];
    resampleSource = [];
    resamplePosition = 0;
    load(true);
  });

  if (testing) {
    window.vabrixTest = {
      samples: function () { return capture.samples.slice(); },
      channels: function () { return capture.channels; },
      // The first 3 s the device played (left channel), when it runs at another rate.
      resampled: function () { return capture.output.slice(); },
      sampleRate: function () { return audio === null ? 0 : audio.sampleRate; },
      // Composes frames as fast as the page can, on a clock that moves one 60 Hz refresh per
      // frame; the milliseconds they took. Without the canvas, frames are not put on the page.
      composeUncapped: function (frames, withoutCanvas) {
        let clock = performance.now() - clockStart;
        const saved = program.vabrixClock;
        const savedShow = program.vabrixShow;
        program.vabrixClock = function () { return clock; };
        if (withoutCanvas) program.vabrixShow = function () {};
        const begin = performance.now();
        for (let i = 0; i < frames && program !== null; ++i) {
          clock += 1000 / 60;
          call(function (p) { p._webFrame(); });
        }
        const took = performance.now() - begin;
        if (program !== null) {
          program.vabrixClock = saved;
          program.vabrixShow = savedShow;
        }
        updateStatus();
        return took;
      },
      // Mixes seconds of the song as fast as the page can; the milliseconds it took.
      mixUncapped: function (seconds) {
        const begin = performance.now();
        for (let done = 0; done < seconds * kSongRate && program !== null; done += kAudioBlock) {
          call(function (p) { p._webPullSound(kAudioBlock); });
        }
        return performance.now() - begin;
      },
    };
  }

  load(false);
})();
