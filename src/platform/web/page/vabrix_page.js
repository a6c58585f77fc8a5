// The page around the program: loads it, shows its first frame, starts picture and sound on the
// first click or key, paces it with the browser's animation frames, feeds the sound device from
// its sound buffer, pauses both while the page is hidden, turns key and mouse events into its
// input, scales the picture up with every pixel the same size, and shows its message boxes and
// the end screen.
//
// Address options: nos (no sound), nok (no keys or mouse), h (help), as on the command line;
// scale=integer (the largest whole-number scale with black borders instead of the sharp fill).
// For tests: stop=K holds the picture once frame K (counted from 0) is shown, test keeps the
// first 3 s of samples handed to the sound device and of what it played (window.vabrixTest),
// rate=R asks for a device at R Hz, sound=script uses the ScriptProcessorNode.
'use strict';
(function () {
  const kSongRate = 44100;
  const kCaptureSeconds = 3;
  const kAudioBlock = 2048;
  // The worklet gets the song in chunks of kAudioBlock frames and is kept this far ahead of
  // what it has played (0.37 s): the page's thread may be busy that long without a gap.
  const kSoundLead = 8 * kAudioBlock;

  const params = new URLSearchParams(location.search);
  const stopAt = params.has('stop') ? Number(params.get('stop')) : -1;
  const testing = params.has('test');
  const integerScale = params.get('scale') === 'integer';
  const body = document.body;
  const canvas = document.getElementById('screen');  // the program's picture, at its mode's size
  const context2d = canvas.getContext('2d', { alpha: false });
  const view = document.getElementById('view');  // what the viewer sees, in device pixels
  const viewContext = view.getContext('2d', { alpha: false });
  const stage = document.createElement('canvas');  // the picture at a whole-number scale
  const stageContext = stage.getContext('2d', { alpha: false });
  let image = null;

  let program = null;  // the running program's module, null once it has ended
  let state = 'loading';
  let clockStart = 0;
  let started = false;
  let boxOpen = false;
  let audio = null;
  let soundPath = 'none';  // 'worklet', 'script' or 'none'
  let worklet = null;      // the AudioWorkletNode
  let soundRun = 0;        // counts the worklet's runs, so a late report of an old run is ignored
  let soundPosted = 0;     // song frames posted to the worklet in this run
  let soundPlayed = 0;     // and played by it, as it last reported
  let soundStarved = 0;    // device frames it played as silence for want of a chunk
  let resampleSource = [];  // frames pulled but not yet played, when the device's rate differs
  let resamplePosition = 0;
  const capture = { samples: [], channels: 1, output: [] };
  // Mouse buttons pressed while the intro runs, whose release the program gets.
  const buttonsDown = new Set();
  // The intro was started by a click (on the prompt or "start again"), whose double-click's
  // second click is not a click of the running intro; cleared by the next single press.
  let startClick = false;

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
    buttonsDown.clear();
    stopSound();
    pauseSound(false);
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
    paint();
  }

  // --- Scaling: every column and row of the picture the same size on screen ---

  // The view canvas gets the window's size in device pixels (with the aspect kept) and is
  // placed on whole device pixels; its backing store takes the size in device pixels the
  // browser reports for it, so the browser shows it without scaling it again. Sharp (the
  // default): the picture is drawn at the largest whole multiple of its size that fits, each
  // pixel a block, and that is scaled smoothly by the remaining fraction, so block edges blur by
  // at most a device pixel instead of rows and columns alternating in size. Integer: the whole
  // multiple alone, with black borders.
  function layOut() {
    const ratio = window.devicePixelRatio || 1;
    const areaWidth = Math.max(1, Math.floor(window.innerWidth * ratio));
    const areaHeight = Math.max(1, Math.floor(window.innerHeight * ratio));
    const width = canvas.width;
    const height = canvas.height;
    const whole = Math.floor(Math.min(areaWidth / width, areaHeight / height));
    let viewWidth;
    let viewHeight;
    if (integerScale && whole >= 1) {
      viewWidth = width * whole;
      viewHeight = height * whole;
    } else if (areaWidth * height <= areaHeight * width) {
      viewWidth = areaWidth;
      viewHeight = Math.round(areaWidth * height / width);
    } else {
      viewHeight = areaHeight;
      viewWidth = Math.round(areaHeight * width / height);
    }
    view.style.width = viewWidth / ratio + 'px';
    view.style.height = viewHeight / ratio + 'px';
    view.style.left = Math.floor((areaWidth - viewWidth) / 2) / ratio + 'px';
    view.style.top = Math.floor((areaHeight - viewHeight) / 2) / ratio + 'px';
    laidOut = [viewWidth, viewHeight];
    sizeView(viewWidth, viewHeight);
  }

  let laidOut = [0, 0];  // the view's size as layOut computed it

  function sizeView(viewWidth, viewHeight) {
    if (view.width !== viewWidth || view.height !== viewHeight) {
      view.width = viewWidth;
      view.height = viewHeight;
    }
    const whole = Math.max(1, Math.floor(Math.min(viewWidth / canvas.width,
                                                  viewHeight / canvas.height)));
    if (stage.width !== canvas.width * whole || stage.height !== canvas.height * whole) {
      stage.width = canvas.width * whole;
      stage.height = canvas.height * whole;
    }
    paint();
  }

  // Where the browser tells the view's size in device pixels, that size is the backing store's:
  // it differs from the computed one by a pixel where the browser rounds the view's edges to
  // whole device pixels (any size in CSS pixels is not one at every pixel ratio).
  if (typeof ResizeObserver === 'function') {
    try {
      new ResizeObserver(function (entries) {
        const size = entries[entries.length - 1].devicePixelContentBoxSize;
        if (size && size.length > 0 && Math.abs(size[0].inlineSize - laidOut[0]) <= 2 &&
            Math.abs(size[0].blockSize - laidOut[1]) <= 2) {
          sizeView(size[0].inlineSize, size[0].blockSize);
        }
      }).observe(view, { box: 'device-pixel-content-box' });
    } catch (error) {
      // the size computed in layOut stands
    }
  }

  function paint() {
    if (view.width === stage.width && view.height === stage.height) {
      viewContext.imageSmoothingEnabled = false;
      viewContext.drawImage(canvas, 0, 0, view.width, view.height);
      return;
    }
    stageContext.imageSmoothingEnabled = false;
    stageContext.drawImage(canvas, 0, 0, stage.width, stage.height);
    viewContext.imageSmoothingEnabled = true;
    viewContext.imageSmoothingQuality = 'low';  // bilinear
    viewContext.drawImage(stage, 0, 0, view.width, view.height);
  }

  window.addEventListener('resize', layOut);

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
        layOut();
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

  // The start gesture: the sound device is made (or resumed) within it, as browsers demand,
  // and picture and sound begin together once the device is ready.
  function start() {
    if (state !== 'ready') return;
    setState('starting');
    startAudio().then(begin, begin);
  }

  function begin() {
    if (state !== 'starting') return;
    clockStart = performance.now();
    started = true;
    setState('running');
    feedSound();
    if (document.hidden) hide();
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

  // Makes the device and its feed on the first start: an AudioWorklet where the browser has
  // one, else a ScriptProcessorNode, which pulls on the page's own thread. Later starts resume.
  async function startAudio() {
    if (audio !== null) {
      if (audio.state !== 'running') audio.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      // rate=R (tests) asks for another device rate, to exercise the resampling.
      const rate = testing && params.has('rate') ? Number(params.get('rate')) : kSongRate;
      // Playback latency: larger device buffers, which a busy machine underruns less often.
      audio = new Context({ sampleRate: rate, latencyHint: 'playback' });
    } catch (error) {
      // A device that will not run at the song's rate: resampled.
      audio = new Context({ latencyHint: 'playback' });
    }
    if (audio.state !== 'running') audio.resume();
    const scriptOnly = testing && params.get('sound') === 'script';
    if (audio.audioWorklet && typeof AudioWorkletNode === 'function' && !scriptOnly) {
      try {
        await audio.audioWorklet.addModule('vabrix_sound_worklet.js');
        worklet = new AudioWorkletNode(audio, 'vabrix-sound', {
          numberOfInputs: 0,
          numberOfOutputs: 1,
          outputChannelCount: [2],
          processorOptions: {
            songRate: kSongRate,
            captureFrames: testing ? Math.ceil(kCaptureSeconds * audio.sampleRate) : 0,
          },
        });
        worklet.port.onmessage = soundReport;
        worklet.connect(audio.destination);
        soundPath = 'worklet';
        return;
      } catch (error) {
        worklet = null;  // the ScriptProcessorNode below
      }
    }
    const processor = audio.createScriptProcessor(kAudioBlock, 0, 2);
    processor.onaudioprocess = fillAudio;
    processor.connect(audio.destination);
    soundPath = 'script';
  }

  // The next frames of the song as 16-bit samples (channels interleaved, a copy), or null when
  // nothing plays.
  function pullSamples(frames) {
    const address = call(function (p) { return p._webPullSound(frames); });
    if (!address || program === null) return null;
    const channels = program._webSoundChannels();
    const start = address >> 1;
    const samples = program.vabrixHeap16().slice(start, start + frames * channels);
    if (testing) {
      capture.channels = channels;
      const limit = kCaptureSeconds * kSongRate * channels;
      for (let i = 0; i < samples.length && capture.samples.length < limit; ++i) {
        capture.samples.push(samples[i]);
      }
    }
    return samples;
  }

  // Keeps the worklet kSoundLead frames ahead of what it has played.
  function feedSound() {
    if (worklet === null) return;
    while (state === 'running' && soundPosted - soundPlayed < kSoundLead) {
      const samples = pullSamples(kAudioBlock);
      if (samples === null) return;
      worklet.port.postMessage({ type: 'chunk', samples: samples, channels: capture.channels },
                               [samples.buffer]);
      soundPosted += kAudioBlock;
    }
  }

  function soundReport(event) {
    const report = event.data;
    if (report.run !== soundRun) return;
    soundPlayed = report.played;
    soundStarved = report.starved;
    if (report.output !== null) {
      for (let i = 0; i < report.output.length; ++i) capture.output.push(report.output[i]);
    }
    feedSound();
  }

  // The run has ended: what the worklet still holds is not played.
  function stopSound() {
    if (worklet === null) return;
    ++soundRun;
    worklet.port.postMessage({ type: 'clear', run: soundRun });
    soundPosted = 0;
    soundPlayed = 0;
    soundStarved = 0;
  }

  // Frames of the song as numbers in -1..1 per channel, or null when nothing plays.
  function pull(frames) {
    const samples = pullSamples(frames);
    if (samples === null) return null;
    const channels = samples.length / frames;
    const left = new Float32Array(frames);
    const right = new Float32Array(frames);
    for (let f = 0; f < frames; ++f) {
      left[f] = samples[f * channels] / 32768;
      right[f] = samples[f * channels + channels - 1] / 32768;
    }
    return [left, right];
  }

  // The ScriptProcessorNode's block, pulled on the page's thread.
  function fillAudio(event) {
    const out = [event.outputBuffer.getChannelData(0), event.outputBuffer.getChannelData(1)];
    const frames = out[0].length;
    out[0].fill(0);
    out[1].fill(0);
    if (state !== 'running' || program === null || soundPaused) return;
    if (audio.sampleRate === kSongRate) {
      const block = pull(frames);
      if (block !== null) {
        out[0].set(block[0]);
        out[1].set(block[1]);
      }
    } else {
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
      const used = Math.floor(resamplePosition);
      resampleSource = resampleSource.slice(used);
      resamplePosition -= used;
    }
    if (testing && capture.output.length < kCaptureSeconds * audio.sampleRate) {
      for (let f = 0; f < frames; ++f) capture.output.push(out[0][f]);
    }
  }

  // Hidden, the page composes no frame and the song stops where it is: the worklet (or the
  // ScriptProcessorNode) stops taking it at once, and once the device has played out what it
  // holds (its latency), the audio context is suspended. Shown again, the context is resumed and
  // picture and song go on at the same moment, so the sound stays as far behind the picture as
  // the device's latency, as it was from the start (suspending at once would drop what the
  // device holds and put the song ahead by that much).
  let soundPaused = false;
  let suspendTimer = 0;

  function pauseSound(paused) {
    soundPaused = paused;
    if (worklet !== null) worklet.port.postMessage({ type: paused ? 'pause' : 'play' });
  }

  function hide() {
    call(function (p) { p._webActivate(0); });
    pauseSound(true);
    if (audio === null) return;
    const latency = (audio.baseLatency || 0) + (audio.outputLatency || 0);
    clearTimeout(suspendTimer);
    suspendTimer = setTimeout(function () {
      if (document.hidden && audio.state === 'running') audio.suspend();
    }, 1000 * latency + 50);
  }

  function show() {
    clearTimeout(suspendTimer);
    let woken = false;
    const wake = function () {
      if (woken || state !== 'running' || document.hidden) return;
      woken = true;
      pauseSound(false);
      call(function (p) { p._webActivate(1); });
    };
    if (audio !== null && audio.state === 'suspended') {
      audio.resume().then(wake, wake);
      setTimeout(wake, 1000);  // a device that does not come back does not hold the picture
    } else {
      wake();
    }
  }

  // --- Input ---

  // Keys the intro uses are taken from the browser; every other key and every shortcut with
  // Ctrl, Alt or Meta (F11, F5, Ctrl-R, ...) stays the browser's. Alt-F4 reaches the program as
  // the system's close command where the browser hands it to the page.
  const plain = (event) => !event.ctrlKey && !event.altKey && !event.metaKey;

  // A key that starts the intro at the prompt: a character, SPACE or ENTER, without Ctrl, Alt
  // or Meta. ESC gives no permission to play sound, so it does not start it.
  function isStartKey(event) {
    return plain(event) && (event.key.length === 1 || event.key === 'Enter' ||
                            event.code === 'Space');
  }

  document.addEventListener('keydown', function (event) {
    if (state === 'ready') {
      if (isStartKey(event)) {
        event.preventDefault();
        startClick = false;
        start();
      }
      return;
    }
    if (state !== 'running') return;
    let key = 0;
    let systemKey = 0;
    if (event.code === 'Escape' && plain(event)) key = 27;
    if (event.code === 'Space' && plain(event)) key = 32;
    if (event.code === 'F4' && event.altKey && !event.ctrlKey && !event.metaKey) {
      key = 0x73;
      systemKey = 1;
    }
    if (key === 0) return;
    event.preventDefault();
    if (!event.repeat) call(function (p) { p._webKey(key, systemKey); });
  });

  // The whole page is the window: a button anywhere on it counts, also on the black borders.
  // A release ends the intro only when its button went down while the intro ran, and not as
  // the second click of a double-click whose first click started it.
  document.addEventListener('mousedown', function (event) {
    if (state !== 'running') return;
    if (startClick && event.detail > 1) return;
    startClick = false;
    buttonsDown.add(event.button);
    call(function (p) { p._webMouse(event.button, 1); });
  });
  document.addEventListener('mouseup', function (event) {
    if (state !== 'running' || !buttonsDown.delete(event.button)) return;
    call(function (p) { p._webMouse(event.button, 0); });
  });
  document.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  document.getElementById('prompt').addEventListener('click', function () {
    startClick = true;
    start();
  });
  document.addEventListener('visibilitychange', function () {
    if (state !== 'running') return;
    if (document.hidden) {
      hide();
    } else {
      show();
    }
  });

  // Full screen, from the buttons on the prompt and the end screen (where the browser has it).
  const fullscreenButtons = document.querySelectorAll('.fullscreen');
  const root = document.documentElement;
  const fullscreenElement = () => document.fullscreenElement || document.webkitFullscreenElement;
  function labelFullscreen() {
    for (const button of fullscreenButtons) {
      button.textContent = fullscreenElement() ? 'leave full screen' : 'full screen';
    }
  }
  for (const button of fullscreenButtons) {
    button.hidden = !(document.fullscreenEnabled || document.webkitFullscreenEnabled);
    button.addEventListener('click', function (event) {
      event.stopPropagation();  // not a start gesture
      if (fullscreenElement()) {
        (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      } else {
        const request = root.requestFullscreen || root.webkitRequestFullscreen;
        const result = request.call(root);
        if (result && result.catch) result.catch(function () {});
      }
    });
  }
  document.addEventListener('fullscreenchange', labelFullscreen);
  document.addEventListener('webkitfullscreenchange', labelFullscreen);

  document.getElementById('again').addEventListener('click', function () {
    startClick = true;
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
      // The first 3 s the device played (left channel, at its own rate).
      deviceOutput: function () { return capture.output.slice(); },
      // The program's canvas as base64 RGBA (quick to hand out while the sound plays).
      canvasBase64: function () {
        const data = context2d.getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000) {
          text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        }
        return btoa(text);
      },
      // How much of both has been captured so far.
      captured: function () { return [capture.samples.length, capture.output.length]; },
      sampleRate: function () { return audio === null ? 0 : audio.sampleRate; },
      soundPath: function () { return soundPath; },
      audioState: function () { return audio === null ? 'none' : audio.state; },
      // The device's latency in seconds: its own buffers and the output's, where the browser
      // tells them.
      latency: function () {
        return audio === null ? null : [audio.baseLatency, audio.outputLatency];
      },
      // Song frames the worklet has played in this run, and device frames of silence it played
      // for want of a chunk.
      soundPlayed: function () { return soundPlayed; },
      soundStarved: function () { return soundStarved; },
      // Shows a test picture in the program's canvas: a checkerboard of single pixels, or
      // white columns (rows) where the column (row) number modulo 4 is phase.
      showPattern: function (kind, phase) {
        const board = context2d.createImageData(canvas.width, canvas.height);
        for (let y = 0; y < canvas.height; ++y) {
          for (let x = 0; x < canvas.width; ++x) {
            const white = kind === 'checkerboard' ? (x + y) % 2 === 0
                        : (kind === 'columns' ? x : y) % 4 === phase;
            const value = white ? 255 : 0;
            board.data.set([value, value, value, 255], 4 * (y * canvas.width + x));
          }
        }
        context2d.putImageData(board, 0, 0);
        paint();
      },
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

  layOut();
  if (location.protocol === 'file:') {
    // The program cannot be fetched from disk: say so rather than load for ever.
    setState('file');
  } else {
    load(false);
  }
})();
