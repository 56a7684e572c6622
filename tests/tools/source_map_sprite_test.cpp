// Maps and sprites in program source: map rows by icon names, sprites from
// PNG sheets, and dumps that write them so and build back byte for byte.
#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <map>

#include "graphics/palette.h"
#include "graphics/tile_packer.h"
#include "startup/image_container.h"
#include "startup/loader.h"
#include "startup/runtime.h"
#include "tools/source/source.h"
#include "source_files.h"
#include "support/fixtures.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

using test::Files;
using test::PalettePng;
using test::Hex;
using test::ReaderOf;

// Parses the built image's layout and copies out the raw bytes of one group, so tests can compare
// a group with hand-made bytes.
std::vector<std::uint8_t> GroupBytes(const std::vector<std::uint8_t>& image, Group group) {
  ImageLayout layout;
  std::string reason;
  EXPECT_TRUE(ParseImageLayout(image, layout, reason)) << reason;
  Bytes bytes = layout.GroupData(group);
  return {bytes.begin(), bytes.end()};
}

// The palette indices a sheet's entries stand for: entry 0 is transparent
// (whatever its colour), the others exact palette colours, Shadow among them.
constexpr PaletteIndex kEntryIndex[] = {kTransparent, kShadow, 7, 100, 222, kWhite};

// A sprite sheet of 3 phases x 2 directions of 4 x 3 pixels, every pixel
// telling its direction, phase and place apart from its neighbours.
constexpr int kPhases = 3, kDirections = 2, kWidth = 4, kHeight = 3;

// Gives entries 0 to 5. A step right adds 5 and a step down adds 3 (mod 6), so no pixel matches
// its neighbours; for example, column 1, row 1 gives 8 % 6 = 2.
std::uint8_t SheetEntry(int column, int row) { return static_cast<std::uint8_t>((column * 5 + row * 3) % 6); }

// Entry 0 has alpha 0 and a colour of its own; entries 1 to 5 carry the exact palette colours of
// kEntryIndex[1..5] at full alpha, so the build can map each back to its index.
std::vector<std::uint8_t> SheetPng() {
  const auto& palette = StandardPalette();
  std::vector<std::uint8_t> entries = {40, 50, 60, 0};
  for (int k = 1; k < 6; ++k) {
    const PaletteEntry& e = palette[kEntryIndex[k]];
    entries.insert(entries.end(), {e.red, e.green, e.blue, 255});
  }
  std::vector<std::uint8_t> pixels;
  // The sheet is 12 pixels wide (3 phases of 4) and 6 tall (2 directions of 3), written top row
  // first.
  for (int row = 0; row < kDirections * kHeight; ++row)
    for (int column = 0; column < kPhases * kWidth; ++column) pixels.push_back(SheetEntry(column, row));
  return PalettePng(kPhases * kWidth, kDirections * kHeight, entries, pixels);
}

// The pixels picture (direction, phase) must hold, rows bottom-up.
std::vector<std::uint8_t> ExpectedPicture(int direction, int phase) {
  // Row y of a picture comes from sheet row direction × 3 + (2 − y); for direction 1, y = 0 reads
  // sheet row 5, the sheet's bottom row.
  std::vector<std::uint8_t> out;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      out.push_back(kEntryIndex[SheetEntry(phase * kWidth + x, direction * kHeight + (kHeight - 1 - y))]);
  return out;
}

// tile.png is loaded twice, so icon 2 repeats icon 0's picture and has no name. Map rows are
// written top row first. Each cell line sets number fields n1 to n3 and flags f1 to f5.
constexpr const char* kProgram = R"(language en
global
  IconVariable grass = [0]
  IconVariable žula = [1]
  MapVariable land = [0]
  SpriteVariable walker = [0]
function main
  do
    ReturnCommand
icon file "tile.png"
icon file "tile2.png"
icon file "tile.png"
map width 3 height 2
  icons g=grass w=žula
  row g  w 2
  row žula g g
  cell 0 0 n1 5 f2
  cell 2 1 n2 1023 n3 127 f1 f3 f4 f5
sprite file "walk.png" phases 3 directions 2 standing 2 delay 40 level -5 steps 0.5
)";

Files MakeFiles() {
  Files files;
  const auto& palette = StandardPalette();
  std::vector<std::uint8_t> entries;
  // Both tiles use two exact palette colours, entries 1 and 2 of the standard palette's indices 3
  // and 150.
  for (int i : {3, 150}) entries.insert(entries.end(), {palette[i].red, palette[i].green, palette[i].blue, 255});
  std::vector<std::uint8_t> tile(32 * 32), tile2(32 * 32);
  // A pixel is entry 1 where k % 7 (tile) or k % 5 (tile2) is 0, and entry 0 elsewhere, so the two
  // files differ.
  for (std::size_t k = 0; k < tile.size(); ++k) tile[k] = k % 7 == 0, tile2[k] = k % 5 == 0;
  files["tile.png"] = PalettePng(32, 32, entries, tile);
  files["tile2.png"] = PalettePng(32, 32, entries, tile2);
  files["walk.png"] = SheetPng();
  return files;
}

// ReaderOf keeps a reference to files, which lives past this call. On failure the error is
// reported and the image is still returned.
std::vector<std::uint8_t> BuildOk(const std::string& source, const Files& files) {
  std::vector<std::uint8_t> image;
  SourceError error;
  EXPECT_TRUE(BuildProgramSource(source, ReaderOf(files), image, error))
      << error.line << ":" << error.column << ": " << error.message << "\n" << source;
  return image;
}

TEST(SourceMapSprite, MapCellsAreTheIconsAndValuesWritten) {
  Files files = MakeFiles();
  std::vector<std::uint8_t> image = BuildOk(kProgram, files);
  // Row 0 is the bottom row, the last one written; unnamed icon 2 by index.
  const std::uint32_t top_right = 1023u << 10 | 127u << 20 | 1u << 27 | 1u << 29 | 1u << 30 | 1u << 31;
  std::vector<std::uint8_t> expected;
  // Width 3 and height 2, then an icon and value for each cell, bottom row first. "row žula g g"
  // gives icons 1, 0, 0, and "row g w 2" gives 0, 1, 2.
  for (std::uint32_t v : {3u, 2u, 1u, 5u | 1u << 28, 0u, 0u, 0u, 0u, 0u, 0u, 1u, 0u, 2u, top_right}) PutU32(expected, v);
  EXPECT_EQ(GroupBytes(image, Group::Map), expected);

  Runtime rt;
  rt.image.bytes = image;
  std::string reason;
  ASSERT_TRUE(LoadImage(rt.image, rt.values, reason)) << reason;
  ASSERT_EQ(rt.values.maps.Count(), 1);
  // The map is reached through its handle's operator->.
  MapData& map = *rt.values.maps[0].operator->();
  EXPECT_EQ(map.Width, 3);
  EXPECT_EQ(map.Height, 2);
  // Cell 0 0 holds icon 1 (žula), and cell 2 1 holds icon 2, the one named only by index.
  EXPECT_EQ(map.At(0, 0).icon.Get(), rt.values.icons[1].Get());
  EXPECT_EQ(map.At(2, 1).icon.Get(), rt.values.icons[2].Get());
  EXPECT_EQ(map.At(2, 1).CellValue, top_right);
}

TEST(SourceMapSprite, SpriteSheetSplitsIntoPhasesAndDirections) {
  Files files = MakeFiles();
  std::vector<std::uint8_t> record = GroupBytes(BuildOk(kProgram, files), Group::Sprite);
  ASSERT_GE(record.size(), 32u);
  // Header fields sit at these offsets: phases at 0, directions at 4, standing at 8, 16-bit width
  // and height at 12 and 14, delay at 16, signed level at 20 and steps as a double at 24. Pictures
  // start at 32.
  EXPECT_EQ(ReadU32(record.data()), 3u);
  EXPECT_EQ(ReadU32(record.data() + 4), 2u);
  EXPECT_EQ(ReadU32(record.data() + 8), 2u);
  EXPECT_EQ(ReadU16(record.data() + 12), kWidth);
  EXPECT_EQ(ReadU16(record.data() + 14), kHeight);
  EXPECT_EQ(ReadU32(record.data() + 16), 40u);
  EXPECT_EQ(static_cast<std::int32_t>(ReadU32(record.data() + 20)), -5);
  EXPECT_EQ(ReadF64(record.data() + 24), 0.5);
  // Pictures in the order direction x phases + phase, each packed on its own.
  std::size_t at = 32;
  for (int d = 0; d < kDirections; ++d)
    for (int p = 0; p < kPhases; ++p) {
      ASSERT_LE(at + 4, record.size());
      // Each picture is a 4-byte size followed by that many packed bytes.
      const std::uint32_t size = ReadU32(record.data() + at);
      ASSERT_LE(at + 4 + size, record.size());
      // The buffer is pre-filled, so any pixel TileUnpack leaves untouched keeps the fill.
      std::vector<std::uint8_t> pixels(kWidth * kHeight, 0xEE);
      TileUnpackResult r = TileUnpack(pixels, {record.data() + at + 4, size}, pixels.size(), kWidth);
      EXPECT_TRUE(r.ok);
      EXPECT_EQ(r.consumed, size);
      EXPECT_EQ(pixels, ExpectedPicture(d, p)) << "direction " << d << " phase " << p;
      at += 4 + size;
    }
  // The last picture must end exactly at the end of the record.
  EXPECT_EQ(at, record.size());

  // Defaults: one picture, standing 1, delay 55, level 1000, 8 steps a tile.
  files["one.png"] = PalettePng(2, 2, {0, 0, 0, 0}, {0, 0, 0, 0});
  // one.png is 2 × 2 with a single entry, so the header reads 1, 1, 1 and 16-bit width and height
  // of 2.
  std::vector<std::uint8_t> plain = GroupBytes(BuildOk("sprite file \"one.png\"\n", files), Group::Sprite);
  ASSERT_GE(plain.size(), 32u);
  EXPECT_EQ(std::vector<std::uint8_t>(plain.begin(), plain.begin() + 16),
            (std::vector<std::uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 2, 0}));
  EXPECT_EQ(ReadU32(plain.data() + 16), 55u);
  EXPECT_EQ(ReadU32(plain.data() + 20), 1000u);
  EXPECT_EQ(ReadF64(plain.data() + 24), 8.0);
}

// Dumps with writers that keep the files in memory. `sheet_name` names the
// PNG of a sprite; by default it has a name of its own.
std::string Dump(const std::vector<std::uint8_t>& image, Files& written,
                 std::function<std::string(Group, std::uint32_t)> sheet_name = nullptr) {
  // Each group that falls back to bytes is stored under a group<N>.bin name, which the dump text
  // refers to.
  DumpFileWriter write = [&](Group g, const std::vector<std::uint8_t>& bytes) {
    std::string name = "group" + std::to_string(static_cast<int>(g)) + ".bin";
    written[name] = bytes;
    return name;
  };
  DumpPictureWriter write_picture = [&](Group g, std::uint32_t index, const std::vector<std::uint8_t>& png) {
    // Without sheet_name, Group::Picture files are named icon<N>, sprite sheets sprite<N>, and
    // other pictures picture<N>.
    std::string name = sheet_name ? sheet_name(g, index)
                       : (g == Group::Picture ? "icon" : g == Group::Sprite ? "sprite" : "picture") +
                             std::to_string(index) + ".png";
    written[name] = png;
    return name;
  };
  std::string text, error;
  EXPECT_TRUE(DumpProgramImage(image, write, write_picture, text, error)) << error;
  return text;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SourceMapSprite, DumpWritesRowsAndSheetsThatBuildTheSameImage) {
  Files files = MakeFiles();
  std::string source = kProgram;
  // The extra map uses only icon 0, so its dump lists only g=grass.
  source += "map width 2 height 1\n  row 0 0\n";  // all one icon, all values 0
  std::vector<std::uint8_t> image = BuildOk(source, files);

  Files written;
  std::string text = Dump(image, written);
  // Icons get short labels from their names (g, ž), and the unnamed icon gets i2. Within a map the
  // cells are padded to the widest label, so single spacing applies only where every label has one
  // character.
  EXPECT_TRUE(Has(text, "map width 3 height 2\n  icons g=grass ž=žula i2=2\n  row g  ž  i2\n  row ž  g  g\n"))
      << text;
  EXPECT_TRUE(Has(text, "  cell 0 0 n1 5 f2\n  cell 2 1 n2 1023 n3 127 f1 f3 f4 f5\n")) << text;
  EXPECT_TRUE(Has(text, "map width 2 height 1\n  icons g=grass\n  row g g\n")) << text;
  EXPECT_TRUE(Has(text, "sprite file \"sprite0.png\" phases 3 directions 2 standing 2 delay 40 level -5 steps 0.5\n"))
      << text;
  // Everything here has a readable form, so no raw group is written.
  EXPECT_FALSE(Has(text, "group MAP") || Has(text, "group SPRITE")) << text;

  // Building the dump text from the files it wrote must give the original image byte for byte.
  std::vector<std::uint8_t> rebuilt = BuildOk(text, written);
  EXPECT_EQ(rebuilt, image);
}

// Records the readable forms cannot say stay group bytes, and the dump
// still builds back to the same image.
TEST(SourceMapSprite, WhatTheFormsCannotSayStaysGroupBytes) {
  Files files = MakeFiles();
  std::vector<std::uint8_t> sprite = GroupBytes(BuildOk(kProgram, files), Group::Sprite);
  // One more byte behind the first picture than its packing needs.
  std::vector<std::uint8_t> padded(sprite.begin(), sprite.begin() + 32);
  const std::uint32_t first = ReadU32(sprite.data() + 32);
  PutU32(padded, first + 1);
  padded.insert(padded.end(), sprite.begin() + 36, sprite.begin() + 36 + first);
  padded.push_back(0);
  padded.insert(padded.end(), sprite.begin() + 36 + first, sprite.end());
  std::vector<std::uint8_t> infinite_steps = sprite;
  const std::vector<std::uint8_t> inf = {0, 0, 0, 0, 0, 0, 0xF0, 0x7F};
  // Overwrites the steps double at offset 24.
  std::copy(inf.begin(), inf.end(), infinite_steps.begin() + 24);
  std::vector<std::uint8_t> past_icons;  // a 1 x 1 map of icon 3 of 3
  // Width 1, height 1, then icon 3 with value 0, while base defines only icons 0 to 2.
  for (std::uint32_t v : {1u, 1u, 3u, 0u}) PutU32(past_icons, v);

  const std::string base = R"(language en
global
  IconVariable grass = [0]
icon file "tile.png"
icon file "tile2.png"
icon file "tile.png"
)";
  struct Case {
    const char* what;
    std::string source;
    const char* raw;  // the group that must stay bytes, or null
    const char* says;
  } cases[] = {
      {"padded picture", base + "group SPRITE count 1 hex \"" + Hex(padded) + "\"\n", "group SPRITE count 1", nullptr},
      {"infinite steps", base + "group SPRITE count 1 hex \"" + Hex(infinite_steps) + "\"\n", "group SPRITE count 1",
       nullptr},
      {"icon past the icons", base + "group MAP count 1 hex \"" + Hex(past_icons) + "\"\n", "group MAP count 1",
       nullptr},
      // Two declarations give icons 0 and 1 one name: cells use indices.
      {"shared name",
       "language en\nglobal\n  IconVariable grass = [0]\n  IconVariable grass = [1]\nicon file \"tile.png\"\n"
       "icon file \"tile2.png\"\nmap width 2 height 1\n  row 0 1\n",
       nullptr, "icons i0=0 i1=1\n  row i0 i1\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image = BuildOk(c.source, files);
    Files written;
    std::string text = Dump(image, written);
    if (c.raw) {
      EXPECT_TRUE(Has(text, c.raw)) << c.what << "\n" << text;
    }
    if (c.says) {
      EXPECT_TRUE(Has(text, c.says)) << c.what << "\n" << text;
    }
    // In every case icon 0 is still written as a file.
    EXPECT_TRUE(Has(text, "icon file \"icon0.png\"")) << c.what << "\n" << text;
    EXPECT_EQ(BuildOk(text, written), image) << c.what;
  }
}

TEST(SourceMapSprite, SheetNamedLikeAPictureFallsBackToBytes) {
  // A writer that knows only icons from the rest gives sprite 0 the name of
  // picture 0: the sheet overwrites it, so the sprite stays bytes and the
  // picture's file is written again.
  Files files = MakeFiles();
  std::string source = kProgram;
  source += "picture file \"tile2.png\"\n";
  std::vector<std::uint8_t> image = BuildOk(source, files);
  Files written;
  std::string text = Dump(image, written, [](Group g, std::uint32_t index) {
    return (g == Group::Picture ? "icon" : "picture") + std::to_string(index) + ".png";
  });
  // The standalone picture keeps its file form, while the sprite, whose sheet would overwrite
  // picture0.png, is written as group bytes.
  EXPECT_TRUE(Has(text, "picture file \"picture0.png\"")) << text;
  EXPECT_TRUE(Has(text, "group SPRITE count 1")) << text;
  // Even so, the dump builds back to the same image.
  EXPECT_EQ(BuildOk(text, written), image);
}

TEST(SourceMapSprite, MistakesAreErrorsAtTheirPlace) {
  Files files = MakeFiles();
  // A 7 × 6 sheet splits into neither 2 phases (7 is odd) nor 4 directions (6 is not a multiple of
  // 4).
  files["odd.png"] = PalettePng(7, 6, {0, 0, 0, 0}, std::vector<std::uint8_t>(42, 0));
  const std::string head = "language en\nglobal\n  IconVariable grass = [0]\nicon file \"tile.png\"\n";
  struct Case {
    std::string body;
    int line, column;
    const char* says;
  } cases[] = {
      {"map width 2 height 1\n  row grass gras\n", 6, 13, "no global icon named 'gras'"},
      {"map width 2 height 1\n  icons g=grassy\n  row g g\n", 6, 11, "no global icon named 'grassy'"},
      {"map width 2 height 1\n  row grass 1\n", 6, 13, "there is no icon 1; the program has 1 icon"},
      {"map width 2 height 1\n  row 0 0 0\n", 6, 11, "more than 2 cells; the map is 2 wide"},
      {"map width 2 height 2\n  row 0 0\n  row 0\n", 7, 8, "this row has 1 cells; the map is 2 wide"},
      {"map width 2 height 2\n  row 0 0\n", 5, 5, "2 rows high but has 1 row"},
      {"map width 1 height 1\n  row 0\n  row 0\n", 7, 3, "one too many"},
      {"map width 2\n  row 0 0\n", 5, 12, "needs its width N and height N"},
      {"map width 0 height 1\n", 5, 5, "width is 1 to"},
      {"map width 5000 height 5000\n", 5, 5, "at most 16777216 cells"},
      {"map width 1 height 1\n  row 0\n  cell 0 0 n1 1024\n", 7, 15, "cell number 1 is 0 to 1023"},
      {"map width 1 height 1\n  row 0\n  cell 0 0 n3 128\n", 7, 15, "cell number 3 is 0 to 127"},
      {"map width 1 height 1\n  row 0\n  cell 0 0 f1 f1\n", 7, 15, "f1 is given twice"},
      {"map width 1 height 1\n  row 0\n  cell 1 0 f1\n", 7, 8, "cell 1 0 is outside the 1 x 1 map"},
      {"map width 1 height 1\n  row 0\n  cell 0 0\n  cell 0 0 n2 1\n", 8, 3, "given twice"},
      {"map width 1 height 1\n  row 0\n  colour 0 0\n", 7, 3, "expected row, icons or cell"},
      {"sprite file \"odd.png\" phases 2\n", 5, 13, "7 x 6 pixels, which does not split into 2 phases"},
      {"sprite phases 3 directions 4 file \"odd.png\"\n", 5, 35, "4 directions down"},
      {"sprite phases 0 file \"odd.png\"\n", 5, 8, "phases is 1 to"},
      {"sprite file \"odd.png\" level 3000000000\n", 5, 23, "level is a 32-bit signed number"},
      {"sprite phases 1\n", 5, 16, "a sprite needs file"},
      {"sprite file \"none.png\"\n", 5, 13, "cannot read 'none.png'"},
      {"sprite file \"odd.png\" speed 3\n", 5, 23, "unknown sprite setting 'speed'"},
      {"sprite [1] file \"odd.png\"\n", 5, 8, "sprite 0 is never given"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image;
    SourceError error;
    // Each case must fail, at the exact line and column given, with a message that contains the
    // expected text. A 5000 × 5000 map has 25,000,000 cells, above the 16777216 limit.
    EXPECT_FALSE(BuildProgramSource(head + c.body, ReaderOf(files), image, error)) << c.body;
    EXPECT_EQ(error.line, c.line) << c.body << error.message;
    EXPECT_EQ(error.column, c.column) << c.body << error.message;
    EXPECT_TRUE(Has(error.message, c.says)) << c.body << error.message;
  }
}

}  // namespace
}  // namespace arbor
