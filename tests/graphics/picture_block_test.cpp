// Icon and picture blocks: decoding records of the image on first use, copy
// on write and the transparency classes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/palette.h"
#include "graphics/pictures.h"
#include "graphics/tile_packer.h"
#include "startup/runtime.h"

namespace arbor {
namespace {

// A record as the image holds it from its size field on: u32 packed size,
// then the packed pixels.
std::vector<std::uint8_t> Record(const std::vector<std::uint8_t>& pixels, std::size_t row_width) {
  std::vector<std::uint8_t> packed = TilePack(pixels, row_width);
  const auto size = static_cast<std::uint32_t>(packed.size());
  std::vector<std::uint8_t> record = {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                      static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
  record.insert(record.end(), packed.begin(), packed.end());
  return record;
}

std::vector<std::uint8_t> Gradient(std::size_t count) {
  std::vector<std::uint8_t> pixels(count);
  for (std::size_t i = 0; i < count; ++i) pixels[i] = static_cast<std::uint8_t>(2 + (i * 7 + i / 5) % 200);
  return pixels;
}

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> span) { return {span.begin(), span.end()}; }

TEST(PictureBlock, ImagePictureDecodesOnFirstUseAndDropsTheBias) {
  Runtime runtime;
  const std::vector<std::uint8_t> pixels = Gradient(7 * 5);
  const std::vector<std::uint8_t> record = Record(pixels, 7);
  Picture a = MakeImagePicture(7, 5, record.data());
  Picture b = a;
  EXPECT_EQ(a->DataState, kStateInImage);
  // The loader's handle is counted in the bias; b is one more.
  EXPECT_EQ(a->RefCount, kImageBias + 1);
  EXPECT_EQ(Bytes(PixelsOf(a)), pixels);
  EXPECT_EQ(a->DataState, kStateDecoded);
  EXPECT_EQ(a->RefCount, 2u);
  EXPECT_TRUE(a.SameBlock(b));  // decoded in place: both handles see it
  EXPECT_EQ(Bytes(PixelsOf(b)), pixels);
  DecodePicture(b);  // a second decode changes nothing
  EXPECT_EQ(b->RefCount, 2u);
}

TEST(PictureBlock, ImageIconDecodesOnFirstUse) {
  Runtime runtime;
  const std::vector<std::uint8_t> pixels = Gradient(kIconPixels);
  const std::vector<std::uint8_t> record = Record(pixels, kIconSize);
  Icon icon = MakeImageIcon(record.data());
  DecodeIcon(icon);
  EXPECT_EQ(icon->DataState, kStateDecoded);
  EXPECT_EQ(icon->RefCount, 1u);
  EXPECT_EQ(Bytes(PixelsOf(icon)), pixels);
}

TEST(PictureBlock, DamagedRecordsGiveTransparentPixels) {
  Runtime runtime;
  // A stream that ends at once, and a size that no picture may have.
  const std::vector<std::uint8_t> empty_record = {0, 0, 0, 0};
  Picture cut = MakeImagePicture(4, 3, empty_record.data());
  EXPECT_EQ(Bytes(PixelsOf(cut)), std::vector<std::uint8_t>(12, kTransparent));
  Picture huge = MakeImagePicture(0x7FFFFFFF, 0x7FFFFFFF, empty_record.data());
  EXPECT_EQ(PixelsOf(huge).size(), static_cast<std::size_t>(kIconPixels));
  EXPECT_EQ(huge->Width, kIconSize);
  EXPECT_EQ(huge->RefCount, 1u);
}

TEST(PictureBlock, ChangesCopyASharedBlockWithItsState) {
  Runtime runtime;
  Picture a = NewPicture(3, 2);
  for (std::uint8_t& p : WritablePixels(a)) p = 50;
  EXPECT_EQ(TransparencyClass(a), kStateOpaque);
  const std::uint8_t* own = a->Pixels;
  WritablePixels(a)[0] = 51;  // sole owner: no copy, but the class is gone
  EXPECT_EQ(a->Pixels, own);
  EXPECT_EQ(a->DataState, kStateDecoded);
  EXPECT_EQ(TransparencyClass(a), kStateOpaque);

  Picture b = a;
  MakePrivate(b);
  EXPECT_FALSE(a.SameBlock(b));
  EXPECT_EQ(b->DataState, kStateOpaque);  // the copy keeps the class
  EXPECT_EQ(a->RefCount, 1u);
  EXPECT_EQ(b->RefCount, 1u);
  WritablePixels(b)[1] = kTransparent;
  EXPECT_EQ(PixelsOf(a)[1], 50);
  EXPECT_EQ(PixelsOf(b)[1], kTransparent);
  EXPECT_EQ(b->DataState, kStateDecoded);

  // The empty blocks are never written.
  Picture empty;
  WritablePixels(empty)[0] = 9;
  EXPECT_FALSE(empty.IsEmpty());
  Picture other_empty;
  EXPECT_EQ(PixelsOf(other_empty)[0], kTransparent);
  Icon icon;
  WritablePixels(icon)[0] = 9;
  EXPECT_FALSE(icon.IsEmpty());
  Icon other;
  EXPECT_EQ(PixelsOf(other)[0], kTransparent);
}

TEST(PictureBlock, ImageBlocksAreCopiedNotChanged) {
  Runtime runtime;
  const std::vector<std::uint8_t> pixels = Gradient(4 * 4);
  const std::vector<std::uint8_t> record = Record(pixels, 4);
  Picture list_entry = MakeImagePicture(4, 4, record.data());
  Picture value = list_entry;
  WritablePixels(value)[0] = 99;
  EXPECT_FALSE(value.SameBlock(list_entry));
  EXPECT_EQ(Bytes(PixelsOf(list_entry)), pixels);
}

TEST(PictureBlock, TransparencyClasses) {
  Runtime runtime;
  struct Case {
    std::vector<std::uint8_t> pixels;
    std::uint32_t expected;
  } cases[] = {
      {{0, 0, 0, 0}, kStateInvisible},
      {{50, 60, 70, 212}, kStateOpaque},
      {{50, 0, 70, 212}, kStatePartly},
      {{50, 1, 70, 212}, kStatePartly},  // a shadow pixel is not opaque
      {{1, 1, 1, 1}, kStatePartly},      // shadows only: something is drawn
  };
  for (const Case& c : cases) {
    Picture p = NewPicture(2, 2);
    std::span<std::uint8_t> out = WritablePixels(p);
    std::copy(c.pixels.begin(), c.pixels.end(), out.begin());
    EXPECT_EQ(TransparencyClass(p), c.expected);
    EXPECT_EQ(p->DataState, c.expected);
  }
  Icon icon;
  EXPECT_EQ(ClassifyPixels(PixelsOf(icon)), kStateInvisible);
}

}  // namespace
}  // namespace arbor
