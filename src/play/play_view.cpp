// vabrix-play's keys and view.
#include "play/play_view.h"

#include <algorithm>
#include <cstdio>

// Reads the bytes once, left to right. An ESC with '[' or 'O' and at least one more byte after it
// is read as a three-byte sequence. Any other ESC is the ESC key and uses up only itself, so the
// bytes after it are decoded on their own. Example: ESC [ A, space, q gives kLouder, kPause,
// kQuit.
std::vector<PlayKey> decodeKeys(std::string_view bytes) {
  std::vector<PlayKey> keys;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1b') {
      if (i + 2 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
        const char final = bytes[i + 2];
        // i now sits on the third byte and the for loop's ++i steps past it. For an unknown
        // sequence the default case first moves i on to its final byte, so ESC [ 5 ~ leaves i on
        // '~'.
        i += 2;
        switch (final) {
          case 'A':
            keys.push_back(PlayKey::kLouder);
            break;
          case 'B':
            keys.push_back(PlayKey::kQuieter);
            break;
          case 'C':
            keys.push_back(PlayKey::kNextOrder);
            break;
          case 'D':
            keys.push_back(PlayKey::kPreviousOrder);
            break;
          default:
            // Another key's sequence (ESC [ digits ~ and the like): skipped to its end.
            while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~')) ++i;
            break;
        }
        continue;
      }
      keys.push_back(PlayKey::kQuit);
      continue;
    }
    switch (c) {
      case ' ':
        keys.push_back(PlayKey::kPause);
        break;
      case 'q':
      case 'Q':
        keys.push_back(PlayKey::kQuit);
        break;
      case 'n':
      case 'N':
        keys.push_back(PlayKey::kNextFile);
        break;
      case 'p':
      case 'P':
        keys.push_back(PlayKey::kPreviousFile);
        break;
      case 'l':
      case 'L':
        keys.push_back(PlayKey::kLoop);
        break;
      // Every other byte is dropped, including a '[' or 'O' left after an ESC at the very end.
      default:
        break;
    }
  }
  return keys;
}

// Counts whole seconds, rounded down; a rate of 0 shows 0:00. Below an hour the minutes are not
// padded: 125 s gives 2:05 and 3725 s gives 1:02:05.
std::string formatTime(uint64_t frames, uint32_t rate) {
  const uint64_t seconds = rate != 0 ? frames / rate : 0;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02u:%02u",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
  }
  return text;
}

// Works byte by byte, so each byte of a multi-byte UTF-8 character becomes its own '?', and one
// output byte is one terminal column.
std::string printableText(std::string_view text) {
  std::string out;
  for (const char c : text) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  return out;
}

namespace {

// Output longer than 511 characters is cut by snprintf.
std::string format(const char* pattern, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

std::string lengthText(const SongSurvey& survey, uint32_t rate) {
  return formatTime(survey.passFrames, rate) + (survey.passEnded ? "" : "+");
}

}  // namespace

// The sizes are raised to at least 20 x 8. Seven lines of text come first, then the level bars,
// then empty lines, with the key help on the last row.
std::string formatView(const ViewData& view, int columns, int rows) {
  columns = std::max(columns, 20);
  rows = std::max(rows, 8);
  const SongSurvey* survey = view.survey;
  const TickSnapshot& tick = view.tick;
  std::vector<std::string> lines;
  lines.push_back(format("vabrix-play  file %u of %u: ", view.fileNumber, view.fileCount) +
                  printableText(view.file));
  if (survey != nullptr) {
    lines.push_back("Title: \"" + printableText(survey->title) + "\"  " +
                    format("%u channel%s, %u Hz %s", survey->channelCount,
                           survey->channelCount == 1 ? "" : "s", view.rate,
                           view.stereo ? "stereo" : "mono"));
  } else {
    lines.push_back("");
  }
  if (survey != nullptr && view.haveTick) {
    lines.push_back(format("Order %03u/%03u  Pattern %03u  Row %03u/%03u", tick.order,
                           survey->songLength, survey->patternAtOrder[tick.order], tick.row,
                           tick.rows));
    lines.push_back(
        "Time " + formatTime(tick.songFrame, view.rate) + " / " + lengthText(*survey, view.rate) +
        format("  Speed %u  Tempo %u", tick.speed, tempoOf(view.rate, tick.samplesPerTick)));
  } else {
    lines.push_back("Order ---/---  Pattern ---  Row ---/---");
    lines.push_back(survey != nullptr ? "Time 0:00 / " + lengthText(*survey, view.rate)
                                      : "Time -:--");
  }
  std::string state = view.status;
  if (state.empty()) {
    state = view.paused ? "Paused" : (view.haveTick && tick.ended ? "Ended" : "Playing");
  }
  std::string volume =
      view.haveTick ? format("Volume %u", tick.amplification) : std::string("Volume -");
  if (view.measuredAmplification != 0) {
    volume += format(" (loudness rule %u)", view.measuredAmplification);
  }
  lines.push_back(state + "  " + volume + "  Loop " + (view.loop ? "on" : "off"));
  lines.push_back(printableText(view.message));
  lines.push_back("");

  // Level bars: one per channel, in as many columns as the rows left need.
  const int footer = 1;
  // These are the rows left for bars: with 24 rows, 24 - 7 - 1 gives 16.
  const int barRows = std::max(1, rows - static_cast<int>(lines.size()) - footer);
  const uint32_t channels = survey != nullptr ? survey->channelCount : 0;
  if (channels > 0) {
    // The column count comes from the rows left, and then the rows per column are evened out.
    // Example: 20 channels in 16 rows give 2 columns of 10, and at 80 columns each cell is 40 wide
    // with a 35-character bar.
    const int barColumns = static_cast<int>((channels + barRows - 1) / barRows);
    const int perColumn = static_cast<int>((channels + barColumns - 1) / barColumns);
    const int cellWidth = columns / barColumns;
    // Three characters go to the number and its space, and two are left as a gap. A cell narrower
    // than 6 still gets a one-character bar, and the resize below cuts it to the cell's width.
    const int barWidth = std::max(1, cellWidth - 5);
    for (int r = 0; r < perColumn; ++r) {
      std::string line;
      for (int c = 0; c < barColumns; ++c) {
        // Channels run down each column, then on to the next.
        const uint32_t channel = static_cast<uint32_t>(c * perColumn + r);
        if (channel >= channels) break;
        // A level from 0 to 64 is scaled onto the bar: level 32 on a 35-wide bar fills 17. A
        // paused view, or one without a tick, shows empty bars.
        const uint32_t level = view.haveTick && !view.paused ? tick.levels[channel] : 0;
        const int filled = static_cast<int>(level * static_cast<uint32_t>(barWidth) / 64);
        std::string cell = format("%2u ", channel + 1) + std::string(filled, '#') +
                           std::string(barWidth - filled, '.');
        cell.resize(static_cast<size_t>(cellWidth), ' ');
        line += cell;
      }
      lines.push_back(line);
    }
  }
  while (static_cast<int>(lines.size()) < rows - footer) lines.push_back("");
  // The padding and this cut keep the footer on the last row, and bar lines that do not fit are
  // dropped.
  lines.resize(static_cast<size_t>(rows - footer));
  lines.push_back("space pause  left/right order  up/down volume  n/p file  l loop  q quit");

  // ESC [H homes the cursor, and ESC [K after each line clears what the last frame left to its
  // right. No line break follows the last line, so the screen does not scroll.
  std::string frame = "\x1b[H";
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    // The last column stays empty, so that no terminal wraps or scrolls.
    if (static_cast<int>(line.size()) > columns - 1) line.resize(static_cast<size_t>(columns - 1));
    frame += line;
    frame += "\x1b[K";
    if (i + 1 < lines.size()) frame += "\r\n";
  }
  return frame;
}

// view.survey is read without a null check.
std::string songLine(const ViewData& view, uint32_t amplification) {
  const SongSurvey& survey = *view.survey;
  return printableText(view.file) + ": \"" + printableText(survey.title) + "\", " +
         lengthText(survey, view.rate) +
         format(", %u channel%s, %u Hz %s, amplification %u%s\n", survey.channelCount,
                survey.channelCount == 1 ? "" : "s", view.rate, view.stereo ? "stereo" : "mono",
                amplification, view.measuredAmplification != 0 ? " (loudness rule)" : "");
}
