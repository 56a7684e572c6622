// Helpers for image file tests: ImageMagick's convert, run at test time to
// write bitmaps and to read back the colours of what it wrote, and small
// byte builders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/image_files.h"
#include "graphics/palette.h"
#include "values/byte_order.h"

namespace arbor::test {

inline bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

// Runs `convert ARGS`; paths in ARGS come from a TempDir (no spaces).
inline bool Convert(const std::string& args) {
  return std::system(("convert " + args + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An RGB picture, top row first (as ImageMagick's raw files are).
struct Rgb {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes;  // red, green, blue
};

inline std::vector<std::uint8_t> Ppm(const Rgb& rgb) {
  const std::string head = "P6\n" + std::to_string(rgb.width) + " " + std::to_string(rgb.height) + "\n255\n";
  std::vector<std::uint8_t> out(head.begin(), head.end());
  out.insert(out.end(), rgb.bytes.begin(), rgb.bytes.end());
  return out;
}

// The colours ImageMagick reads from a file, top row first.
inline Rgb ConvertToRgb(const std::string& path, int width, int height) {
  Rgb rgb{width, height, {}};
  const std::string raw = path + ".rgb";
  if (Convert(path + " -depth 8 rgb:" + raw)) rgb.bytes = ReadFile(raw);
  return rgb;
}

// Bottom row first, as 5-byte pixels.
inline std::vector<std::uint8_t> TrueColourPixels(const Rgb& rgb) {
  std::vector<std::uint8_t> pixels;
  for (int y = rgb.height - 1; y >= 0; --y) {
    for (int x = 0; x < rgb.width; ++x) {
      const std::uint8_t* p = &rgb.bytes[(static_cast<std::size_t>(y) * rgb.width + x) * 3];
      pixels.insert(pixels.end(), {p[2], p[1], p[0], 0, 0});
    }
  }
  return pixels;
}

// What a true-colour file of these colours must give: dithered, bottom up.
inline std::vector<PaletteIndex> Dithered(const Rgb& rgb) {
  std::vector<PaletteIndex> out(static_cast<std::size_t>(rgb.width) * rgb.height);
  PixelsToIndices(TrueColourPixels(rgb), rgb.width, rgb.height, true, out);
  return out;
}

// What an indexed file of these colours must give: each colour looked up.
inline std::vector<PaletteIndex> LookedUp(const Rgb& rgb) {
  std::vector<PaletteIndex> out;
  for (int y = rgb.height - 1; y >= 0; --y)
    for (int x = 0; x < rgb.width; ++x) {
      const std::uint8_t* p = &rgb.bytes[(static_cast<std::size_t>(y) * rgb.width + x) * 3];
      out.push_back(TrueColourToIndex(p[2], p[1], p[0]));
    }
  return out;
}

using arbor::PutU16;
using arbor::PutU32;
inline void SetU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  bytes[at] = static_cast<std::uint8_t>(v);
  bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
using arbor::SetU32;
inline std::uint32_t GetU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return ReadU32(bytes.data() + at);
}

}  // namespace arbor::test
