// The first frame of an uncompressed AVI video as a picture.
#include <algorithm>
#include <cstring>

#include "graphics/image_files.h"
#include "startup/image.h"

namespace arbor {
namespace {

constexpr std::int32_t kDefaultWidth = 384;
constexpr std::int32_t kDefaultHeight = 288;
constexpr std::int32_t kMinFrameSide = 5;

bool IsTag(Bytes file, std::size_t at, const char (&tag)[5]) {
  return at + 4 <= file.size() && std::memcmp(&file[at], tag, 4) == 0;
}

}  // namespace

bool IsAviFile(Bytes file) {
  return IsTag(file, 0, "RIFF") && IsTag(file, 8, "AVI ") && IsTag(file, 12, "LIST") &&
         IsTag(file, 20, "hdrl") && IsTag(file, 24, "avih");
}

PictureRead ReadAviFile(Bytes file, const ImageLimits& limits) {
  PictureRead result;
  if (!IsAviFile(file)) return result;
  const std::uint64_t riff_end = std::min<std::uint64_t>(8 + std::uint64_t{ReadU32(&file[4])}, file.size());

  // The main header's data starts at 32; its width and height lie 32 bytes
  // into it.
  std::int32_t width = kDefaultWidth, height = kDefaultHeight;
  if (file.size() >= 72 && ReadU32(&file[28]) >= 40) {
    const std::uint32_t w = ReadU32(&file[64]), h = ReadU32(&file[68]);
    if (w >= kMinFrameSide && w <= kMaxPictureSide && h >= kMinFrameSide && h <= kMaxPictureSide)
      width = static_cast<std::int32_t>(w), height = static_cast<std::int32_t>(h);
  }
  const std::uint64_t pixel_count = std::uint64_t(width) * std::uint64_t(height);
  if (pixel_count > limits.max_pixels) return result;

  // Walk the chunks, stepping into every list, to the first 00db chunk.
  std::uint64_t pos = 12;
  Bytes frame;
  bool found = false;
  while (pos + 8 <= riff_end) {
    const std::uint64_t size = ReadU32(&file[pos + 4]);
    if (IsTag(file, pos, "LIST")) {
      pos += 12;  // the list's own chunks follow its type
      continue;
    }
    if (IsTag(file, pos, "00db")) {
      const std::uint64_t start = pos + 8;
      const std::uint64_t available = std::min<std::uint64_t>(size, file.size() - start);
      frame = file.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(available));
      found = true;
      break;
    }
    pos += 8 + size + (size & 1);  // JUNK and the rest; chunks are padded to even sizes
  }
  if (!found) return result;

  // 16-bit rows of x RRRRR GGGGG BBBBB, bottom row first, each padded to 4
  // bytes as device-independent bitmap rows are. Bytes the chunk lacks are 0.
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  const std::size_t stride = (w * 2 + 3) & ~std::size_t{3};
  IndexedImage& image = result.image;
  image.pixels.resize(pixel_count);
  PixelRowConverter converter(w, /*dither=*/true);
  std::vector<std::uint8_t> row_pixels(w * kTrueColourPixelSize, 0);
  auto widen = [](unsigned c) { return static_cast<std::uint8_t>(c * 8 + c / 4); };
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t at = y * stride + x * 2;
      const unsigned lo = at < frame.size() ? frame[at] : 0;
      const unsigned hi = at + 1 < frame.size() ? frame[at + 1] : 0;
      const unsigned v = lo | (hi << 8);
      std::uint8_t* p = &row_pixels[x * kTrueColourPixelSize];
      p[0] = widen(v & 31), p[1] = widen((v >> 5) & 31), p[2] = widen((v >> 10) & 31);
    }
    converter.Row(row_pixels.data(), &image.pixels[y * w]);
  }
  image.width = width;
  image.height = height;
  result.ok = true;
  result.consumed = static_cast<std::size_t>(std::max<std::uint64_t>(riff_end, 12));
  return result;
}

}  // namespace arbor
