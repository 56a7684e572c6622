// JPEG pictures: encoded here with libjpeg's compressor, decoded by the
// reader, and compared with libjpeg's own decoding dithered the same way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "graphics/image_tools.h"

namespace arbor {
namespace {

using Bytes = std::vector<std::uint8_t>;

test::Rgb Picture(int width, int height) {
  test::Rgb rgb{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      rgb.bytes.insert(rgb.bytes.end(), {static_cast<std::uint8_t>(x * 255 / width),
                                         static_cast<std::uint8_t>(y * 255 / height),
                                         static_cast<std::uint8_t>((x ^ y) * 8)});
  return rgb;
}

Bytes Encode(const test::Rgb& rgb, bool grey, bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(rgb.width);
  info.image_height = static_cast<JDIMENSION>(rgb.height);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  Bytes row(static_cast<std::size_t>(rgb.width) * 3);
  while (info.next_scanline < info.image_height) {
    const std::uint8_t* source = &rgb.bytes[std::size_t{info.next_scanline} * rgb.width * 3];
    if (grey)
      for (int x = 0; x < rgb.width; ++x) row[x] = source[x * 3];
    else
      std::copy(source, source + rgb.width * 3, row.begin());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// libjpeg's own decoding to RGB, top row first.
test::Rgb Decode(const Bytes& jpeg) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  test::Rgb rgb{static_cast<int>(info.output_width), static_cast<int>(info.output_height), {}};
  rgb.bytes.resize(std::size_t{info.output_width} * info.output_height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &rgb.bytes[std::size_t{info.output_scanline} * info.output_width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return rgb;
}

TEST(JpegFile, DecodesAndDithersBottomUp) {
  struct Case {
    bool grey, progressive;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    const Bytes jpeg = Encode(Picture(45, 30), c.grey, c.progressive);
    Bytes file = jpeg;
    file.insert(file.end(), {'n', 'e', 'x', 't'});  // what the file holds after the picture
    const PictureRead read = ReadJpegFile(file);
    ASSERT_TRUE(read.ok) << c.grey << c.progressive;
    EXPECT_EQ(read.image.width, 45);
    EXPECT_EQ(read.image.height, 30);
    EXPECT_EQ(read.image.pixels, test::Dithered(Decode(jpeg))) << c.grey << c.progressive;
    EXPECT_EQ(read.consumed, jpeg.size());
  }
}

TEST(JpegFile, BrokenFilesFailOrDecodeInPart) {
  const Bytes jpeg = Encode(Picture(64, 48), false, false);
  EXPECT_FALSE(ReadJpegFile(Bytes{}).ok);
  EXPECT_FALSE(ReadJpegFile(Bytes(100, 0x42)).ok);
  EXPECT_FALSE(ReadJpegFile(Bytes{0xFF, 0xD8}).ok);
  // Cut before the image data: no picture.
  EXPECT_FALSE(ReadJpegFile(Bytes(jpeg.begin(), jpeg.begin() + 100)).ok);
  // Cut inside the image data: what was decoded is kept, the rest is grey.
  const Bytes half(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 2 / 3));
  const PictureRead read = ReadJpegFile(half);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.image.width, 64);
  EXPECT_EQ(read.consumed, half.size());
  // Damage anywhere: a picture or a failure, and nothing else.
  for (std::size_t at = 2; at < jpeg.size(); at += 7) {
    Bytes damaged = jpeg;
    damaged[at] ^= 0x5A;
    (void)ReadJpegFile(damaged);
  }
  // Larger than the caller allows.
  EXPECT_FALSE(ReadJpegFile(jpeg, ImageLimits{64 * 48 - 1}).ok);
  EXPECT_TRUE(ReadJpegFile(jpeg, ImageLimits{64 * 48}).ok);
}

TEST(JpegFile, PictureFilesChooseTheirReaderByTheFirstBytes) {
  FileColourMap colours{};
  const Bytes jpeg = Encode(Picture(10, 10), false, false);
  PictureRead read = ReadPictureFile(jpeg, colours);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.image.width, 10);

  Bytes bitmap;
  ASSERT_TRUE(WriteBitmapFile(std::vector<PaletteIndex>(12, 5), 4, 3, bitmap));
  read = ReadPictureFile(bitmap, colours);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.image.width, 4);

  // A damaged bitmap is not tried as anything else.
  Bytes damaged = bitmap;
  damaged[26] = 7;  // planes
  EXPECT_FALSE(ReadPictureFile(damaged, colours).ok);
  // A file that starts like a JPEG but has "BM" first is a bitmap.
  Bytes bm_jpeg = {'B', 'M'};
  bm_jpeg.insert(bm_jpeg.end(), jpeg.begin(), jpeg.end());
  EXPECT_FALSE(ReadPictureFile(bm_jpeg, colours).ok);
}

}  // namespace
}  // namespace arbor
