// Icon files (directory scan, 16-colour and 16 x 16 images, masks), the
// icon file writer and the cursor planes made from an icon.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/icon_file.h"
#include "graphics/image_tools.h"
#include "support/fixtures.h"

namespace arbor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Describes one image for the test writer to serialise; the reader's output is compared with it
// pixel by pixel.
struct Image {
  int side = 32;
  // Also the byte written into the directory entry's colour count, so other values (such as 2)
  // make an entry the reader must skip.
  int colours = 0;  // 0: 256 colours, 8 bits; 16: 4 bits
  Bytes table;      // 4 bytes a colour, 256 or 16 entries
  std::vector<int> indices;  // side x side file colour indices, bottom row first
  // A nonzero entry marks a pixel that should read back as kTransparent in a 32 x 32 image.
  std::vector<int> mask;     // side x side bits
};

// Lays out an icon image body: a 40-byte header, the colour table, the pixel rows and then the
// 1-bit mask rows, each row padded to a multiple of 4 bytes.
Bytes ImageBytes(const Image& image) {
  const int bits = image.colours == 16 ? 4 : 8;
  Bytes out;
  test::PutU32(out, 40);
  test::PutU32(out, static_cast<std::uint32_t>(image.side));
  // The height field is doubled because the stored height covers both the colour rows and the mask
  // rows.
  test::PutU32(out, static_cast<std::uint32_t>(image.side * 2));
  test::PutU16(out, 1);
  test::PutU16(out, static_cast<std::uint32_t>(bits));
  // The remaining six 32-bit header fields (compression, image size, resolutions, colour counts)
  // are zero; 4 + 4 + 4 + 2 + 2 + 24 makes the 40 bytes written first.
  for (int i = 0; i < 6; ++i) test::PutU32(out, 0);
  out.insert(out.end(), image.table.begin(), image.table.end());
  for (int y = 0; y < image.side; ++y) {
    const std::size_t start = out.size();
    for (int x = 0; x < image.side; ++x) {
      const int v = image.indices[y * image.side + x];
      // At 4 bits an even column starts a byte in the high nibble and the odd column after it
      // fills the low nibble, so a 16-wide row is 8 bytes and needs no padding.
      if (bits == 8)
        out.push_back(static_cast<std::uint8_t>(v));
      else if (x % 2 == 0)
        out.push_back(static_cast<std::uint8_t>(v << 4));
      else
        out.back() |= static_cast<std::uint8_t>(v);
    }
    while ((out.size() - start) % 4) out.push_back(0);
  }
  for (int y = 0; y < image.side; ++y) {
    // Rows are rounded up to whole 32-bit words: 4 bytes for both 16 and 32 pixels, with bit 0x80
    // of byte 0 holding the leftmost pixel.
    Bytes row(static_cast<std::size_t>((image.side + 31) / 32 * 4), 0);
    for (int x = 0; x < image.side; ++x)
      if (image.mask[y * image.side + x]) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Builds a whole file: a 6-byte header (reserved 0, type 1, image count), one 16-byte directory
// entry per image, then the bodies in the same order.
Bytes IconFile(const std::vector<Image>& images) {
  Bytes out;
  test::PutU16(out, 0);
  test::PutU16(out, 1);
  test::PutU16(out, static_cast<std::uint32_t>(images.size()));
  // Bodies start after the directory; with one image the first body is at 6 + 16 = 22, the offset
  // DamagedFilesFail patches.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  std::vector<Bytes> bodies;
  for (const Image& image : images) {
    bodies.push_back(ImageBytes(image));
    // Width, height, colour count and a reserved byte; the width and height bytes are what the
    // directory scan chooses by.
    out.insert(out.end(), {static_cast<std::uint8_t>(image.side), static_cast<std::uint8_t>(image.side),
                           static_cast<std::uint8_t>(image.colours), 0});
    test::PutU16(out, 1);
    test::PutU16(out, image.colours == 16 ? 4 : 8);
    test::PutU32(out, static_cast<std::uint32_t>(bodies.back().size()));
    test::PutU32(out, offset);
    offset += static_cast<std::uint32_t>(bodies.back().size());
  }
  for (const Bytes& body : bodies) out.insert(out.end(), body.begin(), body.end());
  return out;
}

// File colours 0..5: red (2), white (212), black (223), yellow (56), blue
// (134), the shadow colour (1).
Bytes Table(int count) {
  // Six entries of 4 bytes in blue, green, red, reserved order, matching the comment above; every
  // later table entry stays zero.
  const Bytes colours = {0, 0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 0, 255, 0, 0, 0, 111, 30, 97, 0};
  Bytes table(static_cast<std::size_t>(count) * 4, 0);
  // The 16-entry table is 64 bytes, so the six given colours always fit; min guards the copy
  // against a shorter table.
  std::copy_n(colours.begin(), std::min(colours.size(), table.size()), table.begin());
  return table;
}
// Indexed by file colour index, giving the palette index the reader must produce for it.
constexpr PaletteIndex kColour[] = {2, 212, 223, 56, 134, 1};

// Fills an image deterministically: the index steps by 7 modulo 6 and about one pixel in five is
// masked; e.g. with seed 1, pixel 0 is colour 1 and pixel 3 (3 * 13 + 1 = 40) is masked. Different
// seeds make the chosen image recognisable.
Image Pattern(int side, int colours, int seed) {
  Image image;
  image.side = side;
  image.colours = colours;
  image.table = Table(colours == 16 ? 16 : 256);
  for (int i = 0; i < side * side; ++i) {
    image.indices.push_back((i * 7 + seed) % 6);
    image.mask.push_back((i * 13 + seed) % 5 == 0);
  }
  return image;
}

// The pixels a 32 x 32 image must give.
IconPixels Expected32(const Image& image, bool apply_mask = true) {
  // Index i of IconPixels corresponds directly to index i of the file rows, so both keep the
  // bottom row first.
  IconPixels pixels{};
  for (int i = 0; i < kIconPixels; ++i)
    pixels[i] = (apply_mask && image.mask[i]) ? kTransparent : kColour[image.indices[i]];
  return pixels;
}

TEST(IconFile, Reads256And16Colours) {
  for (int colours : {0, 16}) {
    const Image image = Pattern(32, colours, 1);
    Bytes file = IconFile({image});
    const std::size_t size = file.size();
    // The trailing byte checks that consumed counts only the bytes the icon occupies, not the rest
    // of the buffer.
    file.push_back(0x77);  // what follows the icon in the file
    FileColourMap map{};
    const IconRead read = ReadIconFile(file, map);
    ASSERT_TRUE(read.ok) << colours;
    EXPECT_EQ(read.pixels, Expected32(image)) << colours;
    EXPECT_EQ(read.consumed, size);
  }
}

TEST(IconFile, IconsWrittenByImageMagick) {
  if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  test::TempDir dir;
  struct Case {
    const char* args;
    int side;
  };
  const Case cases[] = {{"-size 32x32 gradient:yellow-blue -colors 200 -type Palette ICO:", 32},
                        {"-size 16x16 gradient:red-green -colors 16 ICO:", 16}};
  for (const Case& c : cases) {
    const std::string path = dir.Path() + "/icon" + std::to_string(c.side) + ".ico";
    ASSERT_TRUE(test::Convert(std::string(c.args) + path)) << c.args;
    const Bytes file = test::ReadFile(path);
    FileColourMap map{};
    const IconRead read = ReadIconFile(file, map);
    ASSERT_TRUE(read.ok) << c.args;
    EXPECT_EQ(read.consumed, file.size());
    const std::vector<PaletteIndex> seen = test::LookedUp(test::ConvertToRgb(path, c.side, c.side));
    ASSERT_EQ(seen.size(), std::size_t(c.side * c.side));
    // 1 for 32 x 32, 2 for 16 x 16, where each file pixel covers a 2 x 2 block of the result.
    const int scale = 32 / c.side;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(read.pixels[y * 32 + x], seen[(y / scale) * c.side + x / scale]) << c.args << " " << x << "," << y;
  }
}

TEST(IconFile, DirectoryScan) {
  const Image big16 = Pattern(32, 16, 1), big256 = Pattern(32, 0, 2), big256b = Pattern(32, 0, 3);
  const Image small256 = Pattern(16, 0, 4), small16 = Pattern(16, 16, 5);
  Image other = Pattern(32, 0, 6);
  other.colours = 2;  // neither 0 nor 16 colours: never chosen
  FileColourMap map{};
  struct Case {
    const char* name;
    std::vector<Image> images;
    int chosen;  // index into images
  };
  // Taken together the cases show the preference: 32 x 32 before 16 x 16, and at each size a
  // 256-colour entry before a 16-colour one, the earliest among equals.
  const Case cases[] = {
      {"a 16-colour 32 x 32 before a 256-colour 16 x 16", {small256, big16}, 1},
      {"the 256-colour entry wins over an earlier 16-colour one", {big16, big256}, 1},
      {"the first 256-colour entry", {big256, big256b, big16}, 0},
      {"the first 16-colour entry when there is no 256", {other, big16, Pattern(32, 16, 7)}, 1},
      {"16 x 16 when no 32 x 32 fits", {other, small16, small256}, 2},
  };
  for (const Case& c : cases) {
    const IconRead read = ReadIconFile(IconFile(c.images), map);
    ASSERT_TRUE(read.ok) << c.name;
    const Image& image = c.images[c.chosen];
    if (image.side == 32) {
      EXPECT_EQ(read.pixels, Expected32(image)) << c.name;
    } else {
      // Doubled in both directions; the mask is not applied.
      IconPixels want{};
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) want[y * 32 + x] = kColour[image.indices[(y / 2) * 16 + x / 2]];
      EXPECT_EQ(read.pixels, want) << c.name;
    }
  }
  // A file holding only unusable entries, or only a 48 x 48 image, fails to read.
  EXPECT_FALSE(ReadIconFile(IconFile({other}), map).ok);
  EXPECT_FALSE(ReadIconFile(IconFile({Pattern(48, 0, 1)}), map).ok);
}

TEST(IconFile, DamagedFilesFail) {
  const Bytes good = IconFile({Pattern(32, 0, 1)});
  FileColourMap map{};
  ASSERT_TRUE(ReadIconFile(good, map).ok);
  struct Case {
    const char* name;
    std::size_t at;
    std::uint32_t value;
    int bytes;
  };
  const std::size_t image = 22;
  // Directory fields sit at fixed offsets: the count at 4 and the first entry's body offset at 6 +
  // 12 = 18; the header fields follow from 22.
  const Case cases[] = {
      {"reserved", 0, 1, 2},
      {"type 2 (a cursor file)", 2, 2, 2},
      {"no images", 4, 0, 2},
      {"256 images", 4, 256, 2},
      {"directory past the end", 4, 200, 2},
      {"image past the end", 18, 100000, 4},
      {"image offset near 4 GiB", 18, 0xFFFFFFF0, 4},
      {"header size", image, 108, 4},
      {"header width", image + 4, 16, 4},
      {"header height", image + 8, 32, 4},
      {"header planes", image + 12, 2, 2},
      {"header bits (a 32-bit image)", image + 14, 32, 2},
      {"compressed", image + 16, 1, 4},
  };
  for (const Case& c : cases) {
    Bytes file = good;
    if (c.bytes == 2)
      test::SetU16(file, c.at, c.value);
    else
      test::SetU32(file, c.at, c.value);
    // A failed read must leave the caller's colour map as it was, checked through its first entry.
    FileColourMap untouched{};
    untouched.fill(9);
    EXPECT_FALSE(ReadIconFile(file, untouched).ok) << c.name;
    EXPECT_EQ(untouched[0], 9) << c.name;
  }
  // Every third length of the good file is tried, from empty up to one byte short.
  for (std::size_t size = 0; size < good.size(); size += 3) {
    const Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(ReadIconFile(prefix, map).ok) << size;
  }
}

TEST(IconFile, WrittenFile) {
  IconPixels pixels{};
  for (int i = 0; i < kIconPixels; ++i) pixels[i] = static_cast<PaletteIndex>(i % 224);
  // The leading byte shows that WriteIconFile appends; it is removed before the layout checks.
  Bytes file = {0xAA};  // writers append
  WriteIconFile(pixels, file);
  file.erase(file.begin());
  ASSERT_EQ(file.size(), kIconFileSize);
  const Bytes head(file.begin(), file.begin() + 22);
  // Directory entry: 32 x 32, colour count 0 (256 colours), 1 plane, 8 bits, body size 0x08A8 =
  // 2216 = 40 + 1024 + 1024 + 128, at offset 22.
  EXPECT_EQ(head, (Bytes{0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 1, 0, 8, 0, 0xA8, 0x08, 0, 0, 22, 0, 0, 0}));
  EXPECT_EQ(test::GetU32(file, 22), 40u);
  EXPECT_EQ(test::GetU32(file, 26), 32u);
  EXPECT_EQ(test::GetU32(file, 30), 64u);
  // At body offset 20 the image size field holds the 1024 pixel bytes only.
  EXPECT_EQ(test::GetU32(file, 42), 1024u);
  EXPECT_EQ(test::GetU32(file, 62), 0u);  // colour 0: black
  const auto& palette = StandardPalette();
  // Colour 2 starts at 62 + 8, and its third byte (offset 2) is red.
  EXPECT_EQ(file[62 + 4 * 2 + 2], palette[2].red);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), file.begin() + 62 + 1024));
  // The mask: bit set exactly where the pixel is transparent (every 224th).
  const std::size_t mask = 62 + 1024 + 1024;
  // Pixels 0 and 224 both hold index 0, so byte 0 and byte 224 / 8 = 28 of the mask each have
  // their top bit set.
  EXPECT_EQ(file[mask], 0x80);  // pixel 0
  EXPECT_EQ(file[mask + 1], 0);
  EXPECT_EQ(file[mask + 224 / 8], 0x80);

  FileColourMap map{};
  const IconRead read = ReadIconFile(file, map);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.consumed, kIconFileSize);
  for (int i = 0; i < kIconPixels; ++i) {
    const PaletteIndex p = pixels[i];
    // Indices 0 and 1 come back as they are; others go through their palette RGB and back, so
    // duplicate palette colours read as the index TrueColourToIndex picks.
    const PaletteIndex want = p < 2 ? p : TrueColourToIndex(palette[p].blue, palette[p].green, palette[p].red);
    ASSERT_EQ(read.pixels[i], want) << i;
  }
}

TEST(IconFile, CursorPlanes) {
  struct Case {
    PaletteIndex pixel;
    int and_bit, xor_bit;
  };
  const Case cases[] = {
      {0, 1, 0},   {1, 1, 1},   {49, 1, 1},  {50, 1, 1},  {62, 1, 1},  {63, 0, 1},  {65, 0, 0},
      {66, 0, 0},  {67, 0, 0},  {68, 0, 1},  {126, 0, 0}, {127, 0, 0}, {123, 0, 1}, {128, 1, 0}, {211, 1, 0}, {212, 0, 1}, {217, 0, 1},
      {218, 0, 0}, {223, 0, 0},
  };
  for (const Case& c : cases) {
    IconPixels pixels{};
    // Cursor rows run top first, so icon row 5 from the bottom lands on row 31 - 5 = 26.
    pixels[5 * 32 + 9] = c.pixel;  // icon row 5 from the bottom: cursor row 26
    const CursorPlanes cursor = IconToCursor(pixels);
    // Each cursor row is 4 bytes; column 9 is in byte 1 at bit 7 - 9 % 8 = 6.
    const std::size_t byte = 26 * 4 + 1;
    EXPECT_EQ((cursor.and_plane[byte] >> 6) & 1, c.and_bit) << int{c.pixel};
    EXPECT_EQ((cursor.xor_plane[byte] >> 6) & 1, c.xor_bit) << int{c.pixel};
    // Everything else is transparent.
    EXPECT_EQ(cursor.and_plane[0], 0xFF);
    EXPECT_EQ(cursor.xor_plane[0], 0);
  }
}

TEST(IconFile, CursorHotSpot) {
  IconPixels pixels{};
  CursorPlanes cursor = IconToCursor(pixels);
  EXPECT_EQ(cursor.hot_x, 16);
  EXPECT_EQ(cursor.hot_y, 16);

  // Observed mapping: column x and icon row r give hot_x = x + 1 and hot_y = 31 - r, so the
  // top-left pixel gives (1, 0).
  pixels[31 * 32 + 0] = 56;  // top-left corner on the screen
  cursor = IconToCursor(pixels);
  EXPECT_EQ(cursor.hot_x, 1);
  EXPECT_EQ(cursor.hot_y, 0);

  // Row 10 from the bottom is lower on the screen than row 31, and with both set the lower one
  // decides, giving (20 + 1, 31 - 10) = (21, 21).
  pixels[10 * 32 + 20] = 50;  // later in scan order (lower on the screen): wins
  pixels[20 * 32 + 3] = 63;   // not yellow
  cursor = IconToCursor(pixels);
  EXPECT_EQ(cursor.hot_x, 21);
  EXPECT_EQ(cursor.hot_y, 21);
}

}  // namespace
}  // namespace arbor
