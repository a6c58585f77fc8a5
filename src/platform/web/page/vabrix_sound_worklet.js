// The intro's sound on the browser's audio thread. The page pulls the song's 16-bit samples
// from the program and posts them here ahead of time, in chunks, over the node's message port;
// this plays them in order, at the song's rate or linearly resampled to the device's, and tells
// the page after every few blocks how far it has played so the page keeps it fed.
//
// Page to worklet: {type: 'chunk', samples: Int16Array, channels: 1 or 2}, queued;
//                  {type: 'pause'} and {type: 'play'}: silence without taking the song, and on;
//                  {type: 'clear', run: N}, drops what is queued (the run has ended) and
//                  counts anew for run N.
// Worklet to page: {run, played, starved, output}: song frames played in this run, device
//                  frames played as silence for want of a chunk, and (when the page asks for a
//                  capture) the left channel the device got since the last report.
'use strict';

// Device frames between two reports to the page (8 render quanta).
const kReportFrames = 1024;

class VabrixSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const settings = options.processorOptions || {};
    this.step = settings.songRate / sampleRate;  // song frames per device frame
    this.captureFrames = settings.captureFrames || 0;
    this.chunks = [];      // {left, right} at the song's rate, oldest first
    this.position = 0;     // song frame within the first chunk (fractional when resampling)
    this.played = 0;       // song frames of this run whose chunk has been played through
    this.starved = 0;
    this.streaming = false;  // a chunk has come since the last clear
    this.paused = false;
    this.run = 0;
    this.sinceReport = 0;
    this.captureLeft = this.captureFrames;
    this.captured = [];
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.type === 'chunk') {
      const samples = message.samples;
      const channels = message.channels;
      const frames = samples.length / channels;
      const left = new Float32Array(frames);
      const right = new Float32Array(frames);
      for (let f = 0; f < frames; ++f) {
        left[f] = samples[f * channels] / 32768;
        right[f] = samples[f * channels + channels - 1] / 32768;
      }
      this.chunks.push({ left: left, right: right });
      this.streaming = true;
    } else if (message.type === 'pause' || message.type === 'play') {
      this.paused = message.type === 'pause';
    } else if (message.type === 'clear') {
      this.chunks = [];
      this.position = 0;
      this.played = 0;
      this.starved = 0;
      this.streaming = false;
      this.run = message.run;
      this.captureLeft = this.captureFrames;
      this.captured = [];
    }
  }

  // One device frame into out[0..1][f]; false when the song frames it needs have not come.
  frameInto(out, f) {
    const first = this.chunks[0];
    const k = Math.floor(this.position);
    const a = this.position - k;
    if (a === 0) {
      out[0][f] = first.left[k];
      out[1][f] = first.right[k];
    } else {
      let nextLeft;
      let nextRight;
      if (k + 1 < first.left.length) {
        nextLeft = first.left[k + 1];
        nextRight = first.right[k + 1];
      } else if (this.chunks.length > 1) {
        nextLeft = this.chunks[1].left[0];
        nextRight = this.chunks[1].right[0];
      } else {
        return false;
      }
      out[0][f] = first.left[k] * (1 - a) + nextLeft * a;
      out[1][f] = first.right[k] * (1 - a) + nextRight * a;
    }
    this.position += this.step;
    while (this.chunks.length > 0 && this.position >= this.chunks[0].left.length) {
      this.position -= this.chunks[0].left.length;
      this.played += this.chunks[0].left.length;
      this.chunks.shift();
    }
    return true;
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const out = [output[0], output[output.length > 1 ? 1 : 0]];
    const frames = out[0].length;
    let f = 0;
    while (!this.paused && f < frames && this.chunks.length > 0 && this.frameInto(out, f)) ++f;
    if (f < frames) {
      out[0].fill(0, f);
      out[1].fill(0, f);
      if (this.streaming && !this.paused) this.starved += frames - f;
    }
    if (this.streaming && !this.paused && this.captureLeft > 0) {
      const taken = Math.min(frames, this.captureLeft);
      this.captured.push(out[0].slice(0, taken));
      this.captureLeft -= taken;
    }
    this.sinceReport += frames;
    if (this.sinceReport >= kReportFrames) {
      this.sinceReport = 0;
      let output = null;
      if (this.captured.length > 0) {
        output = new Float32Array(this.captured.reduce((n, block) => n + block.length, 0));
        let at = 0;
        for (const block of this.captured) {
          output.set(block, at);
          at += block.length;
        }
        this.captured = [];
      }
      this.port.postMessage({
        run: this.run,
        played: this.played + Math.floor(this.position),
        starved: this.starved,
        output: output,
      });
    }
    return true;
  }
}

registerProcessor('vabrix-sound', VabrixSound);
