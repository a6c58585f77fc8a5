// Preview pictures of the stored bytes, decoded the way the intro decodes them, to look at the
// artwork without running the intro: each asset on its own and a mock frame of the layers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "asset_checks.h"
#include "asset_set.h"

namespace assetgen {

namespace {

// Row-major RGB, 3 bytes per pixel. add sums with saturation at 255 and set overwrites; both
// ignore coordinates outside the canvas, so layers may overhang its edges.
struct Canvas {
  int width, height;
  std::vector<uint8_t> rgb;
  Canvas(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
  uint8_t* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  void add(int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = at(x, y);
    p[0] = static_cast<uint8_t>(std::min(255, p[0] + r));
    p[1] = static_cast<uint8_t>(std::min(255, p[1] + g));
    p[2] = static_cast<uint8_t>(std::min(255, p[2] + b));
  }
  void set(int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = at(x, y);
    p[0] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(b);
  }
  // Nearest-neighbour enlargement: each output pixel copies source pixel (x/k, y/k).
  Canvas scaled(int k) const {
    Canvas out(width * k, height * k);
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        std::memcpy(out.at(x, y), &rgb[(static_cast<size_t>(y / k) * width + x / k) * 3], 3);
      }
    }
    return out;
  }
};

// Returns a reference into assets, so the vector must outlive it; a missing name throws.
const std::vector<uint8_t>& find(const std::vector<AssetFile>& assets, const char* name) {
  for (const AssetFile& f : assets) {
    if (f.name == name) return f.bytes;
  }
  fail(name, "is missing from the asset set");
}

// A 16-bit TGA pixel as red, green, blue bytes 0..248.
void tgaPixel(const std::vector<uint8_t>& tga, int index, int rgb[3]) {
  // Reads the little-endian 16-bit pixel after the 18-byte header. Each 5-bit channel is
  // multiplied by 8, so 0x7FFF gives 248, 248, 248.
  const int w = tga[18 + index * 2] | (tga[19 + index * 2] << 8);
  rgb[0] = ((w >> 10) & 31) * 8;
  rgb[1] = ((w >> 5) & 31) * 8;
  rgb[2] = (w & 31) * 8;
}

// The relief frame lit by a light at (lx, ly), as the intro computes it (palette 0 of its
// sequence, that is the stored palette scaled by 4).
void drawRelief(Canvas& c, const std::vector<uint8_t>& runs, const std::vector<uint8_t>& palette,
                int frame, int lx, int ly) {
  // Rows 0..49 and 290..339 stay padding, so the smoothing and gradient reads one row above or
  // below never leave the vector.
  std::vector<int> h(320 * 340, 0);  // 50 zero rows above and below
  size_t pos = 0;
  // Every bitmap's runs must be walked because their lengths vary, but only the requested frame's
  // runs are painted at height 63.
  for (int k = 0; k < 16; ++k) {
    for (int x = 0; x < 320; ++x) {
      while (runs[pos] != 255) {
        if (k == frame) {
          for (int y = runs[pos]; y < runs[pos] + runs[pos + 1]; ++y) h[(y + 50) * 320 + x] = 63;
        }
        pos += 2;
      }
      ++pos;
    }
  }
  for (int pass = 0; pass < 3; ++pass) {
    // Three in-place passes of a four-neighbour average over the 240 real rows; each pass already
    // sees values it updated earlier in the same pass.
    for (int i = 50 * 320; i < 290 * 320; ++i)
      h[i] = (h[i - 1] + h[i + 1] + h[i - 320] + h[i + 320]) >> 2;
  }
  for (int y = 0; y < 240; ++y) {
    for (int x = std::max(0, lx - 160); x < std::min(320, lx + 160); ++x) {
      const int i = (y + 50) * 320 + x;
      // The vertical gradient times 320 moves whole rows and the horizontal gradient times 2 moves
      // columns, together forming one flat-index offset.
      int offset = (h[i - 320] - h[i + 320]) * 320 + (h[i - 1] - h[i + 1]) * 2;
      // The last three columns get no offset.
      if (x >= 317) offset = 0;
      const int p = y * 320 + x + offset;
      // Division truncates toward zero, so 1 is subtracted for negative non-multiples to floor.
      // Example: p = -5 gives row -1. Subtracting ly and adding 120 centres the light.
      const int my = p / 320 - ly + 120 - (p < 0 && p % 320 != 0 ? 1 : 0);
      // Positive remainder: p = -5 gives column 315.
      const int mx = ((p % 320) + 320) % 320 - lx + 160;
      int v = 0;
      if (my >= 0 && my < 240) {
        // A column outside 0..319 wraps into the neighbouring row, matching how a flat index runs
        // on.
        const int qx = mx < 0 ? mx + 320 : (mx >= 320 ? mx - 320 : mx);
        const int qy = mx < 0 ? my - 1 : (mx >= 320 ? my + 1 : my);
        if (qy >= 0 && qy < 240) {
          // Brightness is 20000 over the squared distance from (160, 120) plus 120, capped at 127.
          // At the centre, 20000/120 = 166 becomes 127; at distance 100 it is 20000/10120 = 1.
          const unsigned d =
              static_cast<unsigned>((160 - qx) * (160 - qx) + (120 - qy) * (120 - qy) + 120);
          v = static_cast<int>(std::min(127u, 20000u / d));
        }
      }
      // Palette components 0..63 times 4 give 0..252, and each pixel lands one column to the
      // right.
      c.set(x + 1, y, palette[v * 3] * 4, palette[v * 3 + 1] * 4, palette[v * 3 + 2] * 4);
    }
  }
}

void drawSweep(Canvas& c, const std::vector<uint8_t>& tga, int c0) {
  for (int r = 0; r < 194; ++r) {
    for (int x = 0; x < 320; ++x) {
      int rgb[3];
      tgaPixel(tga, r * 630 + c0 + x, rgb);
      // Adds a 320-column window of the 630-wide sweep, starting at column c0, at half brightness,
      // from row 23.
      c.add(x, 23 + r, rgb[0] >> 1, rgb[1] >> 1, rgb[2] >> 1);
    }
  }
}

void drawFlare(Canvas& c, const std::vector<uint8_t>& tga, int cx, int cy, int strength) {
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      int rgb[3];
      tgaPixel(tga, y * 64 + x, rgb);
      // strength/256 scales the flare, so 256 is full strength; the 64x64 picture is centred on
      // (cx, cy).
      c.add(cx - 32 + x, cy - 32 + y, rgb[0] * strength >> 8, rgb[1] * strength >> 8,
            rgb[2] * strength >> 8);
    }
  }
}

void drawText(Canvas& c, const std::vector<uint8_t>& font, const std::vector<uint8_t>& fontPalette,
              const std::vector<std::string>& lines, int top, int strengthShift) {
  for (size_t l = 0; l < lines.size(); ++l) {
    const int width = textLineWidth("preview", lines[l]);
    // Centres each line. Example: width 100 starts the pen at 110. Lines are 38 pixels apart and
    // glyphs are 34 high.
    int pen = (320 - width) >> 1;
    for (char ch : lines[l]) {
      if (ch == ' ') {
        pen += kSpaceAdvance;
        continue;
      }
      const int g = charsetIndex(ch);
      int start = 0;
      // Glyphs sit in the strip in charset order, so a glyph's first column is the sum of the
      // widths before it.
      for (int i = 0; i < g; ++i) start += kGlyphWidths[i];
      for (int y = 0; y < 34; ++y) {
        for (int x = 0; x < kGlyphWidths[g]; ++x) {
          // Uses the font palette's red component times 4 as a grey level, dimmed by
          // strengthShift.
          const int v = fontPalette[font[static_cast<size_t>(y) * 528 + start + x] * 3] * 4;
          c.add(pen + x, top + static_cast<int>(l) * 38 + y, v >> strengthShift, v >> strengthShift,
                v >> strengthShift);
        }
      }
      pen += kGlyphWidths[g];
    }
  }
}

void drawSprite(Canvas& c, const std::vector<uint8_t>& frames, const std::vector<uint8_t>& palette,
                int frame, int left, int top) {
  for (int y = 0; y < 61; ++y) {
    for (int x = 0; x < 100; ++x) {
      // Frames are 100x61 = 6100 bytes. Index 0 is skipped as transparent, and blue is doubled
      // while red and green are added as stored.
      const int i = frames[static_cast<size_t>(frame) * 6100 + y * 100 + x];
      if (i != 0)
        c.add(left + x, top + y, palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2] * 2);
    }
  }
}

void drawGlow(Canvas& c, const std::vector<uint8_t>& glow, int frame, int left, int top,
              int shift) {
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 80; ++x) {
      const uint8_t* g = &glow[(static_cast<size_t>(frame) * 1200 + y * 80 + x) * 3];
      // Glow frames are 80x15 RGB triples (1200 pixels); the first two bytes swap places when
      // added.
      c.add(left + x, top + y, g[1] >> shift, g[0] >> shift, g[2] >> shift);
    }
  }
}

}  // namespace

std::vector<std::string> writePreviews(const std::vector<AssetFile>& assets,
                                       const std::string& dir) {
  std::vector<std::string> written;
  // Encodes, writes and records the name, throwing AssetError if the write fails.
  auto save = [&](const std::string& name, const Canvas& c) {
    const std::vector<uint8_t> png = encodePng(c.width, c.height, c.rgb);
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) fail(name, "cannot be written into " + dir);
    written.push_back(name);
  };
  const auto& sweep = find(assets, "sweep.tga");
  const auto& runs = find(assets, "relief_runs.bin");
  const auto& reliefPalette = find(assets, "relief_palette.bin");
  const auto& font = find(assets, "font_picture.bin");
  const auto& fontPalette = find(assets, "font_palette.bin");
  const auto& sprite = find(assets, "sprite_frames.bin");
  const auto& spritePalette = find(assets, "sprite_palette.bin");
  const auto& glow = find(assets, "glow_frames.bin");
  // Pointers, because an array cannot hold references.
  const std::vector<uint8_t>* flares[3] = {&find(assets, "flare1.tga"), &find(assets, "flare2.tga"),
                                           &find(assets, "flare3.tga")};

  Canvas sweepFull(630, 194);
  for (int i = 0; i < 630 * 194; ++i) {
    int rgb[3];
    tgaPixel(sweep, i, rgb);
    sweepFull.set(i % 630, i / 630, rgb[0], rgb[1], rgb[2]);
  }
  save("sweep.png", sweepFull);

  Canvas flareSheet(64 * 3 + 8, 64);
  for (int k = 0; k < 3; ++k) drawFlare(flareSheet, *flares[k], 32 + k * 68, 32, 256);
  save("flares.png", flareSheet.scaled(3));

  Canvas fontStrip(528, 34);
  for (int i = 0; i < 528 * 34; ++i) {
    const int v = fontPalette[font[i] * 3] * 4;
    fontStrip.set(i % 528, i / 528, v, v, v);
  }
  save("font.png", fontStrip.scaled(2));

  const auto pages = textPageLines();
  Canvas pageSheet(320 * 2, 148 * 3);
  for (size_t p = 0; p < pages.size(); ++p) {
    Canvas page(320, 148);
    drawText(page, font, fontPalette, pages[p], 0, 0);
    for (int y = 0; y < 148; ++y) {
      for (int x = 0; x < 320; ++x) {
        const uint8_t* s = page.at(x, y);
        pageSheet.set(static_cast<int>(p % 2) * 320 + x, static_cast<int>(p / 2) * 148 + y, s[0],
                      s[1], s[2] | (x == 0 || y == 0 ? 60 : 0));
      }
    }
  }
  save("text_pages.png", pageSheet);

  Canvas spriteSheet(600, 366);
  for (int f = 0; f < 36; ++f)
    drawSprite(spriteSheet, sprite, spritePalette, f, (f % 6) * 100, (f / 6) * 61);
  save("sprite.png", spriteSheet.scaled(2));

  Canvas glowSheet(80, 11 * 16);
  for (int f = 0; f < 11; ++f) drawGlow(glowSheet, glow, f, 0, f * 16, 0);
  save("glow.png", glowSheet.scaled(4));

  Canvas bitmaps(640, 480);
  for (int k = 0; k < 4; ++k) {
    Canvas lit(320, 240);
    // Draws frames 0, 4, 8 and 12, lit from the centre, in a 2x2 grid.
    drawRelief(lit, runs, reliefPalette, k * 4, 160, 120);
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x)
        std::memcpy(bitmaps.at((k % 2) * 320 + x, (k / 2) * 240 + y), lit.at(x, y), 3);
    }
  }
  save("relief_lit.png", bitmaps);

  // Mock frames: the layers as the intro adds them, at three light positions.
  const int lights[3][3] = {{160, 120, 0}, {261, 162, 70}, {60, 90, 210}};
  for (int m = 0; m < 3; ++m) {
    Canvas frame(320, 240);
    const int lx = lights[m][0], ly = lights[m][1];
    drawRelief(frame, runs, reliefPalette, m * 5, lx, ly);
    // The third light entry picks the sweep window: 0 gives column 155, 70 gives 310, and anything
    // else gives 0.
    const int sweepColumn = lights[m][2] == 0 ? 155 : (lights[m][2] == 70 ? 310 : 0);
    drawSweep(frame, sweep, sweepColumn);
    drawText(frame, font, fontPalette, pages[static_cast<size_t>(m)], 46, 1);
    // Mirrored flares grow as the light leaves the centre. Example: (261, 162) gives
    // max(|522-320|, |324-240|) = 202.
    const int mirror = std::max(std::abs(2 * lx - 320), std::abs(2 * ly - 240));
    // These flares sit at the light's reflection through the screen centre.
    drawFlare(frame, *flares[1], 320 - lx, 240 - ly, std::min(255, mirror));
    drawFlare(frame, *flares[0], 320 - (lx / 2 + 80), 240 - (ly / 2 + 60), std::min(255, mirror));
    drawFlare(frame, *flares[2], lx - 20, ly - 10, 255);
    drawFlare(frame, *flares[2], lx - 40, ly - 18, 127);
    drawSprite(frame, sprite, spritePalette, m * 7, 220, 0);
    drawGlow(frame, glow, m * 4, 230, 15, 3);
    save("mock_frame_" + std::to_string(m) + ".png", frame.scaled(2));
  }

  Canvas icon(32, 32);
  const std::vector<uint8_t>& rgba = find(assets, "icon32.rgba");
  for (int i = 0; i < 32 * 32; ++i) {
    const int a = rgba[i * 4 + 3];
    // Blends over grey 40 by alpha: a = 255 keeps the colour and a = 0 gives 40.
    icon.set(i % 32, i / 32, rgba[i * 4] * a / 255 + (255 - a) * 40 / 255,
             rgba[i * 4 + 1] * a / 255 + (255 - a) * 40 / 255,
             rgba[i * 4 + 2] * a / 255 + (255 - a) * 40 / 255);
  }
  save("icon.png", icon.scaled(6));
  return written;
}

}  // namespace assetgen
