// Pictures as RGBA textures: palette, orientation, sizes and levels.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/palette.h"
#include "render3d/texture_image.h"

namespace arbor {
namespace {

using Rgba = std::array<int, 4>;

Rgba At(const TextureLevel& level, int x, int y) {
  const std::uint8_t* p = &level.rgba[(static_cast<std::size_t>(y) * level.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

Rgba Opaque(PaletteIndex index) {
  const PaletteEntry& e = StandardPalette()[index];
  return {e.red, e.green, e.blue, 255};
}

void ExpectSizes(const TextureImage& image, std::vector<std::pair<int, int>> sizes) {
  ASSERT_EQ(image.levels.size(), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(image.levels[i].width, sizes[i].first) << "level " << i;
    EXPECT_EQ(image.levels[i].height, sizes[i].second) << "level " << i;
    EXPECT_EQ(image.levels[i].rgba.size(), static_cast<std::size_t>(sizes[i].first * sizes[i].second * 4));
  }
}

TEST(TextureImage, PictureGrowsToPowersOfTwoTopRowFirst) {
  // 3 x 5, row 0 at the bottom; the four corners in their own colours.
  std::vector<std::uint8_t> pixels(15, kWhite);
  pixels[0] = 2;        // bottom left
  pixels[2] = 8;        // bottom right
  pixels[12] = 56;      // top left
  pixels[14] = kBlack;  // top right
  const TextureImage image = MakeTextureImage(pixels, 3, 5, {}, true);
  ExpectSizes(image, {{4, 8}, {2, 4}, {1, 2}, {1, 1}});
  const TextureLevel& top = image.levels[0];
  EXPECT_EQ(At(top, 0, 0), Opaque(56));
  EXPECT_EQ(At(top, 3, 0), Opaque(kBlack));
  EXPECT_EQ(At(top, 0, 7), Opaque(2));
  EXPECT_EQ(At(top, 3, 7), Opaque(8));
  EXPECT_EQ(At(top, 1, 4), Opaque(kWhite));
  EXPECT_EQ(MakeTextureImage(pixels, 3, 5, {}, false).levels.size(), 1u);
}

TEST(TextureImage, TransparentAndShadow) {
  const std::vector<std::uint8_t> pixels{kTransparent, kShadow, kWhite, 100};
  const TextureImage image = MakeTextureImage(pixels, 2, 2, {}, true);
  ExpectSizes(image, {{2, 2}, {1, 1}});
  EXPECT_EQ(At(image.levels[0], 0, 1), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(At(image.levels[0], 1, 1), (Rgba{0, 0, 0, 0x8F}));  // alpha 255 - 0x70
  EXPECT_EQ(At(image.levels[0], 0, 0), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(At(image.levels[0], 1, 0), Opaque(100));
}

TEST(TextureImage, BoxFilterIgnoresTheColourOfTransparentPixels) {
  // White beside transparent: the smaller level stays white, half covered.
  const std::vector<std::uint8_t> pixels{kWhite, kTransparent, kWhite, kTransparent};
  const TextureImage image = MakeTextureImage(pixels, 2, 2, {}, true);
  EXPECT_EQ(At(image.levels[1], 0, 0), (Rgba{255, 255, 255, 128}));
  // All transparent stays transparent black.
  const std::vector<std::uint8_t> clear(4, kTransparent);
  EXPECT_EQ(At(MakeTextureImage(clear, 2, 2, {}, true).levels[1], 0, 0), (Rgba{0, 0, 0, 0}));
}

TEST(TextureImage, NonSquareChainStopsEachSideAtOne) {
  const std::vector<std::uint8_t> pixels(16, kWhite);
  ExpectSizes(MakeTextureImage(pixels, 8, 2, {}, true), {{8, 2}, {4, 1}, {2, 1}, {1, 1}});
  ExpectSizes(MakeTextureImage(pixels, 1, 16, {}, true), {{1, 16}, {1, 8}, {1, 4}, {1, 2}, {1, 1}});
}

TEST(TextureImage, Limits) {
  // Black and white columns shrunk to half: grey.
  std::vector<std::uint8_t> stripes(8 * 2);
  for (int i = 0; i < 16; ++i) stripes[i] = i % 2 ? kBlack : kWhite;
  const TextureImage small = MakeTextureImage(stripes, 8, 2, {4, 4, 0}, false);
  ExpectSizes(small, {{4, 2}});
  EXPECT_EQ(At(small.levels[0], 2, 1), (Rgba{128, 128, 128, 255}));
  // A limit that is no power of two allows the one below it.
  ExpectSizes(MakeTextureImage(stripes, 8, 2, {6, 6, 0}, false), {{4, 2}});
  // Non-positive limits fall back to the largest side allowed.
  ExpectSizes(MakeTextureImage(stripes, 8, 2, {0, -1, 0}, false), {{8, 2}});
  // The aspect limit enlarges the smaller side...
  const std::vector<std::uint8_t> line(64, kWhite);
  ExpectSizes(MakeTextureImage(line, 64, 1, {2048, 2048, 8}, false), {{64, 8}});
  ExpectSizes(MakeTextureImage(line, 1, 64, {2048, 2048, 8}, false), {{8, 64}});
  // ...or, when that is at its limit, shrinks the larger.
  ExpectSizes(MakeTextureImage(line, 64, 1, {2048, 2, 8}, false), {{16, 2}});
  // Sides beyond 4096 are never made, whatever the back-end says.
  const std::vector<std::uint8_t> wide(5000, kWhite);
  ExpectSizes(MakeTextureImage(wide, 5000, 1, {1 << 20, 1 << 20, 0}, false), {{4096, 1}});
}

TEST(TextureImage, BadPicturesGiveOneTransparentPixel) {
  const std::vector<std::uint8_t> pixels(6, kWhite);
  struct Case {
    int width, height;
  };
  for (Case c : {Case{0, 0}, Case{-2, 3}, Case{3, -2}, Case{3, 3}, Case{0x7FFFFFFF, 0x7FFFFFFF}}) {
    const TextureImage image = MakeTextureImage(pixels, c.width, c.height, {}, true);
    ExpectSizes(image, {{1, 1}});
    EXPECT_EQ(At(image.levels[0], 0, 0), (Rgba{0, 0, 0, 0}));
  }
}

}  // namespace
}  // namespace arbor
