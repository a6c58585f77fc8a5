// vabrix-render: the intro's frames, its song or any XM file, rendered offline to files through
// the same code as the intro (on the memory platform).
#pragma once

#include <cstdint>
#include <string>

#include "shell/intro_song.h"  // kIntroAmplification, for the intro's own song

struct RenderOptions {
  // What to make.
  bool song = false;     // --song [FILE.xm]: audio to --wav
  bool frames = false;   // --frames N: PNG files to --png DIR
  bool video = false;    // --video OUT.mp4: frames and song through ffmpeg
  bool trace = false;    // --trace [FILE.xm]: the player's row trace on standard output
  std::string songFile;  // empty: the embedded song
  std::string wavFile;
  std::string pngDir;
  std::string videoFile;
  // Audio.
  uint32_t seconds = 0;     // 0 for --video: one pass of the song
  uint64_t frameTotal = 0;  // output frames, when not whole seconds (the video's sound)
  uint32_t rate = 44100;
  uint32_t amplification = kIntroAmplification;
  bool ampGiven = false;  // --amp given; else the intro's for its song, measured for a file
  bool stereo = false;
  bool quietLoad = false;  // no warnings and summary (the video's sound)
  // Frames.
  uint32_t frameCount = 0;
  uint32_t firstFrame = 0;  // --from K: frames before K are composed but not written
  uint32_t depth = 32;
  uint32_t modeWidth = 320;
  uint32_t modeHeight = 240;
  bool bar = false;    // --bar: the info bar slid in (as after one SPACE)
  uint32_t scale = 4;  // --video: nearest-neighbour upscale
  // Trace.
  uint32_t rows = 64;
  // No progress bar on standard error (it is shown only when that is a terminal).
  bool quiet = false;
};

// The longest song a WAV file can hold at a rate and channel count, in whole seconds (its data
// size field has 32 bits).
inline uint64_t wavSecondsLimit(uint32_t rate, uint32_t channels) {
  return (0xFFFFFFFFull - 36) / (uint64_t{rate} * channels * 2);
}

// Each returns the process exit code; messages name the file and the fault. A render stopped by
// a stop signal (render_stop.h) leaves nothing behind and returns 1; the caller turns that
// into the signal's exit code.
int renderSong(const RenderOptions& options);
int renderFrames(const RenderOptions& options);
int renderVideo(const RenderOptions& options);
int renderTrace(const RenderOptions& options);
