/*
 * Turns PNG and BMP files into palette-index pictures, writes pictures back as palette PNGs, and
 * copies cells in and out of sprite sheets. PNG decoding and encoding go through libpng with read
 * and write callbacks over memory. libpng errors longjmp back to the setjmp in Decode or
 * WritePngImage, carrying their message in an ErrorText. A decoded palette PNG maps directly when
 * every used colour matches a standard entry; otherwise it goes through PixelRowConverter row by
 * row. Pictures are stored bottom row first, so rows are flipped on both read and write.
 */
#include "tools/media_files.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>

namespace arbor {
namespace {

// libpng reports errors through a callback that must not return; it jumps
// back to the setjmp in the decoding function with the message kept here.
struct ErrorText {
  char text[200] = "damaged PNG data";
};

// The message is truncated to fit the 200-byte buffer. png_longjmp does not return, as libpng
// requires of an error callback.
void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message ? message : "damaged PNG data");
  png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop decoding.
void OnWarning(png_structp, png_const_charp) {}

struct ReadSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void ReadBytes(png_structp png, png_bytep out, std::size_t length) {
  auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
  // pos never exceeds size, so the subtraction cannot wrap. png_error does not return, so a short
  // read never reaches the copy.
  if (length > source->size - source->pos) png_error(png, "the file ends early");
  std::memcpy(out, source->data + source->pos, length);
  source->pos += length;
}

// What the decoder hands back: either palette indices of the file's own
// palette, or RGBA, rows top-down as the file has them.
struct Decoded {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool indexed = false;
  std::vector<std::uint8_t> pixels;
  // These point into pixels, so pixels must not be resized once they are set.
  std::vector<png_bytep> rows;
  std::array<png_color, 256> palette{};
  std::array<std::uint8_t, 256> alpha{};
  int palette_size = 0;
};

// Kept free of objects with destructors between the setjmp and the calls
// that may jump back to it: everything that owns memory lives in `out`.
bool Decode(const ReadSource& source_in, Decoded& out, ErrorText& error) {
  // The copy gives libpng a read position local to this call.
  ReadSource source = source_in;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Any png_error raised below lands here, and both structs are freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, ReadBytes);
  // Width, height and chunk allocations are capped before the header is parsed, so a small file
  // cannot claim huge buffers; 8u << 20 is 8 MiB.
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(png, 8u << 20);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour_type = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour_type, nullptr, nullptr, nullptr);
  // Computed in 64 bits so width times height cannot wrap before the comparison.
  if (std::uint64_t{width} * height > kMaxSourcePixels) png_error(png, "the picture has too many pixels");
  out.width = width;
  out.height = height;
  out.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
  std::size_t pixel_size = 4;
  if (out.indexed) {
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) != PNG_INFO_PLTE || count < 1 || count > 256)
      png_error(png, "the palette is missing");
    std::copy(palette, palette + count, out.palette.begin());
    out.palette_size = count;
    // Entries that the tRNS chunk does not cover stay opaque, and at most the palette's count of
    // alpha values is copied.
    out.alpha.fill(255);
    png_bytep trans = nullptr;
    int trans_count = 0;
    if (png_get_tRNS(png, info, &trans, &trans_count, nullptr) == PNG_INFO_tRNS && trans)
      std::copy(trans, trans + std::min(trans_count, count), out.alpha.begin());
    // Unpacks 1, 2 and 4-bit indices to one byte per pixel.
    png_set_packing(png);
    pixel_size = 1;
  } else {
    // Together these turn gray, low-depth, 16-bit, transparent-key and alpha-less data into 8-bit
    // RGBA, four bytes per pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Rejects any layout that would not fill exactly width * pixel_size bytes per row of the buffers
  // below.
  if (png_get_rowbytes(png, info) != width * pixel_size) png_error(png, "unexpected pixel layout");
  out.pixels.resize(std::size_t{width} * height * pixel_size);
  out.rows.resize(height);
  for (std::size_t y = 0; y < height; ++y) out.rows[y] = out.pixels.data() + y * width * pixel_size;
  png_read_image(png, out.rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The palette index with exactly this colour (Transparent excluded), or -1.
int ExactIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const auto& palette = StandardPalette();
  for (int i = 1; i < kPaletteColours; ++i)
    if (palette[i].red == red && palette[i].green == green && palette[i].blue == blue) return i;
  return -1;
}

struct WriteTarget {
  std::vector<std::uint8_t>* out;
};

void WriteBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* target = static_cast<WriteTarget*>(png_get_io_ptr(png));
  target->out->insert(target->out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

}  // namespace

bool ReadPngImage(std::span<const std::uint8_t> file, IndexedImage& image, std::string& error) {
  if (!IsPngFile(file)) {
    error = "not a PNG file";
    return false;
  }
  Decoded decoded;
  ErrorText text;
  if (!Decode({file.data(), file.size(), 0}, decoded, text)) {
    error = std::string("PNG: ") + text.text;
    return false;
  }
  const std::size_t width = decoded.width, height = decoded.height;
  if (width == 0 || height == 0) {
    error = "PNG: the picture is empty";
    return false;
  }
  image.width = static_cast<std::int32_t>(width);
  image.height = static_cast<std::int32_t>(height);
  image.pixels.assign(width * height, kTransparent);

  if (decoded.indexed) {
    std::array<int, 256> map;
    bool exact = true;
    for (int e = 0; e < 256; ++e) {
      // -2 marks entries past the palette, and alpha below 128 maps to kTransparent. Other entries
      // map to a standard colour, or to -1 when none matches.
      if (e >= decoded.palette_size) map[e] = -2;
      else if (decoded.alpha[e] < 128) map[e] = kTransparent;
      else map[e] = ExactIndex(decoded.palette[e].red, decoded.palette[e].green, decoded.palette[e].blue);
    }
    // Only entries that pixels use matter, so an unused, unmatched palette colour does not force
    // dithering. A pixel past the palette fails the read on either path.
    for (std::uint8_t entry : decoded.pixels) {
      if (map[entry] == -2) {
        error = "PNG: a pixel names a colour past the end of the palette";
        return false;
      }
      exact &= map[entry] >= 0;
    }
    if (exact) {
      for (std::size_t y = 0; y < height; ++y) {
        // Decoded rows run top-down, so storage row y takes file row height - 1 - y.
        const std::uint8_t* row = decoded.rows[height - 1 - y];
        for (std::size_t x = 0; x < width; ++x) image.pixels[y * width + x] = static_cast<PaletteIndex>(map[row[x]]);
      }
      return true;
    }
  }

  // True colour: the player's conversion, rows in storage order (bottom first).
  PixelRowConverter converter(width, true);
  std::vector<std::uint8_t> row_pixels(width * kTrueColourPixelSize);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = decoded.rows[height - 1 - y];
    for (std::size_t x = 0; x < width; ++x) {
      std::uint8_t r, g, b, a;
      if (decoded.indexed) {
        const png_color& c = decoded.palette[row[x]];
        r = c.red, g = c.green, b = c.blue, a = decoded.alpha[row[x]];
      } else {
        r = row[x * 4], g = row[x * 4 + 1], b = row[x * 4 + 2], a = row[x * 4 + 3];
      }
      std::uint8_t* p = &row_pixels[x * kTrueColourPixelSize];
      // Pixels go to the converter as blue, green and red, then 255 for alpha below 128 and 0
      // otherwise, then a zero byte.
      p[0] = b, p[1] = g, p[2] = r, p[3] = a < 128 ? 255 : 0, p[4] = 0;
    }
    converter.Row(row_pixels.data(), &image.pixels[y * width]);
  }
  return true;
}

bool ReadImageFileForSource(std::span<const std::uint8_t> file, IndexedImage& image, std::string& error) {
  if (IsPngFile(file)) return ReadPngImage(file, image, error);
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
    FileColourMap colours;
    // Every entry of the colour map starts as kBlack before the bitmap is read.
    colours.fill(kBlack);
    ImageLimits limits;
    limits.max_pixels = kMaxSourcePixels;
    PictureRead read = ReadBitmapFile(file, colours, limits);
    // The reader's result is checked against the same side limit as PNG, and its pixel count must
    // match its sides.
    if (!read.ok || read.image.width < 1 || read.image.height < 1 || read.image.width > kMaxPictureSide ||
        read.image.height > kMaxPictureSide ||
        read.image.pixels.size() != std::size_t(read.image.width) * std::size_t(read.image.height)) {
      error = "not a bitmap this reader understands, or damaged";
      return false;
    }
    image = std::move(read.image);
    return true;
  }
  error = "not a PNG or BMP file";
  return false;
}

bool WritePngImage(const IndexedImage& image, std::vector<std::uint8_t>& out) {
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
    return false;
  for (PaletteIndex p : image.pixels)
    if (p >= kPaletteColours) return false;
  // The palette holds all kPaletteColours standard entries, so any index that passed the check
  // above has an entry.
  std::array<png_color, kPaletteColours> palette;
  for (int i = 0; i < kPaletteColours; ++i) {
    const PaletteEntry& e = StandardPalette()[i];
    palette[i] = {e.red, e.green, e.blue};
  }
  // One tRNS value is enough, since PNG counts entries past the chunk's length as fully opaque.
  std::uint8_t alpha[1] = {0};  // entry 0 is Transparent; the rest are opaque
  std::vector<std::uint8_t> bytes;
  WriteTarget target{&bytes};
  ErrorText text;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &text, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &target, WriteBytes, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), kPaletteColours);
  png_set_tRNS(png, info, alpha, 1, nullptr);
  png_write_info(png, info);
  const std::size_t width = static_cast<std::size_t>(image.width);
  // PNG rows run top-down, so rows are written from the last stored row to the first; y-- > 0
  // visits height - 1 down to 0.
  for (std::size_t y = static_cast<std::size_t>(image.height); y-- > 0;)
    png_write_row(png, image.pixels.data() + y * width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // out is only changed on success.
  out = std::move(bytes);
  return true;
}

namespace {

// Where cell (column, row) starts in the sheet's pixels, and its size.
struct CellPlace {
  std::size_t width, height, first;
};

// Cell sides come from integer division. For a 64 x 32 sheet in a 4 x 2 grid, cells are 16 x 16.
// Cell row 0 starts at storage row (2 - 1 - 0) * 16 = 16, so column 1 starts at 16 * 64 + 16 =
// 1040.
CellPlace PlaceOf(const IndexedImage& sheet, int columns, int rows, int column, int row) {
  const std::size_t width = static_cast<std::size_t>(sheet.width / columns);
  const std::size_t height = static_cast<std::size_t>(sheet.height / rows);
  // Storage rows run bottom-up, so the top cell row holds the last ones.
  const std::size_t bottom = static_cast<std::size_t>(rows - 1 - row) * height;
  return {width, height, bottom * static_cast<std::size_t>(sheet.width) + static_cast<std::size_t>(column) * width};
}

}  // namespace

std::vector<PaletteIndex> SheetCell(const IndexedImage& sheet, int columns, int rows, int column, int row) {
  const CellPlace place = PlaceOf(sheet, columns, rows, column, row);
  std::vector<PaletteIndex> cell(place.width * place.height);
  for (std::size_t y = 0; y < place.height; ++y) {
    const PaletteIndex* from = sheet.pixels.data() + place.first + y * static_cast<std::size_t>(sheet.width);
    std::copy(from, from + place.width, cell.begin() + static_cast<std::ptrdiff_t>(y * place.width));
  }
  return cell;
}

// Expects cell to hold width * height indices in the row order SheetCell returns.
void PutSheetCell(IndexedImage& sheet, int columns, int rows, int column, int row,
                  std::span<const PaletteIndex> cell) {
  const CellPlace place = PlaceOf(sheet, columns, rows, column, row);
  for (std::size_t y = 0; y < place.height; ++y)
    std::copy(cell.begin() + static_cast<std::ptrdiff_t>(y * place.width),
              cell.begin() + static_cast<std::ptrdiff_t>((y + 1) * place.width),
              sheet.pixels.begin() + static_cast<std::ptrdiff_t>(place.first + y * static_cast<std::size_t>(sheet.width)));
}

}  // namespace arbor
