// The text writer's six pages and the info bar's credits line.
#include "asset_checks.h"
#include "asset_set.h"
#include "vabrix_version.h"

namespace assetgen {

// Six pages of four lines, using only characters that have entries in the stroke glyph table.
std::vector<std::vector<std::string>> textPageLines() {
  return {
      {"VABRIX", "A SMALL INTRO IN", "320 X 240 PIXELS", "WITH ITS OWN SONG"},
      {"EIGHT LAYERS, ADDED", "INTO ONE FRAME:", "RELIEF, SWEEP, TEXT,", "FLARES, SPRITE, GLOW"},
      {"HOW IT IS MADE:", "EVERY PICTURE IS", "DRAWN BY CODE, THE SONG", "MIXED IN SOFTWARE"},
      {"44100 FRAMES A SECOND,", "TABLES, SHIFTS AND ADDS", "- NO FLOATS WHILE", "THE SHOW RUNS"},
      {"THE KEYS:", "SPACE - THE INFO BAR", "ESC OR A CLICK - EXIT", "(AND THAT IS ALL)"},
      {"GREETINGS TO ALL", "CODERS, PIXEL ARTISTS", "AND TRACKER MUSICIANS",
       "KEEP ON MAKING DEMOS!"},
  };
}

// Each line's bytes are followed by 1, each page is closed by 2, and the whole ends with 0:
// {{"AB", "C"}} encodes as 'A' 'B' 1 'C' 1 2 0.
std::vector<uint8_t> encodeTextPages(const std::vector<std::vector<std::string>>& pages) {
  std::vector<uint8_t> out;
  for (const std::vector<std::string>& page : pages) {
    for (const std::string& line : page) {
      out.insert(out.end(), line.begin(), line.end());
      out.push_back(1);
    }
    out.push_back(2);
  }
  out.push_back(0);
  return out;
}

std::string makeScrollText() {
  const std::vector<std::string> parts = {
      "VABRIX V" VABRIX_VERSION,
      "AN INTRO WITH ITS OWN XM PLAYER AND SOFTWARE MIXER",
      "CODE - GRAPHICS - MUSIC - THE VABRIX TEAM",
      "THE SONG IS REPLAYED AT 44100 HZ BY THE INTRO ITSELF",
      "EVERY PICTURE HERE IS DRAWN BY A GENERATOR - RELIEF - SKYLINE - FLARES - TORUS - FONT",
      "PRESS SPACE TO HIDE THIS BAR - ESC OR A MOUSE CLICK TO LEAVE",
      "GREETINGS FLY OUT TO EVERY DEMO GROUP - EVERY TRACKER MUSICIAN - EVERY PIXEL ARTIST "
      "AND EVERYONE WHO STILL CODES FOR THE FUN OF IT",
      "THANKS FOR WATCHING",
      "SEE YOU AT THE NEXT PARTY...",
  };
  // Join the parts and spread the blanks that fill the line to its fixed length over the gaps.
  size_t used = 0;
  for (const std::string& p : parts) used += p.size();
  // body is the stretch between the fixed leading and trailing blank runs, so once the check
  // passes the result is exactly kScrollTextLength characters long.
  const size_t body = kScrollTextLength - kScrollLeadingBlanks - kScrollTrailingBlanks;
  const size_t gaps = parts.size() - 1;
  // Every gap between parts must get at least three blanks, or fail is called.
  if (used + gaps * 3 > body) fail("scroll_text.txt", "the credits do not fit into 506 characters");
  const size_t blanks = body - used;
  std::string text(kScrollLeadingBlanks, ' ');
  for (size_t i = 0; i < parts.size(); ++i) {
    text += parts[i];
    // The blanks are split evenly and the first blanks % gaps gaps take one extra: 50 blanks over
    // 8 gaps give 7 to the first two gaps and 6 to the other six.
    if (i < gaps) text += std::string(blanks / gaps + (i < blanks % gaps ? 1 : 0), ' ');
  }
  text += std::string(kScrollTrailingBlanks, ' ');
  return text;
}

}  // namespace assetgen
