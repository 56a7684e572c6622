// Icons and pictures in program source: PNG and BMP files in, PNG files out.
#include <gtest/gtest.h>
#include <png.h>

#include <map>

#include "graphics/palette.h"
#include "graphics/tile_packer.h"
#include "startup/image_container.h"
#include "startup/loader.h"
#include "startup/runtime.h"
#include "tools/media_files.h"
#include "tools/source/source.h"
#include "source_files.h"

namespace arbor {
namespace {

using test::Files;
using test::PalettePng;
using test::ReaderOf;

// RGBA pixels, rows top-down, written by libpng itself.
std::vector<std::uint8_t> RgbaPng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  // The simplified libpng writer needs only the version, size and format; a row stride of 0 means
  // rows of width * 4 bytes with no gaps.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call passes no buffer, so libpng only reports the byte count the PNG needs; the
  // second call writes into a buffer of that size, and size then holds the real length.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

// What the player makes of true colour: rows bottom-up, dithered.
std::vector<PaletteIndex> Converted(int width, int height, const std::vector<std::uint8_t>& rgba) {
  // Allocates kTrueColourPixelSize bytes per pixel; the loop fills five bytes of each.
  std::vector<std::uint8_t> five(static_cast<std::size_t>(width * height) * kTrueColourPixelSize);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Output row y reads file row height - 1 - y, so the result is bottom-up. With height 32,
      // output row 0 comes from file row 31.
      const std::uint8_t* p = &rgba[static_cast<std::size_t>(((height - 1 - y) * width + x) * 4)];
      std::uint8_t* q = &five[static_cast<std::size_t>(y * width + x) * kTrueColourPixelSize];
      // Bytes go in the order blue, green, red, then a flag that is 255 when alpha is below 128,
      // then zero. Alpha 127 sets the flag and alpha 128 clears it.
      q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3] < 128 ? 255 : 0, q[4] = 0;
    }
  std::vector<PaletteIndex> out(static_cast<std::size_t>(width * height));
  // The expected indices come from PixelsToIndices itself, so the tests check that building and
  // loading agree with this conversion rather than with fixed index values.
  PixelsToIndices(five, static_cast<std::size_t>(width), static_cast<std::size_t>(height), true, out);
  return out;
}

// The pixels of a record that the loader left in the image (state 4).
std::vector<std::uint8_t> Unpacked(const std::uint8_t* record, std::size_t width, std::size_t height) {
  // A record is a 32-bit byte count followed by that many packed bytes.
  std::uint32_t size = ReadU32(record);
  // Every byte starts as 0xEE, so any pixel that TileUnpack does not write shows up as a mismatch.
  std::vector<std::uint8_t> pixels(width * height, 0xEE);
  TileUnpackResult r = TileUnpack(pixels, {record + 4, size}, pixels.size(), width);
  EXPECT_TRUE(r.ok);
  // The unpacker must use exactly the counted bytes, no fewer and no more.
  EXPECT_EQ(r.consumed, size);
  return pixels;
}

// One icon variable and one picture variable, both at index 0, whose data comes from tile.png and
// back.png in the fixture's file map.
constexpr const char* kProgram = R"(language en
global
  IconVariable tile = [0]
  PictureVariable back = [0]
function main
  do
    ReturnCommand
icon file "tile.png"
picture file "back.png"
)";

// The file map handed to the builder, the RGBA each PNG was written from, and the palette indices
// each image should load as.
struct Fixture {
  Files files;
  std::vector<std::uint8_t> icon_rgba, picture_rgba;
  std::vector<PaletteIndex> icon_expected, picture_expected;
};

// A 32x32 icon: a gradient with a transparent quarter and a half-transparent
// band; a 40x24 picture of stripes.
Fixture MakeFixture() {
  Fixture f;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The alpha values cover every case Converted tells apart: 0 in the top-left 16 x 16, 127 on
      // row 20, 128 on row 21 (one each side of the threshold), and 255 elsewhere.
      std::uint8_t alpha = (x < 16 && y < 16) ? 0 : y == 20 ? 127 : y == 21 ? 128 : 255;
      // All channels stay within a byte: x * 8 is at most 248, and 200 - x * 3 is at least 107.
      f.icon_rgba.insert(f.icon_rgba.end(), {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8),
                                             static_cast<std::uint8_t>(200 - x * 3), alpha});
    }
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x)
      f.picture_rgba.insert(f.picture_rgba.end(), {static_cast<std::uint8_t>(y == 0 ? 255 : 30 + x * 5),
                                                   static_cast<std::uint8_t>((x / 4) % 2 ? 220 : 40),
                                                   static_cast<std::uint8_t>(y * 10), 255});
  f.files["tile.png"] = RgbaPng(32, 32, f.icon_rgba);
  f.files["back.png"] = RgbaPng(40, 24, f.picture_rgba);
  // The expected indices are derived from the same RGBA that went into the PNGs.
  f.icon_expected = Converted(32, 32, f.icon_rgba);
  f.picture_expected = Converted(40, 24, f.picture_rgba);
  return f;
}

TEST(SourceMedia, IconAndPictureFromPngLoadAsTheirPixels) {
  Fixture f = MakeFixture();
  std::vector<std::uint8_t> image;
  SourceError error;
  ASSERT_TRUE(BuildProgramSource(kProgram, ReaderOf(f.files), image, error))
      << error.line << ":" << error.column << ": " << error.message;
  Runtime rt;
  rt.image.bytes = image;
  std::string reason;
  // LoadImage fills rt.values from the image bytes built above.
  ASSERT_TRUE(LoadImage(rt.image, rt.values, reason)) << reason;

  ASSERT_EQ(rt.values.icons.Count(), 1);
  // State 4 means the loader kept the pixels packed, which is why Unpacked is needed before
  // comparing.
  EXPECT_EQ(rt.values.icons[0]->DataState, 4u);
  std::vector<std::uint8_t> icon = Unpacked(rt.values.icons[0]->Pixels, 32, 32);
  EXPECT_EQ(icon, f.icon_expected);
  // Rows are stored bottom-up: the file's top-left quarter is transparent,
  // and alpha 127 is transparent while 128 is not.
  EXPECT_EQ(icon[31 * 32 + 0], kTransparent);
  // Stored row 16 is file row 15: column 15 is the last pixel of the transparent quarter.
  EXPECT_EQ(icon[16 * 32 + 15], kTransparent);
  // icon[0] is file row 31, column 0, which has alpha 255.
  EXPECT_EQ(icon[0], f.icon_expected[0]);
  EXPECT_NE(icon[0], kTransparent);
  // File row 20 is stored as row 11.
  EXPECT_EQ(icon[(31 - 20) * 32 + 20], kTransparent);
  EXPECT_NE(icon[(31 - 21) * 32 + 20], kTransparent);

  ASSERT_EQ(rt.values.pictures.Count(), 1);
  // operator-> gives a raw pointer to the loaded picture data.
  const PictureData* picture = rt.values.pictures[0].operator->();
  EXPECT_EQ(picture->DataState, 4u);
  ASSERT_EQ(picture->Width, 40);
  ASSERT_EQ(picture->Height, 24);
  EXPECT_EQ(Unpacked(picture->Pixels, 40, 24), f.picture_expected);
}

// Dumps with the PNG writer, keeping every written file in memory.
std::string Dump(const std::vector<std::uint8_t>& image, Files& written) {
  // Group data files are named after the group's numeric value.
  DumpFileWriter write = [&](Group g, const std::vector<std::uint8_t>& bytes) {
    std::string name = "group" + std::to_string(static_cast<int>(g)) + ".bin";
    written[name] = bytes;
    return name;
  };
  DumpPictureWriter write_picture = [&](Group g, std::uint32_t index, const std::vector<std::uint8_t>& png) {
    // Records of Group::Picture are named "icon" and those of any other group are named "picture".
    // The later tests find icon records in the PICTURE group and picture records in Backgrnd.
    std::string name = (g == Group::Picture ? "icon" : "picture") + std::to_string(index) + ".png";
    written[name] = png;
    return name;
  };
  std::string text, error;
  EXPECT_TRUE(DumpProgramImage(image, write, write_picture, text, error)) << error;
  return text;
}

TEST(SourceMedia, DumpWritesPngFilesThatBuildTheSameImage) {
  Fixture f = MakeFixture();
  std::vector<std::uint8_t> image;
  SourceError error;
  ASSERT_TRUE(BuildProgramSource(kProgram, ReaderOf(f.files), image, error)) << error.message;

  Files written;
  std::string text = Dump(image, written);
  // Records that repack to the same bytes are written as PNG files referenced by file lines, so no
  // raw group line should appear for them.
  EXPECT_NE(text.find("icon file \"icon0.png\""), std::string::npos) << text;
  EXPECT_NE(text.find("picture file \"picture0.png\""), std::string::npos) << text;
  EXPECT_EQ(text.find("group PICTURE"), std::string::npos) << text;
  ASSERT_TRUE(written.count("icon0.png"));

  // The written file holds the exact colours, Transparent as alpha 0.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  const auto& file = written["icon0.png"];
  ASSERT_TRUE(png_image_begin_read_from_memory(&png, file.data(), file.size()));
  png.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // File row y corresponds to stored row 31 - y.
      PaletteIndex index = f.icon_expected[static_cast<std::size_t>((31 - y) * 32 + x)];
      const std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 32 + x) * 4)];
      const PaletteEntry& e = StandardPalette()[index];
      // For transparent pixels only alpha is checked; their colour is not.
      if (index == kTransparent) {
        EXPECT_EQ(p[3], 0);
      } else {
        EXPECT_EQ(p[3], 255);
        EXPECT_EQ(p[0], e.red);
        EXPECT_EQ(p[1], e.green);
        EXPECT_EQ(p[2], e.blue);
      }
    }

  std::vector<std::uint8_t> rebuilt;
  ASSERT_TRUE(BuildProgramSource(text, ReaderOf(written), rebuilt, error)) << error.message << "\n" << text;
  // The rebuilt image must match byte for byte, so reading the dumped PNGs has to reproduce the
  // same packed records.
  EXPECT_EQ(rebuilt, image);
}

TEST(SourceMedia, RecordsThatDoNotRepackStayOneGroupFile) {
  Fixture f = MakeFixture();
  std::vector<std::uint8_t> image;
  SourceError error;
  ASSERT_TRUE(BuildProgramSource(kProgram, ReaderOf(f.files), image, error)) << error.message;
  // The same icon with one byte more than its packing needs: it unpacks to
  // the same pixels, but a PNG could not give these bytes back.
  ImageLayout layout;
  std::string reason;
  ASSERT_TRUE(ParseImageLayout(image, layout, reason)) << reason;
  // The icon group holds a single record: a 32-bit byte count followed by the packed pixels.
  Bytes record = layout.GroupData(Group::Picture);
  std::vector<std::uint8_t> padded(record.begin(), record.end());
  padded.push_back(0);
  std::uint32_t size = ReadU32(padded.data()) + 1;
  // The larger count is written low byte first. A count of 300 becomes 301, stored as 0x2D 0x01
  // 0x00 0x00.
  for (int k = 0; k < 4; ++k) padded[k] = static_cast<std::uint8_t>(size >> (8 * k));
  std::string hex;
  for (std::uint8_t b : padded) {
    char two[3];
    // Each byte becomes two upper-case hex digits.
    std::snprintf(two, sizeof two, "%02X", b);
    hex += two;
  }
  std::string source = std::string(kProgram);
  // The 21 characters are exactly `icon file "tile.png"` plus its newline, so the icon is now
  // supplied only by the group line.
  source.replace(source.find("icon file \"tile.png\"\n"), 21, "");
  source += "group PICTURE count 1 hex \"" + hex + "\"\n";
  std::vector<std::uint8_t> odd;
  ASSERT_TRUE(BuildProgramSource(source, ReaderOf(f.files), odd, error)) << error.message;

  Files written;
  std::string text = Dump(odd, written);
  // The padded icon record cannot come back from a PNG, so the dump writes the whole PICTURE group
  // as one file. The picture, which still repacks, stays a PNG.
  EXPECT_EQ(text.find("icon file"), std::string::npos) << text;
  EXPECT_NE(text.find("group PICTURE count 1 file"), std::string::npos) << text;
  EXPECT_NE(text.find("picture file \"picture0.png\""), std::string::npos) << text;
  std::vector<std::uint8_t> rebuilt;
  ASSERT_TRUE(BuildProgramSource(text, ReaderOf(written), rebuilt, error)) << error.message;
  EXPECT_EQ(rebuilt, odd);
}

TEST(SourceMedia, PaletteColoursMapExactly) {
  // Palette colours that dithering need not keep: shadow, a dark and a
  // bright entry, next to a transparent entry.
  const auto& palette = StandardPalette();
  // PNG palette entry k + 1 holds the colour of standard palette index chosen[k].
  const int chosen[] = {kShadow, 3, 100, 222, kWhite};
  // Alpha 0 makes entry 0 transparent, so its colour bytes do not matter.
  std::vector<std::uint8_t> entries = {9, 9, 9, 0};  // transparent, whatever its colour
  for (int i : chosen) entries.insert(entries.end(), {palette[i].red, palette[i].green, palette[i].blue, 255});
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x) pixels.push_back(static_cast<std::uint8_t>((x + y * 2) % 6));
  Files files{{"exact.png", PalettePng(7, 6, entries, pixels)}};

  std::vector<std::uint8_t> image;
  SourceError error;
  ASSERT_TRUE(BuildProgramSource("picture [0] file \"exact.png\"\n", ReaderOf(files), image, error)) << error.message;
  ImageLayout layout;
  std::string reason;
  ASSERT_TRUE(ParseImageLayout(image, layout, reason)) << reason;
  // Pictures live in the Backgrnd group. A record there starts with a 32-bit width and a 32-bit
  // height, followed by the counted packed data at offset 8.
  Bytes record = layout.GroupData(Group::Backgrnd);
  ASSERT_GE(record.size(), 12u);
  EXPECT_EQ(ReadU32(record.data()), 7u);
  EXPECT_EQ(ReadU32(record.data() + 4), 6u);
  std::vector<std::uint8_t> got = Unpacked(record.data() + 8, 7, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x) {
      // Stored row y comes from file row 5 - y.
      int entry = pixels[static_cast<std::size_t>((5 - y) * 7 + x)];
      // Each pixel must land on its exact standard index, and entry 0 must become kTransparent.
      EXPECT_EQ(got[static_cast<std::size_t>(y * 7 + x)], entry == 0 ? kTransparent : chosen[entry - 1])
          << x << "," << y;
    }

  // A bitmap file goes through the player's own bitmap reader.
  std::vector<std::uint8_t> bmp;
  // The loaded indices are written out as a BMP, and building from that BMP must give the same
  // image as building from the PNG.
  ASSERT_TRUE(WriteBitmapFile(got, 7, 6, bmp));
  files["exact.bmp"] = bmp;
  std::vector<std::uint8_t> from_bmp;
  ASSERT_TRUE(BuildProgramSource("picture file \"exact.bmp\"\n", ReaderOf(files), from_bmp, error)) << error.message;
  EXPECT_EQ(from_bmp, image);
}

TEST(SourceMedia, BadFilesAreErrorsAtTheirLine) {
  Fixture f = MakeFixture();
  // The icon is one pixel wider than the 32 x 32 icons used here, and the error is expected to
  // name its size.
  f.files["wide.png"] = RgbaPng(33, 32, std::vector<std::uint8_t>(33 * 32 * 4, 200));
  std::vector<std::uint8_t> cut = f.files["back.png"];
  // Keeps only the first half of a valid PNG.
  cut.resize(cut.size() / 2);
  f.files["cut.png"] = cut;
  std::vector<std::uint8_t> bad_crc = f.files["back.png"];
  // Alters one byte while keeping the length the same.
  bad_crc[40] ^= 0x55;
  f.files["crc.png"] = bad_crc;
  // Five bytes of text, with neither a PNG nor a BMP signature.
  f.files["text.png"] = {'h', 'e', 'l', 'l', 'o'};
  // Starts with a BMP signature but is far too short.
  f.files["bad.bmp"] = {'B', 'M', 1, 2, 3};

  struct Case {
    std::string source;
    int line, column;
    std::string says;
  } cases[] = {
      {"language en\nicon file \"tile.png\"\nicon file \"wide.png\"\n", 3, 11, "33 x 32"},
      {"icon file \"cut.png\"\n", 1, 11, "cut.png"},
      {"picture file \"crc.png\"\n", 1, 14, "crc.png"},
      {"picture file \"text.png\"\n", 1, 14, "not a PNG or BMP"},
      {"picture file \"bad.bmp\"\n", 1, 14, "bad.bmp"},
      {"picture file \"none.png\"\n", 1, 14, "cannot read"},
      {"icon file \"tile.png\"\ngroup PICTURE count 1 hex \"00000000\"\n", 2, 15, "given whole"},
      {"icon [1] file \"tile.png\"\n", 1, 6, "icon 0 is never given"},
      {"icon file \"tile.png\"\nicon [0] file \"tile.png\"\n", 2, 6, "given twice"},
      {"icon [1] file \"tile.png\"\nicon file \"tile.png\"\n", 2, 6, "give it an index"},
  };
  // Columns point at the opening quote of the file name (11 after "icon file ", 14 after "picture
  // file "), at the index bracket (6), or at "count" (15). Every case must fail at that exact spot
  // with the quoted words in its message.
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image;
    SourceError error;
    EXPECT_FALSE(BuildProgramSource(c.source, ReaderOf(f.files), image, error)) << c.source;
    EXPECT_EQ(error.line, c.line) << c.source << error.message;
    EXPECT_EQ(error.column, c.column) << c.source << error.message;
    EXPECT_NE(error.message.find(c.says), std::string::npos) << c.source << error.message;
  }
}

}  // namespace
}  // namespace arbor
