// The text writer's six pages and the info bar's credits line.
#include "asset_checks.h"
#include "asset_set.h"

namespace assetgen {

std::vector<std::vector<std::string>> textPageLines() {
  // A title, a short message, greetings and a sign-off. The greeted groups are made up.
  return {
      {"VABRIX", "PRESENTS ITS", "FIRST LITTLE INTRO", "- NIGHT SIGNAL -"},
      {"HELLO, NIGHT OWLS!", "LEAN BACK, TURN", "THE VOLUME UP AND", "WATCH THE LIGHT"},
      {"EVERY PIXEL AND", "EVERY NOTE YOU SEE", "AND HEAR WAS MADE", "FOR THIS NIGHT"},
      {"GREETINGS FLY TO", "PIXEL BAKERY", "TEAPOT RIOT", "NULL POINTER CLUB"},
      {"VECTOR GOATS", "RASTER OWLS", "BYTE GARDENERS", "SQUARE WAVE SOCIETY"},
      {"THAT IS ALL FOR NOW.", "SEE YOU AT THE", "NEXT PARTY!", "- VABRIX SIGNING OFF -"},
  };
}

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
      "VABRIX PRESENTS NIGHT SIGNAL",
      "CODE - PIXELS - MUSIC: THE VABRIX CREW",
      "THE SONG IS PLAYED BY OUR OWN XM PLAYER AND MIXER AT 44100 HZ",
      "PRESS SPACE TO HIDE THIS BAR - ESC OR A MOUSE CLICK TO LEAVE",
      "GREETINGS TO PIXEL BAKERY - TEAPOT RIOT - NULL POINTER CLUB - VECTOR GOATS - "
      "RASTER OWLS - BYTE GARDENERS - SQUARE WAVE SOCIETY - COSMIC SPOON - MOONLIT MODEM",
      "AND TO EVERYONE STILL AWAKE",
      "THANKS FOR WATCHING",
      "SEE YOU AT THE NEXT PARTY...",
  };
  // Join the parts and spread the blanks that fill the line to its fixed length over the gaps.
  size_t used = 0;
  for (const std::string& p : parts) used += p.size();
  const size_t body = kScrollTextLength - kScrollLeadingBlanks - kScrollTrailingBlanks;
  const size_t gaps = parts.size() - 1;
  if (used + gaps * 3 > body) fail("scroll_text.txt", "the credits do not fit into 506 characters");
  const size_t blanks = body - used;
  std::string text(kScrollLeadingBlanks, ' ');
  for (size_t i = 0; i < parts.size(); ++i) {
    text += parts[i];
    if (i < gaps) text += std::string(blanks / gaps + (i < blanks % gaps ? 1 : 0), ' ');
  }
  text += std::string(kScrollTrailingBlanks, ' ');
  return text;
}

}  // namespace assetgen
