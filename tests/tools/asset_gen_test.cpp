// The asset generator: the committed assets are exactly what it makes, the artwork keeps the
// shapes the intro relies on, and the limit checks reject broken assets by name and fault.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "asset_checks.h"
#include "asset_set.h"

namespace {

using assetgen::AssetError;
using assetgen::AssetFile;
using Bytes = std::vector<uint8_t>;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector, which the
// size checks then report.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Twenty-three files. The first test compares this count with what generateAssets returns, and
// SetUpTestSuite loads each name from VABRIX_ASSET_DIR.
const char* const kAssetNames[] = {
    "sweep.tga",          "flare1.tga",        "flare2.tga",       "flare3.tga",
    "relief_palette.bin", "relief_runs.bin",   "font_palette.bin", "font_picture.bin",
    "sprite_palette.bin", "sprite_frames.bin", "glow_frames.bin",  "text_pages.bin",
    "scroll_text.txt",    "icon32.rgba",       "icon.ico",         "icon16.png",
    "icon22.png",         "icon24.png",        "icon32.png",       "icon48.png",
    "icon64.png",         "icon128.png",       "icon256.png"};

// The shape tests look at the committed files, which the first test ties to the generator.
class AssetGenTest : public ::testing::Test {
 protected:
  // Reads every committed file once for the whole suite, so the shape tests share a single read;
  // the vector lives on the heap until TearDownTestSuite.
  static void SetUpTestSuite() {
    assets_ = new std::vector<AssetFile>();
    for (const char* name : kAssetNames) {
      assets_->push_back({name, readFile(std::string(VABRIX_ASSET_DIR) + "/" + name)});
    }
  }
  static void TearDownTestSuite() {
    delete assets_;
    assets_ = nullptr;
  }
  // Finds a file by name with a linear search. An unknown name records a failure and returns one
  // shared empty vector, so the test keeps running.
  static const Bytes& asset(const std::string& name) {
    for (const AssetFile& f : *assets_) {
      if (f.name == name) return f.bytes;
    }
    ADD_FAILURE() << "no asset " << name;
    static const Bytes kEmpty;
    return kEmpty;
  }
  static std::vector<AssetFile>* assets_;
};

std::vector<AssetFile>* AssetGenTest::assets_ = nullptr;

// Sizes are asserted first, so a length change stops the test with the regenerate hint; after that
// the position of the first differing byte locates the change.
TEST(AssetGen, CommittedAssetsAreWhatTheGeneratorMakes) {
  const std::vector<AssetFile> generated = assetgen::generateAssets();
  ASSERT_EQ(generated.size(), std::size(kAssetNames));
  for (const AssetFile& f : generated) {
    const Bytes committed = readFile(std::string(VABRIX_ASSET_DIR) + "/" + f.name);
    ASSERT_EQ(committed.size(), f.bytes.size()) << f.name << " differs in size; regenerate with "
                                                << "asset-gen --out assets";
    size_t first = 0;
    while (first < committed.size() && committed[first] == f.bytes[first]) ++first;
    EXPECT_EQ(first, committed.size()) << f.name << " differs first at byte " << first;
  }
}

TEST_F(AssetGenTest, StoredSizesMatchTheFormats) {
  // A TGA here is an 18-byte header, 2 bytes per pixel and a 26-byte footer, so 18 + 630 * 194 * 2
  // + 26 = 244484, the size the sweep check expects.
  EXPECT_EQ(asset("sweep.tga").size(), 18u + 630 * 194 * 2 + 26);
  for (const char* flare : {"flare1.tga", "flare2.tga", "flare3.tga"}) {
    EXPECT_EQ(asset(flare).size(), 18u + 64 * 64 * 2 + 26) << flare;
  }
  EXPECT_EQ(asset("relief_palette.bin").size(), 768u);
  EXPECT_EQ(asset("font_palette.bin").size(), 48u);
  // 17952 = 528 * 34: the glyph strip is 528 columns wide and 34 rows high, as the glyph test
  // reads it.
  EXPECT_EQ(asset("font_picture.bin").size(), 17952u);
  EXPECT_EQ(asset("sprite_palette.bin").size(), 48u);
  // 36 frames of 6100 bytes each, 100 columns by 61 rows; the glow file below is 11 frames of 3600
  // bytes.
  EXPECT_EQ(asset("sprite_frames.bin").size(), 219600u);
  EXPECT_EQ(asset("glow_frames.bin").size(), 39600u);
  // 16 leading blanks + 506 characters + 8 trailing blanks = 530, as TextsKeepTheirShape and the
  // credits cases check.
  EXPECT_EQ(asset("scroll_text.txt").size(), 530u);
  EXPECT_EQ(asset("icon32.rgba").size(), 4096u);
}

TEST_F(AssetGenTest, ReliefRunsDecodeToTheDrawnBitmaps) {
  const std::vector<assetgen::ReliefBitmap> bitmaps = assetgen::makeReliefBitmaps();
  ASSERT_EQ(bitmaps.size(), 16u);
  const Bytes& runs = asset("relief_runs.bin");
  std::vector<uint8_t> decoded(16 * 320 * 240, 0);
  size_t pos = 0;
  for (int k = 0; k < 16; ++k) {
    for (int x = 0; x < 320; ++x) {
      // Each pair is (first row, row count) and inks those rows of column x. A 255 where a pair
      // would start ends the column, so (10, 3) inks rows 10 to 12.
      for (; runs[pos] != 255; pos += 2) {
        for (int y = runs[pos]; y < runs[pos] + runs[pos + 1]; ++y)
          decoded[(k * 240 + y) * 320 + x] = 1;
      }
      // Steps over the 255 that closes this column.
      ++pos;
    }
  }
  // The stream must end exactly after column 319 of bitmap 15, with no bytes left over.
  EXPECT_EQ(pos, runs.size());
  for (int k = 0; k < 16; ++k) {
    // Bitmap k starts k * 76800 = k * 320 * 240 bytes into the decoded buffer, in rows of 320.
    EXPECT_TRUE(std::equal(bitmaps[k].begin(), bitmaps[k].end(), decoded.begin() + k * 76800)) << k;
  }
  // The field moves: consecutive frames differ, frame 15 and frame 0 included.
  for (int k = 0; k < 16; ++k) EXPECT_NE(bitmaps[k], bitmaps[(k + 1) % 16]) << k;
}

// The relief lies behind the text, which is added at half strength (at most 126 per byte): its
// ramp rises to a full blue by entry 127 but keeps every entry's grey value (Rec. 709 weights)
// at most 48 of 255, so that the text always stands out.
TEST_F(AssetGenTest, PalettesStartBlackAndTheReliefRampsToADarkSaturatedBlue) {
  const Bytes& relief = asset("relief_palette.bin");
  // Entry 0 must be black in all three components.
  EXPECT_EQ(relief[0] + relief[1] + relief[2], 0);
  // Blue of entry 127 is 63, the highest value the palette checks allow.
  EXPECT_EQ(relief[127 * 3 + 2], 63);
  for (int i = 1; i < 128; ++i) {  // blue carries the ramp: it never falls, and it leads
    // relief[i * 3 - 1] is the blue of entry i - 1, so this asks that blue never falls from one
    // entry to the next.
    EXPECT_GE(relief[i * 3 + 2], relief[i * 3 - 1]) << i;
    EXPECT_GE(relief[i * 3 + 2], relief[i * 3]) << i;
    EXPECT_GE(relief[i * 3 + 2], relief[i * 3 + 1]) << i;
  }
  for (int i = 0; i < 256; ++i) {
    // Rec. 709 grey scaled by 10000. The stored components go up to 63, so the factor 4 below
    // brings them near the 0 to 255 scale: pure blue 63 gives 722 * 63 * 4 = 181944, under the
    // limit of 480000.
    const int greyTimes10000 =
        2126 * relief[i * 3] + 7152 * relief[i * 3 + 1] + 722 * relief[i * 3 + 2];
    EXPECT_LE(greyTimes10000 * 4, 48 * 10000) << "entry " << i << " is too bright behind the text";
  }
  const Bytes& font = asset("font_palette.bin");
  // The font's 16 entries are greys: red, green and blue are equal.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(font[i * 3], font[i * 3 + 1]) << i;
    EXPECT_EQ(font[i * 3], font[i * 3 + 2]) << i;
  }
  EXPECT_EQ(font[0], 0);
  // font[45] is the red of entry 15, so the last font entry is full white.
  EXPECT_EQ(font[45], 63);
}

TEST_F(AssetGenTest, EveryGlyphHasInkInsideItsOwnColumns) {
  const Bytes& font = asset("font_picture.bin");
  int start = 0;
  // Glyphs lie side by side in charset order, each kGlyphWidths[g] columns wide, starting at the
  // running column start.
  for (int g = 0; g < assetgen::kCharsetSize; ++g) {
    int ink = 0;
    for (int y = 0; y < 34; ++y) {
      for (int x = start; x < start + assetgen::kGlyphWidths[g]; ++x) ink += font[y * 528 + x] != 0;
    }
    // The blank must be empty inside its columns; every other glyph needs more than 8 inked
    // pixels.
    if (assetgen::kCharset[g] == ' ') {
      EXPECT_EQ(ink, 0);
    } else {
      EXPECT_GT(ink, 8) << assetgen::kCharset[g];
    }
    start += assetgen::kGlyphWidths[g];
  }
  // The widths add up to 518, leaving columns 518 to 527 of the 528-wide strip free; the checks
  // reject ink there.
  EXPECT_EQ(start, 518);
}

TEST_F(AssetGenTest, FlaresFadeToBlackBeforeTheirEdges) {
  for (const char* name : {"flare1.tga", "flare2.tga", "flare3.tga"}) {
    const Bytes& tga = asset(name);
    int centreArea = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        // Pixels begin after the 18-byte header, 2 bytes each, little-endian, row by row.
        const int word = tga[18 + (y * 64 + x) * 2] | (tga[19 + (y * 64 + x) * 2] << 8);
        // A 4-pixel frame around the 64 by 64 image must stay black, and more than 100 pixels
        // inside it must be lit.
        const bool border = x < 4 || y < 4 || x >= 60 || y >= 60;
        if (border) {
          EXPECT_EQ(word, 0) << name << " (" << x << ", " << y << ")";
        }
        if (!border && word != 0) ++centreArea;
      }
    }
    EXPECT_GT(centreArea, 100) << name;
  }
}

TEST_F(AssetGenTest, SpriteFramesHaveTransparentCornersAndChangeEveryFrame) {
  const Bytes& frames = asset("sprite_frames.bin");
  for (int f = 0; f < 36; ++f) {
    const uint8_t* frame = &frames[f * 6100];
    // Corners of the 100-column frame: top-left, top-right and bottom-left (row 60 starts at byte
    // 6000).
    EXPECT_EQ(frame[0], 0) << f;
    EXPECT_EQ(frame[99], 0) << f;
    EXPECT_EQ(frame[60 * 100], 0) << f;
    int opaque = 0;
    for (int i = 0; i < 6100; ++i) opaque += frame[i] != 0;
    EXPECT_GT(opaque, 300) << f;
    // Frame 35 is compared with frame 0, so the animation changes even where it wraps around.
    const uint8_t* next = &frames[((f + 1) % 36) * 6100];
    EXPECT_NE(std::memcmp(frame, next, 6100), 0) << f;
  }
}

// The desktop icons are the icon art at each size: the PNG files decode (zlib inflates their
// compressed stream, the Sub filter is undone) to exactly the pixels the art draws.
TEST_F(AssetGenTest, DesktopIconsDecodeToTheIconArt) {
  for (int size : assetgen::kDesktopIconSizes) {
    const std::string name = "icon" + std::to_string(size) + ".png";
    const Bytes& png = asset(name);
    // 33 bytes hold the 8-byte signature and the whole IHDR chunk (4 length, 4 type, 13 data, 4
    // CRC), and the width and height read next lie inside it.
    ASSERT_GT(png.size(), 33u) << name;
    auto be32 = [&](size_t at) {
      return (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
             (uint32_t{png[at + 2]} << 8) | png[at + 3];
    };
    // Width at byte 16 and height at byte 20: after the signature (8) come IHDR's length (4) and
    // type (4).
    EXPECT_EQ(be32(16), static_cast<uint32_t>(size)) << name;
    EXPECT_EQ(be32(20), static_cast<uint32_t>(size)) << name;
    Bytes compressed;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the next chunk
    // starts 12 + length bytes on.
    for (size_t at = 8; at + 12 <= png.size();) {
      const uint32_t length = be32(at);
      ASSERT_LE(at + 12 + length, png.size()) << name;
      const std::string type(png.begin() + static_cast<long>(at) + 4,
                             png.begin() + static_cast<long>(at) + 8);
      // The CRC covers the type and the data, length + 4 bytes starting at the type.
      const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[at + 4], length + 4));
      EXPECT_EQ(be32(at + 8 + length), crc) << name << " chunk " << type;
      if (type == "IDAT") compressed.insert(compressed.end(), &png[at + 8], &png[at + 8 + length]);
      at += 12 + length;
    }
    const size_t stride = static_cast<size_t>(size) * 4;
    // One byte more than expected, so a stream that inflates to more shows as a failed uncompress
    // or a wrong rawSize, never as a silent cut. For size 16: stride 64, so (64 + 1) * 16 = 1040
    // bytes.
    Bytes raw((stride + 1) * static_cast<size_t>(size) + 1);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, compressed.data(), compressed.size()), Z_OK) << name;
    ASSERT_EQ(rawSize, (stride + 1) * static_cast<size_t>(size)) << name;
    Bytes pixels;
    for (int y = 0; y < size; ++y) {
      const uint8_t* row = &raw[static_cast<size_t>(y) * (stride + 1)];
      // Each row starts with its filter byte, and only filter 1 (Sub) is expected.
      ASSERT_EQ(row[0], 1) << name << " row " << y << " filter";
      for (size_t i = 0; i < stride; ++i) {
        // Sub adds the byte one RGBA pixel (4 bytes) to the left in the same row, and 0 for the
        // first pixel; i >= 4 keeps the lookup inside the current row.
        const uint8_t left = i >= 4 ? pixels[pixels.size() - 4] : 0;
        pixels.push_back(static_cast<uint8_t>(row[1 + i] + left));
      }
    }
    EXPECT_EQ(pixels, assetgen::makeIconRgba(size)) << name;
    // A tile with rounded corners: the corner pixel clear, the centre opaque.
    EXPECT_EQ(pixels[3], 0) << name;
    // Alpha of the pixel at (size / 2, size / 2); for size 16 this is byte (8 * 16 + 8) * 4 + 3 =
    // 547.
    EXPECT_EQ(pixels[(static_cast<size_t>(size / 2) * size + size / 2) * 4 + 3], 255) << name;
  }
}

TEST_F(AssetGenTest, GlowBuildsUpFrameByFrame) {
  const Bytes& glow = asset("glow_frames.bin");
  // Starting at -1 lets frame 0 sum to 0 and still pass; after that each frame's total must be
  // strictly larger than the one before.
  long previous = -1;
  for (int f = 0; f < 11; ++f) {
    long sum = 0;
    for (int i = 0; i < 3600; ++i) sum += glow[f * 3600 + i];
    EXPECT_GT(sum, previous) << f;
    previous = sum;
  }
}

TEST_F(AssetGenTest, TextsKeepTheirShape) {
  const Bytes& pages = asset("text_pages.bin");
  int pageEnds = 0;
  // Byte 2 ends a page, so the text holds six pages, and the last byte is the closing 0.
  for (uint8_t b : pages) pageEnds += b == 2;
  EXPECT_EQ(pageEnds, 6);
  EXPECT_EQ(pages.back(), 0);
  const std::string scroll(asset("scroll_text.txt").begin(), asset("scroll_text.txt").end());
  // The credits start with exactly 16 blanks and end with exactly 8 (bytes 522 to 529 of 530).
  EXPECT_EQ(scroll.substr(0, 16), std::string(16, ' '));
  EXPECT_NE(scroll[16], ' ');
  EXPECT_EQ(scroll.substr(522), std::string(8, ' '));
  EXPECT_NE(scroll[521], ' ');
}

// A run stream of 16 empty bitmaps, with `column0` as the run list of bitmap 0's column 0.
Bytes runStream(const Bytes& column0, int extraAtEnd = 0, int dropAtEnd = 0) {
  // Bitmap 0's column 0 gets the given runs and its 255, and the remaining 16 * 320 - 1 columns
  // get a bare 255 each. dropAtEnd removes closing 255s and extraAtEnd appends bytes of 7. For
  // example, runStream({10, 0}) is 2 + 5120 = 5122 bytes.
  Bytes out = column0;
  out.push_back(255);
  out.insert(out.end(), 16 * 320 - 1, 255);
  out.resize(out.size() - dropAtEnd);
  out.insert(out.end(), extraAtEnd, 7);
  return out;
}

Bytes withByte(Bytes bytes, size_t pos, uint8_t value) {
  // Works on a copy, so a shared good image such as goodTga stays unchanged for the other cases.
  bytes[pos] = value;
  return bytes;
}

Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

Bytes pages(const std::string& s) {
  Bytes out;
  // '|' becomes 1 (line end), '#' becomes 2 (page end) and '$' becomes 0 (text end); every other
  // character is kept as its own byte.
  for (char c : s)
    out.push_back(c == '|' ? 1 : (c == '#' ? 2 : (c == '$' ? 0 : static_cast<uint8_t>(c))));
  return out;
}

Bytes scroll(int leading, const std::string& middle, int trailing) {
  std::string s = std::string(leading, ' ') + middle;
  s += std::string(trailing, ' ');
  return text(s);
}

struct BadAsset {
  const char* what;
  std::function<AssetFile()> make;
  const char* fault;  // a part of the expected message
};

TEST(AssetChecks, RejectBrokenAssetsNamingTheAssetAndTheFault) {
  const Bytes goodTga = assetgen::encodeTga(assetgen::RgbImage(64, 64));
  const std::string okMiddle = "A" + std::string(504, 'B') + "C";  // 506 characters
  const BadAsset cases[] = {
      {"palette byte above 63",
       [] {
         // Byte 301 = 100 * 3 + 1 is entry 100's second component, set one above the limit 63.
         return AssetFile{"relief_palette.bin", withByte(Bytes(768, 0), 301, 64)};
       },
       "entry 100 byte 1 is 64, above 63"},
      {"icon of another size than its name",
       [] {
         return AssetFile{"icon48.png", assetgen::encodePng(32, 32, Bytes(32 * 32 * 4, 0), 4)};
       },
       "is 32x32, expected 48x48"},
      {"icon without alpha",
       [] {
         return AssetFile{"icon16.png", assetgen::encodePng(16, 16, Bytes(16 * 16 * 3, 0))};
       },
       "not 8-bit red, green, blue and alpha"},
      {"icon of a size the packages do not install",
       [] {
         return AssetFile{"icon20.png", assetgen::encodePng(20, 20, Bytes(20 * 20 * 4, 0), 4)};
       },
       "not an icon size"},
      {"icon that is not a PNG file",
       [] {
         return AssetFile{"icon16.png", Bytes(64, 0)};
       },
       "is not a PNG file"},
      {"palette of the wrong size",
       [] {
         return AssetFile{"font_palette.bin", Bytes(47, 0)};
       },
       "holds 47 bytes, expected 48"},
      {"run of length 0",
       [] {
         return AssetFile{"relief_runs.bin", runStream({10, 0})};
       },
       "has length 0"},
      {"run past row 239",
       [] {
         // 230 + 11 = 241 reaches one row past the last row, 239.
         return AssetFile{"relief_runs.bin", runStream({230, 11})};
       },
       "ends past row 239"},
      {"run starting below the picture",
       [] {
         return AssetFile{"relief_runs.bin", runStream({240, 1})};
       },
       "starts below row 239"},
      {"overlapping runs",
       [] {
         // (10, 5) covers rows 10 to 14, so a run starting at 14 lands on row 14 again.
         return AssetFile{"relief_runs.bin", runStream({10, 5, 14, 2})};
       },
       "bitmap 0 column 0 run (14, 2) overlaps"},
      {"runs out of order",
       [] {
         // A run that starts above the previous one is reported as an overlap too.
         return AssetFile{"relief_runs.bin", runStream({50, 5, 10, 2})};
       },
       "overlaps"},
      {"stream ending early",
       [] {
         // Removing the very last 255 leaves column 319 of bitmap 15 unclosed.
         return AssetFile{"relief_runs.bin", runStream({}, 0, 1)};
       },
       "ends early, in bitmap 15 column 319"},
      {"bytes after bitmap 15",
       [] {
         return AssetFile{"relief_runs.bin", runStream({}, 3)};
       },
       "3 bytes follow the end of bitmap 15"},
      {"line wider than 320 pixels",
       [] {
         // 33 letters A measure 330 pixels, 10 more than the 32 letters the accept test allows.
         return AssetFile{"text_pages.bin", pages(std::string(33, 'A') + "|#$")};
       },
       "page 1 line 1 is 330 pixels wide"},
      {"five lines on a page",
       [] {
         return AssetFile{"text_pages.bin", pages("A|B|C|D|E|#$")};
       },
       "page 1 has more than 4 lines"},
      {"lower-case letter",
       [] {
         return AssetFile{"text_pages.bin", pages("AB|#Ab|#$")};
       },
       "page 2 line 1: byte 98 'b' is not in the text charset"},
      {"text without its end byte",
       [] {
         return AssetFile{"text_pages.bin", pages("AB|#")};
       },
       "not ended by byte 0"},
      {"bytes after the end byte",
       [] {
         return AssetFile{"text_pages.bin", pages("AB|#$A")};
       },
       "followed by more"},
      {"page end inside a line",
       [] {
         return AssetFile{"text_pages.bin", pages("AB|C#$")};
       },
       "page 1 line 2 is not ended by byte 1"},
      {"end byte inside a page",
       [] {
         return AssetFile{"text_pages.bin", pages("AB|$")};
       },
       "does not follow a page end"},
      {"credits one character short",
       [okMiddle] {
         // okMiddle.substr(1) has 505 characters, so 16 + 505 + 8 = 529, one short of 530.
         return AssetFile{"scroll_text.txt", scroll(16, okMiddle.substr(1), 8)};
       },
       "holds 529 bytes"},
      {"credits with 15 leading blanks",
       [okMiddle] {
         // Total size is kept at 15 + 507 + 8 = 530, so only the count of leading blanks is wrong.
         return AssetFile{"scroll_text.txt", scroll(15, okMiddle + "D", 8)};
       },
       "begins with 15 blanks, expected 16"},
      {"credits with 9 trailing blanks",
       [okMiddle] {
         return AssetFile{"scroll_text.txt", scroll(16, okMiddle.substr(1), 9)};
       },
       "ends with 9 blanks, expected 8"},
      {"credits with a lower-case letter",
       [okMiddle] {
         // File position 100 gets byte 120 ('x'), which the message reports as character 100.
         return AssetFile{"scroll_text.txt", withByte(scroll(16, okMiddle, 8), 100, 'x')};
       },
       "character 100 (byte 120 'x') is not in the info charset"},
      {"credits with a comma",
       [okMiddle] {
         return AssetFile{"scroll_text.txt", withByte(scroll(16, okMiddle, 8), 20, ',')};
       },
       "is not in the info charset"},
      {"TGA of 24 bits",
       [goodTga] {
         // In a TGA header, byte 16 is the bits per pixel.
         return AssetFile{"flare2.tga", withByte(goodTga, 16, 24)};
       },
       "header byte 16 is 24, expected 16"},
      {"TGA without its signature",
       [goodTga] {
         // The footer ends with the 18-byte signature, so the byte 5 from the end lies inside it.
         return AssetFile{"flare3.tga", withByte(goodTga, goodTga.size() - 5, 'X')};
       },
       "footer signature is missing"},
      {"sweep of the wrong size",
       [goodTga] {
         return AssetFile{"sweep.tga", goodTga};
       },
       "expected 244484"},
      {"ink after the last glyph",
       [] {
         // Row 3, column 520, which lies past column 518, where the glyphs end.
         return AssetFile{"font_picture.bin", withByte(Bytes(17952, 0), 528 * 3 + 520, 5)};
       },
       "column 520 lies after the last glyph"},
      {"font index above 15",
       [] {
         return AssetFile{"font_picture.bin", withByte(Bytes(17952, 0), 7, 16)};
       },
       "palette index 16, above 15"},
      {"sprite index above 15",
       [] {
         // Frame 1 starts at byte 6100, and 205 = 2 * 100 + 5 is pixel (5, 2).
         return AssetFile{"sprite_frames.bin", withByte(Bytes(219600, 0), 6100 + 205, 200)};
       },
       "frame 1 pixel (5, 2) has palette index 200"},
      {"unknown asset",
       [] {
         return AssetFile{"logo.bmp", Bytes(4, 0)};
       },
       "not an asset this generator makes"},
  };
  // Every case must throw AssetError. The message must start with the file name and ": ", and it
  // must contain the fault text.
  for (const BadAsset& c : cases) {
    const AssetFile file = c.make();
    try {
      assetgen::checkAsset(file);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const AssetError& e) {
      const std::string message = e.what();
      // rfind with position 0 only matches at the start, so this is a prefix test.
      EXPECT_EQ(message.rfind(file.name + ": ", 0), 0u) << c.what << ": " << message;
      EXPECT_NE(message.find(c.fault), std::string::npos) << c.what << ": " << message;
    }
  }
}

TEST(AssetChecks, AcceptTheLimitsThemselves) {
  // A full column, runs that touch, a 320-pixel line, four lines, a glyph in the last column.
  EXPECT_NO_THROW(assetgen::checkAsset({"relief_runs.bin", runStream({0, 240})}));
  // (0, 10) ends just where (10, 5) starts, and (239, 1) uses only the last row; both are allowed.
  EXPECT_NO_THROW(assetgen::checkAsset({"relief_runs.bin", runStream({0, 10, 10, 5, 239, 1})}));
  EXPECT_NO_THROW(
      assetgen::checkAsset({"text_pages.bin", pages(std::string(32, 'A') + "|B|C|D|#$")}));
  EXPECT_NO_THROW(assetgen::checkAsset({"relief_palette.bin", Bytes(768, 63)}));
  EXPECT_NO_THROW(
      assetgen::checkAsset({"font_picture.bin", withByte(Bytes(17952, 0), 528 * 33 + 517, 15)}));
  EXPECT_EQ(assetgen::textLineWidth("t", "AB CD"), 49);
}

}  // namespace
