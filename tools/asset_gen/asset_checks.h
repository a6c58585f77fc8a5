// The limits that the stored asset formats demand, checked before anything is written. Every
// check throws AssetError with a message that names the asset and the fault.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace assetgen {

class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws AssetError("<asset>: <fault>").
[[noreturn]] void fail(std::string_view asset, const std::string& fault);

using Bytes = std::span<const uint8_t>;

// The text writer's characters and their widths in pixels; the space advances 12 pixels.
inline constexpr char kCharset[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890+-/%=!?.,()&'*# :";
inline constexpr int kCharsetSize = 53;
inline constexpr int kGlyphWidths[kCharsetSize] = {
    10, 10, 8,  9,  10, 9, 9,  10, 5, 7,  11, 8,  11, 9,  9,  9,  9,  10,
    7,  8,  9,  9,  12, 9, 9,  8,  7, 12, 11, 14, 11, 12, 11, 11, 11, 11,
    12, 10, 11, 19, 11, 5, 11, 6,  6, 10, 10, 14, 7,  11, 14, 10, 6};
inline constexpr int kSpaceAdvance = 12;
inline constexpr int kTextLineLimit = 320;
inline constexpr int kTextLinesPerPage = 4;
// The info bar's characters (the first is a blank) and the credits line's shape.
inline constexpr char kInfoCharset[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ@.:/-";
inline constexpr int kScrollTextLength = 530;
inline constexpr int kScrollLeadingBlanks = 16;
inline constexpr int kScrollTrailingBlanks = 8;

inline constexpr int kFontStripWidth = 528;
inline constexpr int kFontStripHeight = 34;
inline constexpr int kReliefWidth = 320;
inline constexpr int kReliefHeight = 240;
inline constexpr int kReliefFrames = 16;

// Position of c in kCharset, or -1.
int charsetIndex(char c);
// Width in pixels of one line of the text writer (spaces 12, glyphs by their widths); throws
// for a character outside the charset.
int textLineWidth(std::string_view asset, std::string_view line);

// A palette of `entries` entries of 3 bytes, each 0..63.
void checkPalette(std::string_view asset, Bytes bytes, int entries);
// A whole 16-bit uncompressed TGA file of the given size with the version 2 footer.
void checkTga(std::string_view asset, Bytes bytes, int width, int height);
// A PNG file whose header says width x height, 8-bit red, green, blue and alpha.
void checkPng(std::string_view asset, Bytes bytes, int width, int height);
// Column run lists of the 16 relief bitmaps.
void checkReliefRuns(std::string_view asset, Bytes bytes);
// `frames` pictures of width x height palette indices 0..15.
void checkIndexedFrames(std::string_view asset, Bytes bytes, int width, int height, int frames);
// The font strip: 528 x 34 indices 0..15, columns 518 to 527 empty.
void checkFontPicture(std::string_view asset, Bytes bytes);
// Exactly `size` bytes.
void checkSize(std::string_view asset, Bytes bytes, size_t size);
// The text writer's pages: charset bytes, spaces and line, page and text ends; at most four
// lines per page and 320 pixels per line.
void checkTextPages(std::string_view asset, Bytes bytes);
// The credits line: 530 characters of the info charset, exactly 16 leading and 8 trailing
// blanks.
void checkScrollText(std::string_view asset, Bytes bytes);

}  // namespace assetgen
