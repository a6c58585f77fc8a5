/*
 * Validates each stored format against its limits, one function per format. Every fault goes
 * through fail, which throws AssetError, so each check stops at the first fault it meets and
 * reports it with the asset name. Text widths come from a glyph's position in kCharset indexing
 * kGlyphWidths, and both the line-width check and the page check share this. The TGA check builds
 * the expected header from width and height and compares byte by byte. The relief and text-page
 * checks walk their byte streams with a cursor and small state machines.
 */
#include "asset_checks.h"

#include <algorithm>
#include <cstring>

namespace assetgen {

namespace {

// Adds the quoted character for printable ASCII 32..126. Example: 65 gives "byte 65 'A'".
std::string describeByte(uint8_t b) {
  std::string text = "byte " + std::to_string(b);
  if (b >= 32 && b < 127) text += std::string(" '") + static_cast<char>(b) + "'";
  return text;
}

}  // namespace

void fail(std::string_view asset, const std::string& fault) {
  throw AssetError(std::string(asset) + ": " + fault);
}

int charsetIndex(char c) {
  const char* p = std::strchr(kCharset, c);
  // strchr also finds the terminating NUL when c is '\0', so that case is excluded explicitly;
  // otherwise the index is the pointer difference.
  return (c != '\0' && p != nullptr) ? static_cast<int>(p - kCharset) : -1;
}

int textLineWidth(std::string_view asset, std::string_view line) {
  int width = 0;
  for (char c : line) {
    // Spaces advance kSpaceAdvance without a table lookup.
    if (c == ' ') {
      width += kSpaceAdvance;
      continue;
    }
    const int i = charsetIndex(c);
    if (i < 0) {
      fail(asset, describeByte(static_cast<uint8_t>(c)) + " is not in the text charset (line \"" +
                      std::string(line) + "\")");
    }
    // Example: "AB" is 10 + 10 = 20 pixels.
    width += kGlyphWidths[i];
  }
  return width;
}

void checkSize(std::string_view asset, Bytes bytes, size_t size) {
  if (bytes.size() != size) {
    fail(asset,
         "holds " + std::to_string(bytes.size()) + " bytes, expected " + std::to_string(size));
  }
}

void checkPalette(std::string_view asset, Bytes bytes, int entries) {
  checkSize(asset, bytes, static_cast<size_t>(entries) * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Each component must fit 6 bits. The fault reports entry i/3 and component i%3.
    if (bytes[i] > 63) {
      fail(asset, "entry " + std::to_string(i / 3) + " byte " + std::to_string(i % 3) + " is " +
                      std::to_string(bytes[i]) + ", above 63");
    }
  }
}

void checkPng(std::string_view asset, Bytes bytes, int width, int height) {
  static const uint8_t kSignature[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                         0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  // 33 bytes cover the 8-byte signature, IHDR's length and type, its 13 data bytes and its CRC.
  // The size test comes first so std::equal cannot read past the end, and matching all 16 bytes
  // requires IHDR to be the first chunk.
  if (bytes.size() < 33 || !std::equal(kSignature, kSignature + 16, bytes.begin())) {
    fail(asset, "is not a PNG file");
  }
  // Reads a big-endian 32-bit value. Width is at 16 and height at 20, while byte 24 is the bit
  // depth and byte 25 the colour type (6 is RGBA).
  auto be32 = [&](size_t at) {
    return static_cast<int>((uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                            (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3]);
  };
  if (be32(16) != width || be32(20) != height) {
    fail(asset, "is " + std::to_string(be32(16)) + "x" + std::to_string(be32(20)) + ", expected " +
                    std::to_string(width) + "x" + std::to_string(height));
  }
  if (bytes[24] != 8 || bytes[25] != 6) fail(asset, "is not 8-bit red, green, blue and alpha");
}

void checkTga(std::string_view asset, Bytes bytes, int width, int height) {
  const size_t pixels = static_cast<size_t>(width) * height;
  // 18 header bytes, 2 per pixel and a 26-byte footer. Example: 64x64 needs 18 + 8192 + 26 = 8236
  // bytes.
  checkSize(asset, bytes, 18 + pixels * 2 + 26);
  // Expects image type 2, zero colour map and origin fields, little-endian width and height at
  // 12..15, 16 bits per pixel and descriptor byte 1. Example: width 630 stores 118, 2.
  const uint8_t header[18] = {0,
                              0,
                              2,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              static_cast<uint8_t>(width & 255),
                              static_cast<uint8_t>(width >> 8),
                              static_cast<uint8_t>(height & 255),
                              static_cast<uint8_t>(height >> 8),
                              16,
                              1};
  for (int i = 0; i < 18; ++i) {
    if (bytes[i] != header[i]) {
      fail(asset, "header byte " + std::to_string(i) + " is " + std::to_string(bytes[i]) +
                      ", expected " + std::to_string(header[i]));
    }
  }
  // The footer is two 4-byte zero offsets, then the signature. The 18-byte compare includes the
  // literal's trailing NUL, so 8 + 18 = 26 matches the size check.
  const uint8_t* footer = bytes.data() + 18 + pixels * 2;
  static const char kSignature[] = "TRUEVISION-XFILE.";
  for (int i = 0; i < 8; ++i) {
    if (footer[i] != 0) fail(asset, "footer offsets are not zero");
  }
  if (std::memcmp(footer + 8, kSignature, 18) != 0) fail(asset, "footer signature is missing");
}

void checkReliefRuns(std::string_view asset, Bytes bytes) {
  size_t pos = 0;
  for (int bitmap = 0; bitmap < kReliefFrames; ++bitmap) {
    for (int column = 0; column < kReliefWidth; ++column) {
      const std::string where =
          "bitmap " + std::to_string(bitmap) + " column " + std::to_string(column);
      // Each column holds (first row, count) pairs ended by 255, sorted and not overlapping.
      // nextFree allows touching runs: (10,5),(15,3) passes, but (10,5),(14,2) fails.
      int nextFree = 0;
      for (;;) {
        if (pos >= bytes.size()) fail(asset, "the run stream ends early, in " + where);
        const int first = bytes[pos];
        if (first == 255) {
          ++pos;
          break;
        }
        // A run needs both its bytes; a lone first byte at the end is a truncated stream.
        if (pos + 1 >= bytes.size()) fail(asset, "the run stream ends early, in " + where);
        const int count = bytes[pos + 1];
        pos += 2;
        const std::string run =
            where + " run (" + std::to_string(first) + ", " + std::to_string(count) + ")";
        if (first >= kReliefHeight) fail(asset, run + " starts below row 239");
        if (count == 0) fail(asset, run + " has length 0");
        // Example: first 230 with count 10 reaches row 239 and passes, while count 11 fails.
        if (first + count > kReliefHeight) fail(asset, run + " ends past row 239");
        if (first < nextFree) fail(asset, run + " overlaps or precedes the run before it");
        nextFree = first + count;
      }
    }
  }
  // After 16 bitmaps of 320 columns, the cursor must sit exactly at the end.
  if (pos != bytes.size()) {
    fail(asset, std::to_string(bytes.size() - pos) + " bytes follow the end of bitmap 15");
  }
}

void checkIndexedFrames(std::string_view asset, Bytes bytes, int width, int height, int frames) {
  checkSize(asset, bytes, static_cast<size_t>(width) * height * frames);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] > 15) {
      // Splits the flat index into frame, then x and y within that frame, for the message.
      const size_t frameSize = static_cast<size_t>(width) * height;
      const size_t inFrame = i % frameSize;
      fail(asset, "frame " + std::to_string(i / frameSize) + " pixel (" +
                      std::to_string(inFrame % width) + ", " + std::to_string(inFrame / width) +
                      ") has palette index " + std::to_string(bytes[i]) + ", above 15");
    }
  }
}

void checkFontPicture(std::string_view asset, Bytes bytes) {
  checkIndexedFrames(asset, bytes, kFontStripWidth, kFontStripHeight, 1);
  int used = 0;
  // The glyph widths sum to the first column past the strip's last glyph; every row must be 0 from
  // there to column 527.
  for (int w : kGlyphWidths) used += w;
  for (int y = 0; y < kFontStripHeight; ++y) {
    for (int x = used; x < kFontStripWidth; ++x) {
      if (bytes[static_cast<size_t>(y) * kFontStripWidth + x] != 0) {
        fail(asset, "column " + std::to_string(x) + " lies after the last glyph but is not empty");
      }
    }
  }
}

// Byte 1 ends a line, byte 2 ends a page and byte 0 ends the text; any other byte is a character.
// Example: 'H','I',1,2,0 is one valid page.
void checkTextPages(std::string_view asset, Bytes bytes) {
  std::string line;
  int lineNumber = 0;  // lines ended on the current page
  int page = 0;
  bool lineEnded = true;  // the last byte ended a line (or nothing has started yet)
  for (size_t pos = 0; pos < bytes.size(); ++pos) {
    const uint8_t b = bytes[pos];
    const std::string where =
        "page " + std::to_string(page + 1) + " line " + std::to_string(lineNumber + 1);
    if (b == 0) {
      if (pos + 1 != bytes.size()) fail(asset, "the end byte 0 is followed by more bytes");
      // Byte 0 must come straight after byte 2: the line is ended, the page count was just
      // advanced with its line count reset, and at least one page exists.
      if (!(lineEnded && lineNumber == 0 && page > 0)) {
        fail(asset, "the end byte 0 does not follow a page end");
      }
      return;
    }
    if (b == 1) {
      // The width is only measured at the line end; characters were checked one by one as they
      // came.
      const int width = textLineWidth(asset, line);
      if (width > kTextLineLimit) {
        fail(asset,
             where + " is " + std::to_string(width) + " pixels wide, above 320 (\"" + line + "\")");
      }
      // Increments before comparing, so the fifth line on a page fails.
      if (++lineNumber > kTextLinesPerPage)
        fail(asset, "page " + std::to_string(page + 1) + " has more than 4 lines");
      line.clear();
      lineEnded = true;
      continue;
    }
    if (b == 2) {
      // Catches characters followed directly by byte 2 without a closing byte 1.
      if (!lineEnded) fail(asset, where + " is not ended by byte 1 before the page end");
      if (lineNumber == 0) fail(asset, "page " + std::to_string(page + 1) + " has no lines");
      ++page;
      lineNumber = 0;
      continue;
    }
    if (b != ' ' && charsetIndex(static_cast<char>(b)) < 0) {
      fail(asset, where + ": " + describeByte(b) + " is not in the text charset");
    }
    line += static_cast<char>(b);
    lineEnded = false;
  }
  // Reached only when the bytes run out without a 0.
  fail(asset, "the text is not ended by byte 0");
}

void checkScrollText(std::string_view asset, Bytes bytes) {
  checkSize(asset, bytes, kScrollTextLength);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A 0 byte is rejected first because strchr would match the charset's terminator.
    if (bytes[i] == 0 || std::strchr(kInfoCharset, bytes[i]) == nullptr) {
      fail(asset, "character " + std::to_string(i) + " (" + describeByte(bytes[i]) +
                      ") is not in the info charset");
    }
  }
  int leading = 0;
  while (leading < kScrollTextLength && bytes[leading] == ' ') ++leading;
  int trailing = 0;
  while (trailing < kScrollTextLength && bytes[kScrollTextLength - 1 - trailing] == ' ') ++trailing;
  // An all-blank line counts 530 at both ends, so it fails these tests.
  if (leading != kScrollLeadingBlanks) {
    fail(asset, "begins with " + std::to_string(leading) + " blanks, expected 16");
  }
  if (trailing != kScrollTrailingBlanks) {
    fail(asset, "ends with " + std::to_string(trailing) + " blanks, expected 8");
  }
}

}  // namespace assetgen
