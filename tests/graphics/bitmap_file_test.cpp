// Bitmap files: every depth and compression as ImageMagick writes them,
// hand-made RLE streams, damaged headers, and the RLE8 writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/image_tools.h"
#include "support/fixtures.h"

namespace arbor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Indices = std::vector<PaletteIndex>;

// A picture with gradients, edges and an odd width (rows need padding).
test::Rgb SourcePicture() {
  test::Rgb rgb{37, 23, {}};
  for (int y = 0; y < rgb.height; ++y) {
    for (int x = 0; x < rgb.width; ++x) {
      int r = (x * 255) / 36, g = (y * 255) / 22, b = ((x + y) * 97) % 256;
      if ((x / 8 + y / 6) % 2) r = 255 - r;
      rgb.bytes.insert(rgb.bytes.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                         static_cast<std::uint8_t>(b)});
    }
  }
  return rgb;
}

// For 16 bits: colours that ImageMagick turns into the 5-bit channels c =
// v / 8 (it truncates v * 31 / 255), and the colours those must widen to.
struct FiveBit {
  test::Rgb written, widened;
};
FiveBit FiveBitPicture() {
  FiveBit five{SourcePicture(), SourcePicture()};
  for (std::size_t i = 0; i < five.written.bytes.size(); ++i) {
    const int c = five.written.bytes[i] >> 3;
    five.written.bytes[i] = static_cast<std::uint8_t>((c * 255 + 30) / 31);
    five.widened.bytes[i] = static_cast<std::uint8_t>(c * 8 + c / 4);
  }
  return five;
}

class BitmapFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  // Writes the source picture and converts it with ARGS, which end with the
  // output format ("BMP3:"), into NAME.bmp.
  std::string Make(const test::Rgb& source, const std::string& args, const std::string& name) {
    const std::string ppm = dir_.Path() + "/" + name + ".ppm";
    const std::string bmp = dir_.Path() + "/" + name + ".bmp";
    test::WriteFile(ppm, test::Ppm(source));
    EXPECT_TRUE(test::Convert(ppm + " " + args + bmp)) << args;
    return bmp;
  }
  test::TempDir dir_;
};

struct Header {
  std::uint32_t header_size, bits, compression;
};
Header HeaderOf(const Bytes& file) {
  return {test::GetU32(file, 14), static_cast<std::uint32_t>(file[28] | (file[29] << 8)), test::GetU32(file, 30)};
}

TEST_F(BitmapFile, TrueColourDepthsAreDithered) {
  const test::Rgb source = SourcePicture();
  FileColourMap colours{};
  {
    const Bytes file = test::ReadFile(Make(source, "-compress none BMP3:", "t24"));
    ASSERT_EQ(HeaderOf(file).bits, 24u);
    const PictureRead read = ReadBitmapFile(file, colours);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.image.width, 37);
    EXPECT_EQ(read.image.height, 23);
    EXPECT_EQ(read.image.pixels, test::Dithered(source));
    EXPECT_EQ(read.consumed, file.size());
  }
  {
    // ImageMagick marks every 32-bit file as bit fields, with the standard
    // masks of blue, green, red and alpha bytes: that is the layout of an
    // uncompressed 32-bit file, so only the compression field changes.
    Bytes file = test::ReadFile(Make(source, "-alpha set -channel A -evaluate set 60% +channel BMP:", "t32"));
    ASSERT_EQ(HeaderOf(file).bits, 32u);
    ASSERT_EQ(HeaderOf(file).compression, 3u);
    ASSERT_EQ(test::GetU32(file, 54), 0x00FF0000u);  // red mask
    ASSERT_EQ(test::GetU32(file, 62), 0x000000FFu);  // blue mask
    test::SetU32(file, 30, 0);
    const PictureRead read = ReadBitmapFile(file, colours);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.image.pixels, test::Dithered(source));
  }
  {
    // The same for 16 bits: x RRRRR GGGGG BBBBB is the uncompressed layout.
    const FiveBit five = FiveBitPicture();
    Bytes file = test::ReadFile(Make(five.written, "-define bmp:subtype=RGB555 BMP3:", "t16"));
    ASSERT_EQ(HeaderOf(file).bits, 16u);
    test::SetU32(file, 30, 0);
    const PictureRead read = ReadBitmapFile(file, colours);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.image.pixels, test::Dithered(five.widened));
  }
}

TEST_F(BitmapFile, IndexedDepthsGoThroughTheColourTable) {
  const test::Rgb source = SourcePicture();
  struct Case {
    const char* args;
    std::uint32_t bits, compression;
  };
  const Case cases[] = {
      {"-colors 200 -type Palette -compress none BMP3:", 8, 0},
      {"-colors 200 -type Palette -compress RLE BMP3:", 8, 1},
      {"-colors 16 -compress none BMP3:", 4, 0},
      {"-monochrome -compress none BMP3:", 1, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = Make(source, c.args, "indexed" + std::to_string(n++));
    const Bytes file = test::ReadFile(path);
    ASSERT_EQ(HeaderOf(file).bits, c.bits) << c.args;
    ASSERT_EQ(HeaderOf(file).compression, c.compression) << c.args;
    FileColourMap colours{};
    const PictureRead read = ReadBitmapFile(file, colours);
    ASSERT_TRUE(read.ok) << c.args;
    EXPECT_EQ(read.image.pixels, test::LookedUp(test::ConvertToRgb(path, 37, 23))) << c.args;
    EXPECT_EQ(read.consumed, file.size()) << c.args;
  }
}

TEST_F(BitmapFile, WrittenFilesReadBackAndImageMagickAgrees) {
  const int width = 300, height = 3;
  Indices pixels(width * height);
  for (int i = 0; i < width * height; ++i) pixels[i] = static_cast<PaletteIndex>((i / 7) % 224);
  Bytes file;
  ASSERT_TRUE(WriteBitmapFile(pixels, width, height, file));
  const std::string path = dir_.Path() + "/written.bmp";
  test::WriteFile(path, file);
  const test::Rgb seen = test::ConvertToRgb(path, width, height);
  ASSERT_EQ(seen.bytes.size(), std::size_t{width} * height * 3);
  const auto& palette = StandardPalette();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const PaletteEntry& entry = palette[pixels[y * width + x]];
      const std::uint8_t* p = &seen.bytes[((height - 1 - y) * width + x) * 3];
      ASSERT_EQ(p[0], entry.red) << x << "," << y;
      ASSERT_EQ(p[1], entry.green);
      ASSERT_EQ(p[2], entry.blue);
    }
}

// A bitmap built by hand. The header is 40 bytes unless said otherwise.
struct Spec {
  std::int32_t width = 5, height = 3;
  std::uint16_t bits = 8;
  std::uint32_t compression = 0;
  std::uint32_t header_size = 40;
  std::uint32_t colours_used = 0;
  Bytes table;  // 4 bytes a colour
  Bytes data;
};
Bytes Build(const Spec& s) {
  Bytes out = {'B', 'M'};
  const std::uint32_t offset = 14 + s.header_size + static_cast<std::uint32_t>(s.table.size());
  test::PutU32(out, offset + static_cast<std::uint32_t>(s.data.size()));
  test::PutU32(out, 0);
  test::PutU32(out, offset);
  Bytes header;
  test::PutU32(header, s.header_size);
  test::PutU32(header, static_cast<std::uint32_t>(s.width));
  test::PutU32(header, static_cast<std::uint32_t>(s.height));
  test::PutU16(header, 1);
  test::PutU16(header, s.bits);
  test::PutU32(header, s.compression);
  test::PutU32(header, s.compression ? static_cast<std::uint32_t>(s.data.size()) : 0);
  test::PutU32(header, 0);
  test::PutU32(header, 0);
  test::PutU32(header, s.colours_used);
  test::PutU32(header, 0);
  header.resize(s.header_size, 0);
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), s.table.begin(), s.table.end());
  out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}

// Colours whose palette indices are known: 0 transparent, 1 red (2),
// 2 white (212), 3 black (223), 4 yellow (56), 5 blue (134), 6 shadow (1).
Bytes KnownTable(int count) {
  const Bytes colours = {140, 34, 149, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0,
                         0,   255, 255, 0, 255, 0, 0, 0, 111, 30, 97, 0};
  Bytes table(static_cast<std::size_t>(count) * 4, 0);
  std::copy_n(colours.begin(), std::min(colours.size(), table.size()), table.begin());
  return table;
}
constexpr PaletteIndex kKnown[] = {0, 2, 212, 223, 56, 134, 1};

Spec Rle4Picture() {
  Spec s;
  s.bits = 4;
  s.compression = 2;
  s.table = KnownTable(16);
  s.data = {
      5, 0x12, 0, 0,                      // row 0: 1 2 1 2 1, end of row
      0, 3,    0x34, 0x50,                // row 1: three literal pixels 3 4 5 (padded)
      0, 2,    1,    0,                   //        move one right
      1, 0x20, 0,    0,                   //        one pixel 2, end of row
      2, 0x33, 0,    1,                   // row 2: 3 3, end of bitmap
  };
  return s;
}

TEST(BitmapFileHandMade, Rle4) {
  FileColourMap colours{};
  const PictureRead read = ReadBitmapFile(Build(Rle4Picture()), colours);
  ASSERT_TRUE(read.ok);
  const int expected[15] = {1, 2, 1, 2, 1, 3, 4, 5, 0, 2, 3, 3, 0, 0, 0};
  Indices want;
  for (int e : expected) want.push_back(kKnown[e]);
  EXPECT_EQ(read.image.pixels, want);
}

TEST(BitmapFileHandMade, Rle8RunsAreCutAtTheRowEnd) {
  Spec s;
  s.compression = 1;
  s.table = KnownTable(256);
  s.data = {9, 4, 0, 0,           // row 0: nine 4s on a row of five
            0, 5, 1, 2, 3, 4, 6, 0,  // row 1: five literal pixels, padded
            0, 0, 0, 2, 2, 0, 1, 5, 0, 1};  // row 2: move 2 right, one 5, end
  FileColourMap colours{};
  const PictureRead read = ReadBitmapFile(Build(s), colours);
  ASSERT_TRUE(read.ok);
  const int expected[15] = {4, 4, 4, 4, 4, 1, 2, 3, 4, 6, 0, 0, 5, 0, 0};
  Indices want;
  for (int e : expected) want.push_back(kKnown[e]);
  EXPECT_EQ(read.image.pixels, want);
}

TEST(BitmapFileHandMade, UncompressedOneAndFourBits) {
  Spec one;
  one.width = 10, one.height = 2, one.bits = 1;
  one.table = KnownTable(2);
  one.data = {0b10110000, 0b01000000, 0, 0, 0xFF, 0xC0, 0, 0};
  FileColourMap colours{};
  PictureRead read = ReadBitmapFile(Build(one), colours);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.image.pixels, (Indices{2, 0, 2, 2, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));

  Spec four;
  four.width = 3, four.height = 1, four.bits = 4;
  four.table = KnownTable(16);
  four.data = {0x45, 0x60, 0, 0};
  read = ReadBitmapFile(Build(four), colours);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.image.pixels, (Indices{56, 134, 1}));
}

TEST(BitmapFileHandMade, ColoursPastTheTableAreBlack) {
  Spec s;
  s.width = 4, s.height = 1;
  s.colours_used = 2;
  s.table = KnownTable(2);
  s.data = {0, 1, 2, 200};
  FileColourMap colours{};
  const PictureRead read = ReadBitmapFile(Build(s), colours);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.image.pixels, (Indices{0, 2, 223, 223}));
}

TEST(BitmapFileHandMade, MoreColoursThanAnIndexNamesKeepThePreviousMap) {
  Spec first;
  first.width = 4, first.height = 1;
  first.table = KnownTable(256);
  first.data = {0, 1, 2, 3};
  FileColourMap colours{};
  ASSERT_TRUE(ReadBitmapFile(Build(first), colours).ok);
  Spec second = first;
  second.colours_used = 300;
  second.table.clear();
  second.data = {4, 5, 6, 0};
  const PictureRead read = ReadBitmapFile(Build(second), colours);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.image.pixels, (Indices{56, 134, 1, 0}));
}

TEST(BitmapFileHandMade, ShortHeaders) {
  // A header of 30 bytes: the fields past it (colours used) read as 0.
  Spec s;
  s.width = 2, s.height = 1, s.header_size = 30;
  s.table = KnownTable(256);
  s.data = {1, 2, 0, 0};
  FileColourMap colours{};
  PictureRead read = ReadBitmapFile(Build(s), colours);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.image.pixels, (Indices{2, 212}));
  s.header_size = 29;
  EXPECT_FALSE(ReadBitmapFile(Build(s), colours).ok);
  s.header_size = 124;
  read = ReadBitmapFile(Build(s), colours);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.image.pixels, (Indices{2, 212}));
}

TEST(BitmapFileHandMade, DamagedFilesFail) {
  Spec base;
  base.table = KnownTable(256);
  base.data = Bytes(8 * 3, 1);
  const Bytes good = Build(base);
  FileColourMap colours{};
  ASSERT_TRUE(ReadBitmapFile(good, colours).ok);

  struct Case {
    const char* name;
    std::size_t at;  // where a 32-bit (or 16-bit below 30) value goes
    std::uint32_t value;
    bool sixteen;
  };
  const Case cases[] = {
      {"width 0", 18, 0, false},
      {"negative width", 18, 0xFFFFFFFF, false},
      {"width 32769", 18, 32769, false},
      {"height 0", 22, 0, false},
      {"top-down height", 22, static_cast<std::uint32_t>(-3), false},
      {"height 32769", 22, 32769, false},
      {"planes 0", 26, 0, true},
      {"planes 2", 26, 2, true},
      {"bits 0", 28, 0, true},
      {"bits 2", 28, 2, true},
      {"bits 7", 28, 7, true},
      {"RLE4 with 8 bits", 30, 2, false},
      {"bit fields", 30, 3, false},
      {"JPEG inside", 30, 4, false},
      {"header of 12", 14, 12, false},
      {"header past the end", 14, 5000, false},
      {"pixels past the end", 10, 5000, false},
      {"pixels inside the header", 10, 40, false},
      {"pixels inside the colour table", 10, 54 + 1000, false},
      {"width beyond the data", 18, 32768, false},
      {"height beyond the data", 22, 4, false},
  };
  for (const Case& c : cases) {
    Bytes file = good;
    if (c.sixteen)
      test::SetU16(file, c.at, c.value);
    else
      test::SetU32(file, c.at, c.value);
    FileColourMap untouched{};
    untouched.fill(9);
    EXPECT_FALSE(ReadBitmapFile(file, untouched).ok) << c.name;
    EXPECT_EQ(untouched[0], 9) << c.name;  // a failed read leaves the map
  }
  EXPECT_FALSE(ReadBitmapFile(Bytes(good.begin(), good.end() - 1), colours).ok) << "one byte short";
  Bytes not_bm = good;
  not_bm[1] = 'N';
  EXPECT_FALSE(ReadBitmapFile(not_bm, colours).ok);
  for (std::size_t size = 0; size < 60; ++size)
    EXPECT_FALSE(ReadBitmapFile(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)), colours).ok);

  // RLE8 with 4 bits.
  Spec rle8_with_4 = Rle4Picture();
  rle8_with_4.compression = 1;
  EXPECT_FALSE(ReadBitmapFile(Build(rle8_with_4), colours).ok);
  // RLE4 with 8 bits.
  Spec rle4_with_8 = Rle4Picture();
  rle4_with_8.bits = 8;
  EXPECT_FALSE(ReadBitmapFile(Build(rle4_with_8), colours).ok);

  // A picture larger than the caller allows.
  EXPECT_FALSE(ReadBitmapFile(good, colours, ImageLimits{14}).ok);
  EXPECT_TRUE(ReadBitmapFile(good, colours, ImageLimits{15}).ok);
}

TEST(BitmapFileHandMade, RleStreamsThatEndEarly) {
  Spec s = Rle4Picture();
  FileColourMap colours{};
  // Without its end-of-bitmap record the picture is what was drawn.
  Spec no_end = s;
  no_end.data.erase(no_end.data.end() - 2, no_end.data.end());
  EXPECT_TRUE(ReadBitmapFile(Build(no_end), colours).ok);
  // A record cut in half is damage.
  Spec cut = s;
  cut.data.erase(cut.data.begin() + 6, cut.data.end());  // inside the literal pixels of row 1
  EXPECT_FALSE(ReadBitmapFile(Build(cut), colours).ok);
  Spec odd = s;
  odd.data.pop_back();
  EXPECT_FALSE(ReadBitmapFile(Build(odd), colours).ok);
  // A compressed size beyond the file.
  Bytes file = Build(s);
  test::SetU32(file, 34, 1000);
  EXPECT_FALSE(ReadBitmapFile(file, colours).ok);
  // A compressed size that cuts the stream short is obeyed.
  test::SetU32(file, 34, 4);
  const PictureRead read = ReadBitmapFile(file, colours);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.image.pixels[5], 0);  // row 1 was never drawn: file colour 0
}

TEST(BitmapFileHandMade, ConsumedIsTheFileSize) {
  Spec s = Rle4Picture();
  Bytes file = Build(s);
  const std::size_t size = file.size();
  file.insert(file.end(), {1, 2, 3, 4, 5});
  FileColourMap colours{};
  PictureRead read = ReadBitmapFile(file, colours);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.consumed, size);
  // A file size that does not cover the pixels is not believed.
  test::SetU32(file, 2, 20);
  read = ReadBitmapFile(file, colours);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.consumed, size);
}

TEST(BitmapWriter, Rle8WithTheStandardPalette) {
  const int width = 300, height = 2;
  Indices pixels(width * height, 5);
  pixels[0] = 0;
  pixels[width + 299] = 1;
  Bytes file = {0xAA};  // writers append
  ASSERT_TRUE(WriteBitmapFile(pixels, width, height, file));
  file.erase(file.begin());
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(test::GetU32(file, 2), file.size());
  EXPECT_EQ(test::GetU32(file, 10), 1078u);
  EXPECT_EQ(test::GetU32(file, 14), 40u);
  EXPECT_EQ(test::GetU32(file, 18), 300u);
  EXPECT_EQ(test::GetU32(file, 22), 2u);
  EXPECT_EQ(HeaderOf(file).bits, 8u);
  EXPECT_EQ(HeaderOf(file).compression, 1u);
  EXPECT_EQ(test::GetU32(file, 34), file.size() - 1078);
  EXPECT_EQ(test::GetU32(file, 50), 224u);
  const auto& palette = StandardPalette();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(test::GetU32(file, 54 + 4 * i), test::GetU32(Bytes(&palette[i].blue, &palette[i].blue + 4), 0));
  const Bytes data(file.begin() + 1078, file.end());
  EXPECT_EQ(data, (Bytes{1, 0, 255, 5, 44, 5, 0, 0,      // row 0: runs of up to 255
                         255, 5, 44, 5, 1, 1, 0, 0,       // row 1
                         0, 1}));                         // end of bitmap

  FileColourMap colours{};
  const PictureRead read = ReadBitmapFile(file, colours);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.image.pixels, pixels);  // 0, 1 and 5 all map back to themselves

  // Every index: 0 and 1 by their exact colours, the others by the cube.
  Indices all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<PaletteIndex>(i);
  Bytes every;
  ASSERT_TRUE(WriteBitmapFile(all, 16, 16, every));
  const PictureRead back = ReadBitmapFile(every, colours);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.image.pixels[0], 0);
  EXPECT_EQ(back.image.pixels[1], 1);
  for (int i = 2; i < 256; ++i)
    EXPECT_EQ(back.image.pixels[i], TrueColourToIndex(palette[i].blue, palette[i].green, palette[i].red)) << i;

  Bytes none;
  EXPECT_FALSE(WriteBitmapFile(pixels, 0, 2, none));
  EXPECT_FALSE(WriteBitmapFile(pixels, 300, 3, none));
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace arbor
