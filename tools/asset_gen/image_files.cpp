/*
 * Builds whole image files in memory from plain pixel data: 16-bit TGA files, Windows icon files
 * of 32-bit images with AND masks, and PNG files. Small little- and big-endian writers feed all
 * three. The PNG path runs the Sub filter, then a single fixed-Huffman deflate block written
 * through BitWriter, an Adler-32 checksum and CRC-32 checked chunks. The compressor tries only
 * three back-reference distances, so its bytes depend on nothing but the pixels.
 */
#include "image_files.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// Little-endian: only the low 16 bits of v go out, low byte first, so 0x12345 writes 0x45, 0x23.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Big-endian, the byte order of PNG's lengths, fields and checksums.
void put32be(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Bitwise CRC-32 with no table; the inversions at both ends let a previous result be passed back
// in as crc to continue over more bytes.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The length counts the data only, but the CRC covers type and data together, which is why they
// are joined into body first; type must hold four characters.
void pngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32be(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32be(out, crc32(body.data(), body.size()));
}

// Writes bits into a deflate stream: values least significant bit first, Huffman codes most
// significant bit first.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // At most 7 bits stay pending between calls, so a count up to 25 fits the 32-bit accumulator;
  // value must fit in count bits or its high bits spill into later fields.
  void bits(uint32_t value, int count) {
    acc_ |= value << used_;
    used_ += count;
    while (used_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      used_ -= 8;
    }
  }
  // Deflate packs Huffman codes top bit first, so the code is reversed before going through
  // bits(): code 0x30 of length 8 goes in as 0x0C.
  void code(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    bits(reversed, length);
  }
  // Pads the last partial byte with zero bits; without it the final up to 7 bits of the block
  // would be lost.
  void flush() {
    if (used_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    used_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint32_t acc_ = 0;
  int used_ = 0;
};

// A literal or length symbol in the fixed Huffman code.
void fixedSymbol(BitWriter& w, int symbol) {
  // Fixed code ranges: 0-143 take 8 bits from 0x30, 144-255 take 9 bits from 0x190, 256-279 take 7
  // bits from 0, 280-287 take 8 bits from 0xC0; literal 65 is sent as 0x71.
  if (symbol < 144) {
    w.code(static_cast<uint32_t>(0x30 + symbol), 8);
  } else if (symbol < 256) {
    w.code(static_cast<uint32_t>(0x190 + symbol - 144), 9);
  } else if (symbol < 280) {
    w.code(static_cast<uint32_t>(symbol - 256), 7);
  } else {
    w.code(static_cast<uint32_t>(0xC0 + symbol - 280), 8);
  }
}

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// One deflate block with the fixed Huffman codes. Matches are looked for greedily at three
// distances only: the byte before, the pixel before and the row above. That suits filtered
// pictures, and the output depends on nothing but the input.
void deflateFixed(const std::vector<uint8_t>& data, size_t rowBytes, size_t pixelBytes,
                  std::vector<uint8_t>& out) {
  BitWriter w(out);
  // One final block holds the whole stream; fixed-code blocks carry no stored length.
  w.bits(1, 1);  // the last block
  w.bits(1, 2);  // fixed codes
  const size_t distances[3] = {1, pixelBytes, rowBytes};
  for (size_t pos = 0; pos < data.size();) {
    size_t bestLength = 0, bestDistance = 0;
    for (size_t d : distances) {
      // A zero distance (an empty pixelBytes or rowBytes), one reaching before the start, or one
      // beyond the 32768-byte window is skipped.
      if (d == 0 || d > pos || d > 32768) continue;
      size_t n = 0;
      while (n < 258 && pos + n < data.size() && data[pos + n] == data[pos + n - d]) ++n;
      // Strictly longer only, so a tie keeps the earlier distance in the order byte, pixel, row.
      if (n > bestLength) {
        bestLength = n;
        bestDistance = d;
      }
    }
    if (bestLength < 3) {
      fixedSymbol(w, data[pos]);
      ++pos;
      continue;
    }
    // Takes the largest base not above the length: length 20 stops at index 12 (base 19) and sends
    // symbol 269 with value 1 in 2 extra bits.
    int l = 28;
    while (kLengthBase[l] > static_cast<int>(bestLength)) --l;
    fixedSymbol(w, 257 + l);
    w.bits(static_cast<uint32_t>(bestLength) - static_cast<uint32_t>(kLengthBase[l]),
           kLengthExtra[l]);
    // Fixed-mode distance codes are plain 5-bit codes; distance 241 (an 80-pixel RGB row plus its
    // filter byte) takes code 15, base 193, with 48 in 6 extra bits.
    int d = 29;
    while (kDistanceBase[d] > static_cast<int>(bestDistance)) --d;
    w.code(static_cast<uint32_t>(d), 5);
    w.bits(static_cast<uint32_t>(bestDistance) - static_cast<uint32_t>(kDistanceBase[d]),
           kDistanceExtra[d]);
    pos += bestLength;
  }
  fixedSymbol(w, 256);  // end of block
  w.flush();
}

}  // namespace

uint16_t rgb555(const art::Rgb& c) {
  const int r = art::quantize(c.r * 31.0, 31);
  const int g = art::quantize(c.g * 31.0, 31);
  const int b = art::quantize(c.b * 31.0, 31);
  return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}

std::vector<uint8_t> encodeTga(const RgbImage& image) {
  // Twelve bytes: no ID field, no colour map, image type 2, zero map and origin fields; width and
  // height follow, then 16 bits per pixel and descriptor 1.
  std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  put16(out, static_cast<uint32_t>(image.width));
  put16(out, static_cast<uint32_t>(image.height));
  out.push_back(16);
  out.push_back(1);
  for (const art::Rgb& c : image.pixels) put16(out, rgb555(c));
  // Zero extension and developer offsets, then the 17-character signature with its zero byte: 26
  // bytes.
  put32(out, 0);
  put32(out, 0);
  const char signature[] = "TRUEVISION-XFILE.";
  out.insert(out.end(), signature, signature + sizeof signature);  // with its zero byte
  return out;
}

// A 6-byte header, one 16-byte directory entry per picture, then the bodies in the same order;
// each body is a 40-byte info header, BGRA pixels bottom row first, then the 1-bit mask.
std::vector<uint8_t> encodeIco(const std::vector<std::vector<uint8_t>>& rgbaImages) {
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, 1);  // icon
  put16(out, static_cast<uint32_t>(rgbaImages.size()));
  std::vector<std::vector<uint8_t>> bodies;
  for (const std::vector<uint8_t>& rgba : rgbaImages) {
    // The side comes from the byte count: 16384 bytes gives 4096 pixels, side 64.
    const int size = static_cast<int>(std::lround(std::sqrt(static_cast<double>(rgba.size() / 4))));
    std::vector<uint8_t> body;
    put32(body, 40);
    put32(body, static_cast<uint32_t>(size));
    put32(body, static_cast<uint32_t>(size * 2));  // colour picture and AND mask
    put16(body, 1);
    put16(body, 32);
    put32(body, 0);
    put32(body, 0);
    put32(body, 0);
    put32(body, 0);
    put32(body, 0);
    put32(body, 0);
    for (int y = size - 1; y >= 0; --y) {  // bottom row first
      for (int x = 0; x < size; ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
        body.push_back(p[2]);
        body.push_back(p[1]);
        body.push_back(p[0]);
        body.push_back(p[3]);
      }
    }
    // Mask rows are padded to 4 bytes: side 16 gives 4 bytes, side 48 gives 8; a set bit marks a
    // pixel of alpha 0, leftmost pixel in the top bit.
    const int maskStride = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
      std::vector<uint8_t> row(static_cast<size_t>(maskStride), 0);
      for (int x = 0; x < size; ++x) {
        if (rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] == 0) {
          row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
      body.insert(body.end(), row.begin(), row.end());
    }
    bodies.push_back(std::move(body));
  }
  // The first body follows the header and all entries: with two pictures it starts at byte 38.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(rgbaImages.size());
  for (size_t i = 0; i < rgbaImages.size(); ++i) {
    const int size =
        static_cast<int>(std::lround(std::sqrt(static_cast<double>(rgbaImages[i].size() / 4))));
    // The entry's width and height are single bytes, where 0 stands for 256.
    out.push_back(static_cast<uint8_t>(size >= 256 ? 0 : size));
    out.push_back(static_cast<uint8_t>(size >= 256 ? 0 : size));
    out.push_back(0);  // no palette
    out.push_back(0);
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, static_cast<uint32_t>(bodies[i].size()));
    put32(out, offset);
    offset += static_cast<uint32_t>(bodies[i].size());
  }
  for (const std::vector<uint8_t>& body : bodies) out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& pixels,
                               int channels) {
  // Every row with the Sub filter (each byte less the same byte of the pixel before it): flat
  // areas and horizontal runs become runs of zeros, which the deflate stream below shortens.
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(1);  // Sub
    const uint8_t* row = &pixels[static_cast<size_t>(y) * rowBytes];
    for (size_t i = 0; i < rowBytes; ++i) {
      // The first pixel subtracts zero; the cast to uint8_t wraps the difference modulo 256, as
      // the filter expects.
      const int left = i >= static_cast<size_t>(channels) ? row[i - channels] : 0;
      raw.push_back(static_cast<uint8_t>(row[i] - left));
    }
  }
  // The zlib header: deflate with a 32K window, and 0x7801 is a multiple of 31 as the header check
  // needs.
  std::vector<uint8_t> z = {0x78, 0x01};
  // The row distance is rowBytes + 1 because every filtered row carries its filter byte.
  deflateFixed(raw, rowBytes + 1, static_cast<size_t>(channels), z);
  // Adler-32 over the filtered bytes before compression, appended big-endian after the deflate
  // data.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  put32be(z, (b << 16) | a);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32be(header, static_cast<uint32_t>(width));
  put32be(header, static_cast<uint32_t>(height));
  // 8 bits per channel; colour type 2 (red, green, blue) or 6 (with alpha).
  header.insert(header.end(), {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
  // Chunks go in the order PNG requires: header, data, end.
  pngChunk(out, "IHDR", header);
  pngChunk(out, "IDAT", z);
  pngChunk(out, "IEND", {});
  return out;
}

}  // namespace assetgen
