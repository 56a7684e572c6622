// JPEG pictures through libjpeg's decompressor, from memory. libjpeg ends on
// an error by calling error_exit, which by default exits the process; here
// it jumps back to the decoder, which gives up cleanly.
#include <csetjmp>
#include <cstdio>  // jpeglib.h expects FILE and size_t declared
#include <cstring>

#include <jpeglib.h>

#include "graphics/image_files.h"

namespace arbor {
namespace {

// Progressive files may carry any number of scans, each a pass over the
// whole image; beyond this many the file is taken as broken.
constexpr int kMaxScans = 500;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void SilentMessage(j_common_ptr) {}  // warnings (a truncated file) are not shown

void LimitScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) ErrorExit(info);
}

// The whole file is one buffer. Should the data end before the image does,
// an end-of-image marker is supplied, as libjpeg's own readers do, so that
// the part decoded so far is kept.
struct MemorySource {
  jpeg_source_mgr pub;
  bool ran_out;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
boolean FillInputBuffer(j_decompress_ptr info) {
  auto* source = reinterpret_cast<MemorySource*>(info->src);
  source->ran_out = true;
  source->pub.next_input_byte = kEndOfImage;
  source->pub.bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}
void SkipInputData(j_decompress_ptr info, long count) {
  jpeg_source_mgr* source = info->src;
  if (count <= 0) return;
  while (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
    count -= static_cast<long>(source->bytes_in_buffer);
    FillInputBuffer(info);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<std::size_t>(count);
}
void TermSource(j_decompress_ptr) {}

struct Decoded {
  std::uint32_t width;
  std::uint32_t height;
  std::size_t consumed;
};

// Decodes into `rgb` (3 bytes a pixel, top row first). Every object a jump
// from libjpeg can cross is plain data, and the vector belongs to the caller,
// so the jump skips no destructor.
bool Decode(std::span<const std::uint8_t> file, const ImageLimits& limits, std::vector<std::uint8_t>& rgb,
            Decoded& out) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  MemorySource source;
  jpeg_progress_mgr progress;
  std::memset(&info, 0, sizeof info);
  std::memset(&source, 0, sizeof source);
  std::memset(&progress, 0, sizeof progress);
  info.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = ErrorExit;
  errors.pub.output_message = SilentMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  source.pub.init_source = InitSource;
  source.pub.fill_input_buffer = FillInputBuffer;
  source.pub.skip_input_data = SkipInputData;
  source.pub.resync_to_restart = jpeg_resync_to_restart;
  source.pub.term_source = TermSource;
  source.pub.next_input_byte = file.data();
  source.pub.bytes_in_buffer = file.size();
  info.src = &source.pub;
  progress.progress_monitor = LimitScans;
  info.progress = &progress;

  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const std::uint64_t pixels = std::uint64_t{info.image_width} * info.image_height;
  if (info.image_width < 1 || info.image_height < 1 || info.image_width > kMaxPictureSide ||
      info.image_height > kMaxPictureSide || pixels > limits.max_pixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3 || info.output_width != info.image_width ||
      info.output_height != info.image_height) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const std::size_t stride = std::size_t{info.output_width} * 3;
  rgb.assign(stride * info.output_height, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &rgb[std::size_t{info.output_scanline} * stride];
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;  // cannot happen with a memory source
  }
  jpeg_finish_decompress(&info);
  out.width = info.output_width;
  out.height = info.output_height;
  out.consumed = source.ran_out ? file.size() : file.size() - source.pub.bytes_in_buffer;
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

PictureRead ReadJpegFile(std::span<const std::uint8_t> file, const ImageLimits& limits) {
  PictureRead result;
  std::vector<std::uint8_t> rgb;
  Decoded decoded{};
  if (file.empty() || !Decode(file, limits, rgb, decoded)) return result;
  const std::size_t w = decoded.width, h = decoded.height;
  IndexedImage& image = result.image;
  image.pixels.resize(w * h);
  // The picture's row 0 is the bottom one, the last row decoded; the error
  // diffusion runs in the picture's row order.
  PixelRowConverter converter(w, /*dither=*/true);
  std::vector<std::uint8_t> row_pixels(w * kTrueColourPixelSize, 0);
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* source = &rgb[(h - 1 - y) * w * 3];
    for (std::size_t x = 0; x < w; ++x) {
      std::uint8_t* p = &row_pixels[x * kTrueColourPixelSize];
      p[0] = source[x * 3 + 2], p[1] = source[x * 3 + 1], p[2] = source[x * 3];
    }
    converter.Row(row_pixels.data(), &image.pixels[y * w]);
  }
  image.width = static_cast<std::int32_t>(w);
  image.height = static_cast<std::int32_t>(h);
  result.ok = true;
  result.consumed = decoded.consumed;
  return result;
}

}  // namespace arbor
