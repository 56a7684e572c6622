// The palette, its derived tables, the colour conversions, the error
// diffusion and the packed colour cube.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "graphics/palette.h"
#include "graphics/test_bits.h"

namespace arbor {
namespace {

TEST(Palette, EntriesFollowTheRule) {
  const auto& palette = StandardPalette();
  EXPECT_EQ(palette[0], (PaletteEntry{140, 34, 149, 0}));
  EXPECT_EQ(palette[1], (PaletteEntry{111, 30, 97, 0}));
  struct Case {
    int index;
    PaletteEntry entry;  // blue, green, red
  };
  const Case cases[] = {
      {2, {0, 0, 255, 0}},       // hue 0, base
      {3, {0, 0, 215, 0}},       // x 216 / 256
      {7, {0, 0, 43, 0}},        // x 44 / 256
      {8, {72, 72, 255, 0}},     // hue 1, base
      {13, {12, 12, 43, 0}},     // hue 1, darkest: 72 * 44 / 256 = 12.375
      {56, {0, 255, 255, 0}},    // hue 9: yellow
      {206, {210, 186, 255, 0}}, // hue 34, base
      {211, {36, 31, 43, 0}},
      {212, {255, 255, 255, 0}},
      {218, {115, 115, 115, 0}},
      {222, {23, 23, 23, 0}},
      {223, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(palette[c.index], c.entry) << c.index;
  const int greys[12] = {255, 231, 208, 185, 162, 139, 115, 92, 69, 46, 23, 0};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(palette[212 + k].red, greys[k]) << k;
  for (int i = 224; i < 256; ++i) EXPECT_EQ(palette[i], (PaletteEntry{0, 0, 0, 0})) << i;
}

TEST(Palette, ColourNumbersAndIndexToColour) {
  const auto& numbers = ColourNumberTable();
  EXPECT_EQ(numbers[0], 0xFF000000u);
  EXPECT_EQ(numbers[1], 0x70000000u);
  EXPECT_EQ(numbers[2], 0x000000FFu);
  EXPECT_EQ(numbers[8], 0x004848FFu);
  EXPECT_EQ(IndexToColour(0), 0xFF000000u);
  EXPECT_EQ(IndexToColour(1), 0x70000000u);
  EXPECT_EQ(IndexToColour(212), 0x00FFFFFFu);
  EXPECT_EQ(IndexToColour(223), 0u);
  EXPECT_EQ(IndexToColour(230), 0u);
  EXPECT_EQ(IndexToColour(255), 0u);
}

TEST(Palette, ColourToIndex) {
  struct Case {
    ColourNumber colour;
    PaletteIndex index;
  };
  const Case cases[] = {
      {0x000000FF, 2},           // pure red reads cube entry 63
      {0x00000000, 223},         // black
      {0x00FFFFFF, 212},         // white
      {0xFFFFFFFF, 0},           // -1, as every negative number: transparent
      {0x80000000, 0},
      {0xFF000000, 0},
      {0x70000000, 1},
      {0x60000000, 1},           // the shadow range starts here
      {0x7FFFFFFF, 1},
      {0x5FFFFFFF, 212},         // still the cube: white bits
      {0x0000FFFF, 56},          // yellow
      {0x00FF0000, 134},         // blue: hue 22
      {0x0100FF00, 80},          // bits above the colour are ignored below 0x60000000: green
  };
  for (const Case& c : cases) EXPECT_EQ(ColourToIndex(c.colour), c.index) << std::hex << c.colour;
  // Every palette colour lies in its own cube cell, which may hold a nearer
  // neighbour; the lookup itself must be the cube's.
  EXPECT_EQ(ColourToIndex(0x00123456), TrueColourToIndex(0x12, 0x34, 0x56));
}

TEST(Palette, DarkerShade) {
  const auto& darker = DarkerShade();
  struct Case {
    int index, darker;
  };
  const Case cases[] = {
      {0, 223},   {1, 223},   {2, 3},     {3, 4},     {6, 7},     {7, 223},   {8, 9},
      {13, 223},  {206, 207}, {211, 223}, {212, 214}, {213, 215}, {214, 216}, {215, 217},
      {216, 218}, {217, 223}, {218, 220}, {219, 221}, {220, 222}, {221, 223}, {222, 223},
      {223, 223}, {224, 223}, {255, 223},
  };
  for (const Case& c : cases) EXPECT_EQ(darker[c.index], c.darker) << c.index;
}

// The cube's rule, written as plainly as possible.
PaletteIndex NearestByRule(int b, int g, int r) {
  auto widen = [](int c) { return (c << 2) | (c >> 4); };
  const auto& palette = StandardPalette();
  int best = -1, best_distance = 1 << 30;
  for (int i = 2; i < kPaletteColours; ++i) {
    const int d = std::abs(widen(b) - palette[i].blue) + std::abs(widen(g) - palette[i].green) +
                  std::abs(widen(r) - palette[i].red);
    if (d < best_distance) best_distance = d, best = i;
  }
  return static_cast<PaletteIndex>(best);
}

TEST(Palette, ColourCubeFollowsTheRule) {
  const ColourCubeTable& cube = ColourCube();
  EXPECT_EQ(cube[0], 223);
  EXPECT_EQ(cube[63 * 4096 + 63 * 64 + 63], 212);
  EXPECT_EQ(cube[63], 2);
  EXPECT_EQ(*std::min_element(cube.begin(), cube.end()), 2);
  EXPECT_EQ(*std::max_element(cube.begin(), cube.end()), 223);
  // A spread of cells, and every cell of one plane, against the plain rule.
  for (std::size_t i = 0; i < cube.size(); i += 97) {
    const int b = static_cast<int>(i / 4096), g = static_cast<int>(i / 64 % 64), r = static_cast<int>(i % 64);
    ASSERT_EQ(cube[i], NearestByRule(b, g, r)) << b << "," << g << "," << r;
  }
  for (int g = 0; g < 64; ++g)
    for (int r = 0; r < 64; ++r) ASSERT_EQ(cube[31 * 4096 + g * 64 + r], NearestByRule(31, g, r));
  EXPECT_EQ(TrueColourToIndex(0, 0, 255), 2);
  EXPECT_EQ(TrueColourToIndex(3, 3, 3), 223);    // below the 6-bit step
  EXPECT_EQ(TrueColourToIndex(255, 255, 255), 212);
}

TEST(Palette, FileColourMap) {
  EXPECT_EQ(FileColourCount(0, 1), 2u);
  EXPECT_EQ(FileColourCount(0, 8), 256u);
  EXPECT_EQ(FileColourCount(5, 8), 5u);
  EXPECT_EQ(FileColourCount(0, 24), 1u << 24);

  const std::vector<std::uint8_t> table = {
      140, 34,  149, 0,  // the transparent colour exactly
      140, 34,  149, 1,  // the same with a reserved byte: an ordinary colour
      111, 30,  97,  0,  // the shadow colour
      0,   0,   255, 0,  // red
      255, 255, 255, 0,  // white
  };
  FileColourMap map;
  map.fill(77);
  BuildFileColourMap(map, table);
  EXPECT_EQ(map[0], kTransparent);
  EXPECT_EQ(map[1], TrueColourToIndex(140, 34, 149));
  EXPECT_NE(map[1], kTransparent);
  EXPECT_EQ(map[2], kShadow);
  EXPECT_EQ(map[3], 2);
  EXPECT_EQ(map[4], 212);
  for (int i = 5; i < 256; ++i) ASSERT_EQ(map[i], 223) << i;

  // No colours, or more than an index can name: the map stays.
  FileColourMap kept = map;
  BuildFileColourMap(kept, {});
  EXPECT_EQ(kept, map);
  std::vector<std::uint8_t> too_many(257 * 4, 0);
  BuildFileColourMap(kept, too_many);
  EXPECT_EQ(kept, map);
}

std::vector<std::uint8_t> Pixel(int blue, int green, int red, int t = 0, int s = 0) {
  return {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(red),
          static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)};
}

TEST(Palette, PixelsToIndicesTransparencyAndShadow) {
  struct Case {
    int t, s;
    PaletteIndex index;
  };
  const Case cases[] = {
      {255, 0, kTransparent}, {129, 200, kTransparent}, {128, 1, kShadow},
      {0, 129, kShadow},      {100, 29, kShadow},       {128, 0, 2},
      {0, 128, 2},
  };
  for (bool dither : {false, true}) {
    for (const Case& c : cases) {
      const auto pixel = Pixel(0, 0, 255, c.t, c.s);
      PaletteIndex out = 99;
      PixelsToIndices(pixel, 1, 1, dither, std::span(&out, 1));
      EXPECT_EQ(out, c.index) << c.t << "/" << c.s << " dither " << dither;
    }
  }
}

TEST(Palette, IndicesToPixelsAndBack) {
  std::vector<PaletteIndex> indices(256);
  for (int i = 0; i < 256; ++i) indices[i] = static_cast<PaletteIndex>(i);
  std::vector<std::uint8_t> pixels(256 * kTrueColourPixelSize);
  IndicesToPixels(indices, pixels);
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 5), Pixel(0, 0, 0, 255, 0));
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + 5, pixels.begin() + 10), Pixel(0, 0, 0, 0, 255));
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + 10, pixels.begin() + 15), Pixel(0, 0, 255));
  std::vector<PaletteIndex> back(256);
  PixelsToIndices(pixels, 16, 16, false, back);
  EXPECT_EQ(back[0], kTransparent);
  EXPECT_EQ(back[1], kShadow);
  const auto& palette = StandardPalette();
  for (int i = 2; i < 256; ++i)
    ASSERT_EQ(back[i], TrueColourToIndex(palette[i].blue, palette[i].green, palette[i].red)) << i;
}

// The error diffusion step by step on two rows of three pixels: each value is
// corrected by 5/8 of the errors left of it, above it and above-right of it.
TEST(Palette, ErrorDiffusionUsesLeftAboveAndAboveRight) {
  const auto& palette = StandardPalette();
  const int width = 3, height = 2;
  // Blue, green, red of each pixel; the middle of the top row is transparent.
  const int colours[6][3] = {{100, 60, 200}, {90, 140, 30}, {10, 250, 120},
                             {77, 77, 77},   {0, 0, 0},     {180, 20, 90}};
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 6; ++i) {
    const auto p = Pixel(colours[i][0], colours[i][1], colours[i][2], i == 4 ? 255 : 0);
    pixels.insert(pixels.end(), p.begin(), p.end());
  }
  std::vector<PaletteIndex> out(6);
  PixelsToIndices(pixels, width, height, true, out);

  int errors[2][3][3] = {};  // [row][column][channel]
  auto step = [&](int row, int column, int left0, const int (*left)[3], const int* above, const int* above_right) {
    int corrected[3];
    for (int c = 0; c < 3; ++c) {
      const int sum = (left0 ? (*left)[c] : 0) + (above ? above[c] : 0) + (above_right ? above_right[c] : 0);
      corrected[c] = std::clamp(colours[row * width + column][c] - sum * 5 / 8, 0, 255);
    }
    const PaletteIndex index = TrueColourToIndex(static_cast<std::uint8_t>(corrected[0]),
                                                 static_cast<std::uint8_t>(corrected[1]),
                                                 static_cast<std::uint8_t>(corrected[2]));
    const int chosen[3] = {palette[index].blue, palette[index].green, palette[index].red};
    for (int c = 0; c < 3; ++c) errors[row][column][c] = chosen[c] - colours[row * width + column][c];
    return index;
  };
  EXPECT_EQ(out[0], step(0, 0, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(out[1], step(0, 1, 1, &errors[0][0], nullptr, nullptr));
  EXPECT_EQ(out[2], step(0, 2, 1, &errors[0][1], nullptr, nullptr));
  EXPECT_EQ(out[3], step(1, 0, 0, nullptr, errors[0][0], errors[0][1]));
  EXPECT_EQ(out[4], kTransparent);  // and leaves no error
  EXPECT_EQ(out[5], step(1, 2, 0, nullptr, errors[0][2], nullptr));
  // The example is only worth something if the errors were not all zero.
  EXPECT_NE(errors[0][0][0] | errors[0][1][1] | errors[0][2][2], 0);
}

TEST(Palette, ErrorDiffusionKeepsTheAverageColour) {
  // A mid grey that no palette entry matches: dithered, the mean of the
  // chosen colours stays near it; undithered, every pixel is the same entry.
  const int side = 64;
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < side * side; ++i) {
    const auto p = Pixel(100, 128, 150);
    pixels.insert(pixels.end(), p.begin(), p.end());
  }
  std::vector<PaletteIndex> out(side * side);
  PixelsToIndices(pixels, side, side, true, out);
  const auto& palette = StandardPalette();
  double sums[3] = {};
  for (PaletteIndex index : out) sums[0] += palette[index].blue, sums[1] += palette[index].green, sums[2] += palette[index].red;
  EXPECT_NEAR(sums[0] / out.size(), 100, 4);
  EXPECT_NEAR(sums[1] / out.size(), 128, 4);
  EXPECT_NEAR(sums[2] / out.size(), 150, 4);
  EXPECT_GT(std::set<PaletteIndex>(out.begin(), out.end()).size(), 1u);

  PixelsToIndices(pixels, side, side, false, out);
  EXPECT_EQ(std::count(out.begin(), out.end(), TrueColourToIndex(100, 128, 150)), side * side);
}

TEST(Palette, UnpacksAPackedColourCube) {
  const ColourCubeTable& cube = ColourCube();
  std::vector<std::uint8_t> resource = {'h', 'e', 'a', 'd', 'e', 'r'};  // skipped
  const std::vector<std::uint8_t> packed = test::PackResource(cube);
  resource.insert(resource.end(), packed.begin(), packed.end());
  // Large runs of one index: back references must have been used.
  EXPECT_LT(packed.size(), cube.size() / 4) << packed.size();
  auto unpacked = std::make_unique<ColourCubeTable>();
  ASSERT_TRUE(UnpackColourCubeResource(resource, *unpacked));
  EXPECT_TRUE(*unpacked == cube);

  // Cut short: less output and no failure of any other kind.
  resource.resize(resource.size() / 2);
  EXPECT_FALSE(UnpackColourCubeResource(resource, *unpacked));
  EXPECT_FALSE(UnpackColourCubeResource(std::vector<std::uint8_t>(5, 0), *unpacked));
}

TEST(Palette, UnpackResourceCodes) {
  // Hand-written streams: literals, overlapping matches, long matches, the
  // end marker and references before the start.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    std::size_t dest_size;
    std::size_t produced;
  };
  const std::vector<std::uint8_t> text = {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'x'};
  const std::vector<std::uint8_t> long_run(600, 7);
  std::vector<std::uint8_t> mixed;
  for (int i = 0; i < 5000; ++i) mixed.push_back(static_cast<std::uint8_t>((i * i) % 7 + (i / 300)));
  for (const auto* data : std::initializer_list<const std::vector<std::uint8_t>*>{&text, &long_run, &mixed}) {
    const auto packed = test::PackResource(*data);
    std::vector<std::uint8_t> out(data->size() + 10, 0xEE);
    EXPECT_EQ(UnpackResource(packed, out), data->size());  // the end marker stops it
    EXPECT_TRUE(std::equal(data->begin(), data->end(), out.begin()));
    EXPECT_EQ(out[data->size()], 0xEE);
    // A destination smaller than the data is filled and not passed.
    std::vector<std::uint8_t> small(data->size() / 2 + 1, 0);
    EXPECT_EQ(UnpackResource(packed, std::span(small).first(small.size() - 1)), small.size() - 1);
    EXPECT_TRUE(std::equal(small.begin(), small.end() - 1, data->begin()));
    EXPECT_EQ(small.back(), 0);
  }

  // A match that reaches before the start ends the data: flag word 0b10
  // (literal, match), 'a', then length 2 (bits 0,0 in the same word) and
  // low byte 5: offset 5 with one byte made.
  test::FlagWriter bad;
  bad.Literal('a');
  bad.Bit(1);
  bad.Bit(0);
  bad.Bit(0);
  bad.Byte(5);
  bad.Literal('b');
  std::vector<std::uint8_t> out(4, 0);
  EXPECT_EQ(UnpackResource(bad.Finish(), out), 1u);
  EXPECT_EQ(out[0], 'a');
}

}  // namespace
}  // namespace arbor
