// vabrix-play's keys and terminal view, as plain functions of their inputs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "play/play_core.h"

enum class PlayKey : uint8_t {
  kPause,          // space
  kPreviousOrder,  // left arrow
  kNextOrder,      // right arrow
  kLouder,         // up arrow
  kQuieter,        // down arrow
  kNextFile,       // n
  kPreviousFile,   // p
  kLoop,           // l
  kQuit,           // q, ESC
};

// The keys in bytes read from the terminal: arrows as ESC [ X or ESC O X; an ESC not starting
// one of those is the ESC key; other bytes are ignored.
std::vector<PlayKey> decodeKeys(std::string_view bytes);

// Everything the view shows.
struct ViewData {
  std::string file;
  uint32_t fileNumber = 1;  // 1-based
  uint32_t fileCount = 1;
  const SongSurvey* survey = nullptr;
  TickSnapshot tick;  // what is heard now
  bool haveTick = false;
  uint32_t rate = 0;
  bool stereo = false;
  uint32_t measuredAmplification = 0;  // 0: --amp was given
  bool paused = false;
  bool loop = false;
  std::string status;   // replaces the play state when set (the loudness measurement)
  std::string message;  // the latest warning or refusal
};

// m:ss (h:mm:ss from an hour) of frames at the rate.
std::string formatTime(uint64_t frames, uint32_t rate);

// The title as the terminal may show it: printable ASCII, anything else as '?'.
std::string printableText(std::string_view text);

// One frame of the view for a terminal of columns x rows: the cursor home, each line written
// over the last frame's and cleared to its end, the rest of the screen cleared; no line longer
// than the terminal is wide, none below its last row.
std::string formatView(const ViewData& view, int columns, int rows);

// The line printed for a song when standard output is not a terminal.
std::string songLine(const ViewData& view, uint32_t amplification);
