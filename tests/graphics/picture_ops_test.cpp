// Picture operations on small pictures: resizing, brightness, rotation,
// mirroring, masks, colours, and pictures from icons and maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "graphics/map.h"
#include "graphics/palette.h"
#include "graphics/picture_ops.h"
#include "graphics/pictures.h"
#include "startup/runtime.h"

namespace arbor {
namespace {

constexpr double kPi = std::numbers::pi;
using Pixels = std::vector<std::uint8_t>;

// Builds a picture of the given size and fills it. The size check reports a case whose pixel list
// does not hold exactly w * h entries.
Picture Make(std::int32_t w, std::int32_t h, const Pixels& pixels) {
  Picture p = NewPicture(w, h);
  std::span<std::uint8_t> out = WritablePixels(p);
  EXPECT_EQ(out.size(), pixels.size());
  std::copy(pixels.begin(), pixels.end(), out.begin());
  return p;
}

// Copies the pixels out, so results compare by vector equality and print on failure.
Pixels Of(Picture p) {
  std::span<const std::uint8_t> in = PixelsOf(p);
  return {in.begin(), in.end()};
}

// Equality is defaulted so EXPECT_EQ can compare a width and height in one step.
struct Size {
  std::int32_t w, h;
  friend bool operator==(const Size&, const Size&) = default;
};
Size SizeOf(const Picture& p) { return {p->Width, p->Height}; }

// Every test holds a Runtime for its whole body, as the other picture tests do before they make
// pictures.
class PictureOps : public ::testing::Test {
 protected:
  Runtime runtime;
};

// Each output pixel takes source index floor(i * old / new). For 2 to 4, outputs 0 to 3 take 0, 0,
// 1, 1. For rows 2 to 3, outputs take 0, 0 and floor(2 * 2 / 3) = 1, so the first row appears
// twice.
TEST_F(PictureOps, NearestResize) {
  struct Case {
    std::int32_t w, h;
    Pixels in;
    std::int32_t new_w, new_h;
    Pixels out;
  } cases[] = {
      {2, 1, {10, 20}, 4, 1, {10, 10, 20, 20}},
      {3, 1, {10, 20, 30}, 2, 1, {10, 20}},      // floor(1 x 3 / 2) = 1
      {4, 1, {10, 20, 30, 40}, 1, 1, {10}},
      {1, 2, {10, 20}, 2, 3, {10, 10, 10, 10, 20, 20}},
      {2, 2, {10, 20, 30, 40}, 2, 2, {10, 20, 30, 40}},
  };
  for (const Case& c : cases) {
    Picture source = Make(c.w, c.h, c.in);
    Picture out = ResizeNearest(source, c.new_w, c.new_h);
    EXPECT_EQ(SizeOf(out), (Size{c.new_w, c.new_h}));
    EXPECT_EQ(Of(out), c.out);
  }
}

// Each call passes a picture, the wanted width and height, and two flags that stay the same in
// every call here.
TEST_F(PictureOps, ResizeSizesAsProgramsGiveThem) {
  Picture wide = Make(3, 1, {10, 20, 30});
  // A zero side or the empty picture: the empty picture.
  EXPECT_TRUE(ResizePicture(wide, 0, 5, false, true).IsEmpty());
  EXPECT_TRUE(ResizePicture(wide, 5, 0, false, true).IsEmpty());
  Picture empty;
  EXPECT_TRUE(ResizePicture(empty, 64, 64, false, true).IsEmpty());
  // Both sides beyond the limit: unchanged, the same block.
  EXPECT_TRUE(ResizePicture(wide, 64000000, -64000000, false, true).SameBlock(wide));
  // -W with W the old width mirrors without resizing.
  Picture mirrored = ResizePicture(wide, -3, 1, false, true);
  EXPECT_EQ(Of(mirrored), (Pixels{30, 20, 10}));
  EXPECT_EQ(Of(wide), (Pixels{10, 20, 30}));  // the operand is left alone
  // Shrinking mirrors after resizing: [10 20] mirrored, not [30 20].
  EXPECT_EQ(Of(ResizePicture(wide, -2, 1, false, true)), (Pixels{20, 10}));
  // Growing mirrors first: [30 20 10] stretched.
  EXPECT_EQ(Of(ResizePicture(wide, -6, 1, false, true)), (Pixels{30, 30, 20, 20, 10, 10}));
  // One side beyond: the aspect ratio decides it, whatever its sign.
  Picture tall = Make(2, 4, Pixels(8, 50));
  // `tall` is 2 x 4. With the width beyond the limit and the height 8, the width follows as 8 * 2
  // / 4 = 4. With the height beyond and the width 3, the height is 3 * 4 / 2 = 6. INT64_MIN counts
  // as beyond, so height 2 gives width 1.
  EXPECT_EQ(SizeOf(ResizePicture(tall, 40000, 8, false, true)), (Size{4, 8}));
  EXPECT_EQ(SizeOf(ResizePicture(tall, 3, -40000, false, true)), (Size{3, 6}));
  EXPECT_EQ(SizeOf(ResizePicture(tall, INT64_MIN, 2, false, true)), (Size{1, 2}));
}

// The kernel values match the Mitchell–Netravali filter with B = C = 1/3: 8/9 at 0, 1/18 at ±1,
// and 0 from 2 outwards. Every resampling case must give one tap per output sample, weights that
// sum to 1, and a source range inside [0, n).
TEST_F(PictureOps, MitchellFilterWeights) {
  EXPECT_NEAR(MitchellKernel(0), 8.0 / 9, 1e-12);
  EXPECT_NEAR(MitchellKernel(1), 1.0 / 18, 1e-12);
  EXPECT_NEAR(MitchellKernel(-1), 1.0 / 18, 1e-12);
  EXPECT_NEAR(MitchellKernel(2), 0, 1e-12);
  EXPECT_EQ(MitchellKernel(2.5), 0);
  struct Case {
    std::int32_t n, m;
  } cases[] = {{1, 1}, {2, 4}, {4, 2}, {3, 7}, {10, 3}, {1, 5}, {5, 1}};
  for (const Case& c : cases) {
    std::vector<ResampleTap> taps = ResampleTaps(c.n, c.m);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.m));
    for (const ResampleTap& tap : taps) {
      double sum = 0;
      for (double w : tap.weights) sum += w;
      EXPECT_NEAR(sum, 1, 1e-9) << c.n << " -> " << c.m;
      EXPECT_GE(tap.first, 0);
      EXPECT_LE(tap.first + static_cast<std::int32_t>(tap.weights.size()), c.n);
    }
  }
  // Halving: sample 1 is centred on source 2 and reaches 4 source samples
  // on either side (filter width 2).
  std::vector<ResampleTap> half = ResampleTaps(8, 4);
  // The reach from -2 to 6 is clipped at 0, which leaves 7 weights for source samples 0 through 6.
  EXPECT_EQ(half[1].first, 0);
  EXPECT_EQ(half[1].weights.size(), 7u);
}

// Weights that sum to 1 turn a flat source back into the same colour, with dithering on or off,
// and transparent pixels stay transparent.
TEST_F(PictureOps, SmoothResizeKeepsFlatColoursAndTransparency) {
  struct Case {
    std::uint8_t colour;
    std::int32_t new_w, new_h;
  } cases[] = {{kWhite, 5, 3}, {kBlack, 1, 1}, {kTransparent, 7, 2}, {kWhite, 4, 4}};
  for (const Case& c : cases) {
    Picture source = Make(4, 4, Pixels(16, c.colour));
    for (bool dither : {false, true}) {
      Picture out = ResizeSmooth(source, c.new_w, c.new_h, dither);
      EXPECT_EQ(SizeOf(out), (Size{c.new_w, c.new_h}));
      EXPECT_EQ(Of(out), Pixels(static_cast<std::size_t>(c.new_w * c.new_h), c.colour));
    }
  }
}

// Only the ends are checked, because the blended middle depends on the palette.
TEST_F(PictureOps, SmoothResizeBlendsAnEdge) {
  // Black and white halves doubled: the ends keep their colours.
  Picture source = Make(4, 1, {kBlack, kBlack, kWhite, kWhite});
  Picture out = ResizeSmooth(source, 8, 1, false);
  Pixels p = Of(out);
  EXPECT_EQ(p.front(), kBlack);
  EXPECT_EQ(p.back(), kWhite);
}

// Factor 1, NaN and -1 with the second flag set all return the operand's own block. Transparent
// and shadow pixels pass through every factor unchanged.
TEST_F(PictureOps, Brightness) {
  const std::uint8_t c = TrueColourToIndex(100, 100, 100);
  Picture source = Make(5, 1, {kTransparent, kShadow, c, 230, kWhite});
  EXPECT_TRUE(ScaleBrightness(source, 1, false).SameBlock(source));
  EXPECT_TRUE(ScaleBrightness(source, -1, true).SameBlock(source));
  EXPECT_TRUE(ScaleBrightness(source, std::nan(""), false).SameBlock(source));
  const std::uint8_t black = TrueColourToIndex(0, 0, 0);
  EXPECT_EQ(Of(ScaleBrightness(source, 0, false)), (Pixels{kTransparent, kShadow, black, kBlack, black}));
  EXPECT_EQ(Of(ScaleBrightness(source, 0, true)), (Pixels{kTransparent, kShadow, black, black, black}));
  // Brighter: white stays white, a grey gets lighter; huge factors saturate.
  Pixels bright = Of(ScaleBrightness(source, 2, false));
  EXPECT_EQ(bright[4], kWhite);
  const PaletteEntry& e = StandardPalette()[c];
  // Each channel of the grey is doubled and clamped at 255 before it is mapped back to an index.
  EXPECT_EQ(bright[2], TrueColourToIndex(static_cast<std::uint8_t>(std::min(255, e.blue * 2)),
                                         static_cast<std::uint8_t>(std::min(255, e.green * 2)),
                                         static_cast<std::uint8_t>(std::min(255, e.red * 2))));
  // A huge factor saturates to white even when it is negative.
  EXPECT_EQ(Of(ScaleBrightness(source, -1e300, false))[2], TrueColourToIndex(255, 255, 255));
  EXPECT_EQ(Of(source), (Pixels{kTransparent, kShadow, c, 230, kWhite}));
}

// Angles within a small tolerance of a quarter turn are done exactly, so π/2 + 0.00009 matches
// π/2. Angles are taken modulo a full turn, so 5π/2 gives the same result as π/2, and -π/2 the
// same as 3π/2.
TEST_F(PictureOps, ExactTurns) {
  // 3 x 2, row 0 at the bottom: 1 2 3 / 4 5 6.
  Picture source = Make(3, 2, {11, 12, 13, 14, 15, 16});
  struct Case {
    double angle;
    Size size;
    Pixels out;
  } cases[] = {
      // new (x, y) = old (y, height - 1 - x)
      {kPi / 2, {2, 3}, {14, 11, 15, 12, 16, 13}},
      {kPi / 2 + 0.00009, {2, 3}, {14, 11, 15, 12, 16, 13}},
      {kPi, {3, 2}, {16, 15, 14, 13, 12, 11}},
      {3 * kPi / 2, {2, 3}, {13, 16, 12, 15, 11, 14}},
      {-kPi / 2, {2, 3}, {13, 16, 12, 15, 11, 14}},
      {5 * kPi / 2, {2, 3}, {14, 11, 15, 12, 16, 13}},
  };
  for (const Case& c : cases) {
    Picture out = RotatePicture(source, c.angle, false, true);
    EXPECT_EQ(SizeOf(out), c.size) << c.angle;
    EXPECT_EQ(Of(out), c.out) << c.angle;
  }
  // Angles near zero or a full turn, NaN and infinity all leave the picture as it is and return
  // the same block.
  for (double unchanged : {0.0, 2 * kPi + 0.00005, -2 * kPi, 0.00009, std::nan(""), HUGE_VAL})
    EXPECT_TRUE(RotatePicture(source, unchanged, true, true).SameBlock(source)) << unchanged;
  EXPECT_EQ(Of(source), (Pixels{11, 12, 13, 14, 15, 16}));
}

// A 45° turn of a flat square: p[5] is the bottom-right corner, and p[14] and p[21] are pixels (2,
// 2) and (3, 3) near the centre.
TEST_F(PictureOps, FreeRotation) {
  Picture square = Make(4, 4, Pixels(16, 50));
  Picture out = RotatePicture(square, kPi / 4, false, true);
  // The bounding box of a 4 x 4 square at 45 degrees: 5.66 + 0.4.
  EXPECT_EQ(SizeOf(out), (Size{6, 6}));
  Pixels p = Of(out);
  EXPECT_EQ(p[0], kTransparent);                  // corners lie outside
  EXPECT_EQ(p[5], kTransparent);
  EXPECT_EQ(p[2 * 6 + 2], 50);                    // the middle is the square
  EXPECT_EQ(p[3 * 6 + 3], 50);
  // Smoothing doubles, turns, then halves.
  Picture smooth = RotatePicture(square, kPi / 4, true, false);
  EXPECT_EQ(SizeOf(smooth), (Size{6, 6}));
  // A huge negative angle ends.
  EXPECT_EQ(RotatePicture(square, -1e300, false, true)->Width >= 1, true);
}

// `p` shares its block with `shared`, so mirroring it copies first and `shared` keeps the original
// pixels. In the mask case, only pixel (1, 0) lies under an opaque mask pixel and keeps 12; pixels
// outside the 2 x 1 mask become transparent. ExchangeColours swaps both ways, ReplaceColour
// changes one way, and exchanging a colour with itself changes nothing.
TEST_F(PictureOps, MirrorsMasksAndColours) {
  Picture p = Make(3, 2, {11, 12, 13, 14, 15, 16});
  Picture shared = p;
  MirrorHorizontal(p);
  EXPECT_EQ(Of(p), (Pixels{13, 12, 11, 16, 15, 14}));
  EXPECT_EQ(Of(shared), (Pixels{11, 12, 13, 14, 15, 16}));
  MirrorVertical(p);
  EXPECT_EQ(Of(p), (Pixels{16, 15, 14, 13, 12, 11}));

  Picture mask = Make(2, 1, {kTransparent, 77});  // smaller than the picture
  Picture m = shared;
  MaskPicture(m, mask);
  EXPECT_EQ(Of(m), (Pixels{kTransparent, 12, kTransparent, kTransparent, kTransparent, kTransparent}));
  Picture self = shared;
  Picture same = shared;
  MaskPicture(self, same);  // a picture masked by itself keeps its pixels
  EXPECT_EQ(Of(self), Of(shared));

  Picture c = Make(4, 1, {20, 30, 20, 40});
  ExchangeColours(c, 20, 30);
  EXPECT_EQ(Of(c), (Pixels{30, 20, 30, 40}));
  ReplaceColour(c, 30, 40);
  EXPECT_EQ(Of(c), (Pixels{40, 20, 40, 40}));
  ExchangeColours(c, 40, 40);
  EXPECT_EQ(Of(c), (Pixels{40, 20, 40, 40}));
}

TEST_F(PictureOps, PicturesFromIconsAndMaps) {
  Icon a = NewIcon(), b = NewIcon();
  for (std::uint8_t& p : WritablePixels(a)) p = 60;
  // Index 31 * 32 + 31 is column 31 of row 31, the top right, because rows count from the bottom.
  WritablePixels(b)[31 * 32 + 31] = 70;  // top right
  Picture from_icon = PictureFromIcon(a);
  EXPECT_EQ(SizeOf(from_icon), (Size{32, 32}));
  EXPECT_EQ(Of(from_icon), Pixels(kIconPixels, 60));

  // In the 64 x 64 picture, cell (1, 1) covers columns and rows 32 to 63. So p[63 * 64 + 63] is
  // icon b's top-right pixel, and p[32 * 64 + 32] is b's transparent pixel (0, 0).
  Map map = MakeMap(2, 2);
  map->At(0, 0).icon = a;
  map->At(1, 1).icon = b;
  Picture from_map = PictureFromMap(map);
  EXPECT_EQ(SizeOf(from_map), (Size{64, 64}));
  Pixels p = Of(from_map);
  EXPECT_EQ(p[0], 60);
  EXPECT_EQ(p[31 * 64 + 31], 60);
  EXPECT_EQ(p[31 * 64 + 32], kTransparent);  // cell (1, 0) is empty
  EXPECT_EQ(p[63 * 64 + 63], 70);
  EXPECT_EQ(p[32 * 64 + 32], kTransparent);

  // A map wider than 32768 pixels is cut there.
  Map wide = MakeMap(1025, 1);
  // 1025 cells of 32 pixels make 32800 pixels, so the width is cut to 32768.
  EXPECT_EQ(SizeOf(PictureFromMap(wide)), (Size{32768, 32}));
}

}  // namespace
}  // namespace arbor
