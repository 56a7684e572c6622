// What the source tests share: media files kept in memory, and PNG files
// written by libpng itself.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/source/source.h"

namespace arbor::test {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

inline SourceFileReader ReaderOf(const Files& files) {
  return [&files](const std::string& path, std::vector<std::uint8_t>& bytes, std::string& message) {
    auto it = files.find(path);
    if (it == files.end()) return message = "missing", false;
    bytes = it->second;
    return true;
  };
}

// A palette PNG: `entries` RGBA colours, one entry number per pixel, rows
// top-down.
inline std::vector<std::uint8_t> PalettePng(int width, int height, const std::vector<std::uint8_t>& entries,
                                            const std::vector<std::uint8_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(entries.size() / 4);
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, entries.data()));
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, entries.data()));
  out.resize(size);
  return out;
}

}  // namespace arbor::test
