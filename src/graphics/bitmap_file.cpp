// Device-independent bitmap files: the reader of pictures and the RLE8
// writer.
#include <algorithm>
#include <cstring>

#include "graphics/image_files.h"
#include "startup/image.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kMinInfoHeaderSize = 30;
constexpr std::uint32_t kNoCompression = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;

// Decodes RLE8 or RLE4 into one file colour index per pixel. Pixels the
// stream skips keep index 0; runs past a row's end are cut there (nothing
// wraps into the next row), rows past the top are dropped. Sets `used` to
// the stream bytes read; false for a record cut off by the end of the data.
// A stream that ends cleanly without its end-of-bitmap record is accepted.
bool DecodeRle(Bytes data, bool four_bits, std::size_t width, std::size_t height,
               std::vector<std::uint8_t>& indices, std::size_t& used) {
  std::size_t i = 0, x = 0, y = 0;
  auto put = [&](std::size_t at_x, unsigned value) {
    if (y < height) indices[y * width + at_x] = static_cast<std::uint8_t>(value);
  };
  for (;;) {
    if (i == data.size()) break;
    if (data.size() - i < 2) return false;
    const std::uint8_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      for (std::size_t k = 0; k < count && x + k < width; ++k)
        put(x + k, four_bits ? ((k & 1) ? value & 15 : value >> 4) : value);
      x += count;
      continue;
    }
    if (value == 0) {  // end of row
      x = 0;
      ++y;
      continue;
    }
    if (value == 1) break;  // end of bitmap
    if (value == 2) {       // move right and up
      if (data.size() - i < 2) return false;
      x += data[i];
      y += data[i + 1];
      i += 2;
      continue;
    }
    // Literal pixels, padded to a 16-bit boundary.
    const std::size_t bytes = four_bits ? (value + 1u) / 2 : value;
    const std::size_t padded = (bytes + 1) & ~std::size_t{1};
    if (data.size() - i < padded) return false;
    for (std::size_t k = 0; k < value && x + k < width; ++k)
      put(x + k, four_bits ? ((k & 1) ? data[i + k / 2] & 15 : data[i + k / 2] >> 4) : data[i + k]);
    x += value;
    i += padded;
  }
  used = i;
  return true;
}


}  // namespace

PictureRead ReadBitmapFile(Bytes file, FileColourMap& colours, const ImageLimits& limits) {
  PictureRead result;
  if (file.size() < kFileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M') return result;
  const std::uint32_t file_size = ReadU32(&file[2]);
  const std::uint32_t pixel_offset = ReadU32(&file[10]);
  const std::uint32_t header_size = ReadU32(&file[14]);
  if (header_size < kMinInfoHeaderSize || header_size > file.size() - kFileHeaderSize) return result;
  // Fields beyond a short header read as 0.
  auto field = [&](std::size_t offset, std::size_t bytes) -> std::uint32_t {
    if (offset + bytes > header_size) return 0;
    const std::uint8_t* p = &file[kFileHeaderSize + offset];
    return bytes == 2 ? ReadU16(p) : ReadU32(p);
  };
  const auto width = static_cast<std::int32_t>(field(4, 4));
  const auto height = static_cast<std::int32_t>(field(8, 4));
  const std::uint32_t planes = field(12, 2);
  const std::uint32_t bits = field(14, 2);
  const std::uint32_t compression = field(16, 4);
  const std::uint32_t image_size = field(20, 4);
  const std::uint32_t colours_used = field(32, 4);

  if (width < 1 || width > kMaxPictureSide || height < 1 || height > kMaxPictureSide) return result;
  if (planes != 1) return result;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return result;
  if (!(compression == kNoCompression || (compression == kRle8 && bits == 8) ||
        (compression == kRle4 && bits == 4)))
    return result;
  const std::uint64_t pixel_count = std::uint64_t(width) * std::uint64_t(height);
  if (pixel_count > limits.max_pixels) return result;

  const std::uint64_t table_offset = kFileHeaderSize + std::uint64_t{header_size};
  if (pixel_offset < table_offset || pixel_offset > file.size()) return result;
  const bool indexed = bits <= 8;
  Bytes table;
  if (indexed) {
    const std::uint64_t count = FileColourCount(colours_used, static_cast<int>(bits));
    // A larger count keeps the previous map (see BuildFileColourMap).
    if (count >= 1 && count <= 256) {
      if (table_offset + count * 4 > pixel_offset) return result;
      table = file.subspan(static_cast<std::size_t>(table_offset), static_cast<std::size_t>(count * 4));
    }
  }

  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  Bytes data = file.subspan(pixel_offset);
  std::size_t data_used = 0;
  std::vector<std::uint8_t> indices;  // file colour indices, for indexed images
  IndexedImage& image = result.image;

  if (compression != kNoCompression) {
    if (image_size != 0) {
      if (image_size > data.size()) return result;
      data = data.first(image_size);
    }
    indices.assign(pixel_count, 0);
    if (!DecodeRle(data, compression == kRle4, w, h, indices, data_used)) return result;
  } else {
    const std::uint64_t stride = (std::uint64_t(w) * bits + 31) / 32 * 4;
    if (stride * h > data.size()) return result;
    data_used = static_cast<std::size_t>(stride * h);
    image.pixels.resize(pixel_count);
    if (indexed) {
      indices.resize(pixel_count);
      for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = &data[y * stride];
        std::uint8_t* out = &indices[y * w];
        for (std::size_t x = 0; x < w; ++x) {
          if (bits == 8)
            out[x] = row[x];
          else if (bits == 4)
            out[x] = (x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4;
          else
            out[x] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
      }
    } else {
      PixelRowConverter converter(w, /*dither=*/true);
      std::vector<std::uint8_t> row_pixels(w * kTrueColourPixelSize, 0);
      for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = &data[y * stride];
        for (std::size_t x = 0; x < w; ++x) {
          std::uint8_t* p = &row_pixels[x * kTrueColourPixelSize];
          if (bits == 16) {
            // x RRRRR GGGGG BBBBB; 5 bits widened so that 31 gives 255.
            const unsigned v = ReadU16(&row[x * 2]);
            auto widen = [](unsigned c) { return static_cast<std::uint8_t>(c * 8 + c / 4); };
            p[0] = widen(v & 31), p[1] = widen((v >> 5) & 31), p[2] = widen((v >> 10) & 31);
          } else {
            const std::uint8_t* s = &row[x * (bits / 8)];
            p[0] = s[0], p[1] = s[1], p[2] = s[2];
          }
        }
        converter.Row(row_pixels.data(), &image.pixels[y * w]);
      }
    }
  }

  if (indexed) {
    BuildFileColourMap(colours, table);
    image.pixels.resize(pixel_count);
    for (std::size_t i = 0; i < pixel_count; ++i) image.pixels[i] = colours[indices[i]];
  }
  image.width = width;
  image.height = height;
  result.ok = true;
  // The file's own size, when it covers the pixels and lies in the data,
  // says where the next item of the file starts.
  const std::size_t end = pixel_offset + data_used;
  result.consumed = (file_size >= end && file_size <= file.size()) ? file_size : end;
  return result;
}

bool WriteBitmapFile(std::span<const PaletteIndex> pixels, std::int32_t width, std::int32_t height,
                     std::vector<std::uint8_t>& out) {
  if (width < 1 || height < 1) return false;
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  if (pixels.size() / w < h) return false;
  constexpr std::uint32_t kPixelOffset = kFileHeaderSize + 40 + 256 * 4;
  const std::size_t start = out.size();
  out.push_back('B');
  out.push_back('M');
  PutU32(out, 0);  // file size, set below
  PutU32(out, 0);
  PutU32(out, kPixelOffset);
  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(width));
  PutU32(out, static_cast<std::uint32_t>(height));
  PutU16(out, 1);
  PutU16(out, 8);
  PutU32(out, kRle8);
  PutU32(out, 0);  // image size, set below
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);    // colours used: all 256
  PutU32(out, kPaletteColours);  // colours important
  for (const PaletteEntry& entry : StandardPalette()) {
    out.push_back(entry.blue);
    out.push_back(entry.green);
    out.push_back(entry.red);
    out.push_back(entry.reserved);
  }
  const std::size_t data_start = out.size();
  for (std::size_t y = 0; y < h; ++y) {
    const PaletteIndex* row = &pixels[y * w];
    for (std::size_t x = 0; x < w;) {
      std::size_t run = 1;
      while (run < 255 && x + run < w && row[x + run] == row[x]) ++run;
      out.push_back(static_cast<std::uint8_t>(run));
      out.push_back(row[x]);
      x += run;
    }
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  SetU32(out, start + 2, static_cast<std::uint32_t>(out.size() - start));
  SetU32(out, start + 34, static_cast<std::uint32_t>(out.size() - data_start));
  return true;
}

}  // namespace arbor
