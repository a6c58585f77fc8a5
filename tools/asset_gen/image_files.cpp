#include "image_files.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void put32be(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void pngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32be(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32be(out, crc32(body.data(), body.size()));
}

}  // namespace

uint16_t rgb555(const art::Rgb& c) {
  const int r = art::quantize(c.r * 31.0, 31);
  const int g = art::quantize(c.g * 31.0, 31);
  const int b = art::quantize(c.b * 31.0, 31);
  return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}

std::vector<uint8_t> encodeTga(const RgbImage& image) {
  std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  put16(out, static_cast<uint32_t>(image.width));
  put16(out, static_cast<uint32_t>(image.height));
  out.push_back(16);
  out.push_back(1);
  for (const art::Rgb& c : image.pixels) put16(out, rgb555(c));
  put32(out, 0);
  put32(out, 0);
  const char signature[] = "TRUEVISION-XFILE.";
  out.insert(out.end(), signature, signature + sizeof signature);  // with its zero byte
  return out;
}

std::vector<uint8_t> encodeIco(const std::vector<std::vector<uint8_t>>& rgbaImages) {
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, 1);  // icon
  put16(out, static_cast<uint32_t>(rgbaImages.size()));
  std::vector<std::vector<uint8_t>> bodies;
  for (const std::vector<uint8_t>& rgba : rgbaImages) {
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
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(rgbaImages.size());
  for (size_t i = 0; i < rgbaImages.size(); ++i) {
    const int size =
        static_cast<int>(std::lround(std::sqrt(static_cast<double>(rgbaImages[i].size() / 4))));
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

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    const uint8_t* row = &rgb[static_cast<size_t>(y) * width * 3];
    raw.insert(raw.end(), row, row + static_cast<size_t>(width) * 3);
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  for (size_t pos = 0; pos < raw.size() || pos == 0;) {
    const size_t n = std::min<size_t>(65535, raw.size() - pos);
    z.push_back(pos + n == raw.size() ? 1 : 0);
    put16(z, static_cast<uint32_t>(n));
    put16(z, static_cast<uint32_t>(~n & 0xFFFF));
    z.insert(z.end(), raw.begin() + static_cast<long>(pos),
             raw.begin() + static_cast<long>(pos + n));
    pos += n;
    if (n == 0) break;
  }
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
  header.insert(header.end(), {8, 2, 0, 0, 0});
  pngChunk(out, "IHDR", header);
  pngChunk(out, "IDAT", z);
  pngChunk(out, "IEND", {});
  return out;
}

}  // namespace assetgen
