/*
 * Icon and picture blocks start either pointing at a packed record in the program image (state 4,
 * count kImageBias) or owning a freshly allocated pixel buffer (state 3, count 1). Pixel readers,
 * copy-on-write and transparency queries each run the decode step first, so a state-4 block is
 * unpacked in place at its first use. Decoding swaps Pixels for an owned buffer and drops the
 * image bias, so the count then matches the real handles. The transparency class is computed
 * lazily into DataState, and writable access resets it to 3.
 */
#include "graphics/pictures.h"

#include <cstring>

#include "graphics/image_files.h"
#include "graphics/palette.h"
#include "values/byte_order.h"
#include "graphics/tile_packer.h"
#include "startup/memory.h"
#include "values/block_alloc.h"

namespace arbor {
namespace {

// Unlike TransparentBlock, this fills with 0, which serves as the pixels of both static empty
// blocks.
std::uint8_t* ZeroedTile() {
  auto* pixels = static_cast<std::uint8_t*>(MemoryAlloc(kIconPixels));
  for (int i = 0; i < kIconPixels; ++i) pixels[i] = 0;
  return pixels;
}

// Only state 4 points into the program image; every other state owns its Pixels and Destroy must
// free them.
bool OwnsPixels(std::uint32_t state) { return state != kStateInImage; }

std::uint8_t* TransparentBlock(std::size_t size) {
  auto* pixels = static_cast<std::uint8_t*>(MemoryAlloc(static_cast<std::ptrdiff_t>(size)));
  std::memset(pixels, kTransparent, size);
  return pixels;
}

// The packed bytes of a record whose size field is at `record`; the loader
// has checked that they lie inside the image.
std::span<const std::uint8_t> PackedData(const std::uint8_t* record) {
  // The packed bytes start right after the 4-byte size field; that field gives their length.
  return {record + 4, ReadU32(record)};
}

std::size_t PixelCount(const PictureData& data) {
  // The product is taken in size_t, so a large side cannot overflow int32 arithmetic.
  return static_cast<std::size_t>(data.Width) * static_cast<std::size_t>(data.Height);
}

// The loader's handle adopted the bias as its own reference, so the bias
// stands for that handle too: dropping one less leaves the count equal to
// the handles that exist, which copy on write relies on.
constexpr std::uint32_t kDecodedBiasDrop = kImageBias - 1;

std::uint8_t* Owned(const std::uint8_t* pixels) { return const_cast<std::uint8_t*>(pixels); }

}  // namespace

IconData* IconData::Empty() {
  // Static storage with count 1 and a zeroed tile: Destroy is never reached for it through this
  // function.
  static IconData empty{1, kStateDecoded, nullptr, nullptr, 0, ZeroedTile()};
  return &empty;
}

void IconData::Destroy(IconData* data) {
  // A block still in state 4 points into the image, so only its header is released.
  if (OwnsPixels(data->DataState)) MemoryFree(const_cast<std::uint8_t*>(data->Pixels));
  DeleteBlock(data);
}

Icon MakeImageIcon(const std::uint8_t* record) {
  // The block starts at count kImageBias, not 1, and keeps the record pointer as Pixels until
  // decoded.
  return Icon::Adopt(NewBlock<IconData>(kImageBias, kStateInImage, nullptr, nullptr, 0u, record));
}

Icon MakeBlankIcon() {
  // The 1024 bytes are left unfilled; the caller must write every pixel before it is read.
  auto* pixels = static_cast<std::uint8_t*>(MemoryAlloc(kIconPixels));
  return Icon::Adopt(NewBlock<IconData>(1u, kStateDecoded, nullptr, nullptr, 0u, pixels));
}

PictureData* PictureData::Empty() {
  static PictureData empty{1, kStateDecoded, kIconSize, kIconSize, ZeroedTile(), -1, {}, {}};
  return &empty;
}

void PictureData::Destroy(PictureData* data) {
  if (OwnsPixels(data->DataState)) MemoryFree(const_cast<std::uint8_t*>(data->Pixels));
  // Each 3D buffer in derived is freed along with the block.
  for (void* buffer : data->derived) MemoryFree(buffer);
  DeleteBlock(data);
}

Picture MakeImagePicture(std::int32_t width, std::int32_t height, const std::uint8_t* record) {
  return Picture::Adopt(
      NewBlock<PictureData>(kImageBias, kStateInImage, width, height, record, -1));
}

Picture NewPicture(std::int32_t width, std::int32_t height) {
  // Sizes below 1 are clamped, so NewPicture(0, 5) gives a 1 x 5 picture.
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  return Picture::Adopt(NewBlock<PictureData>(1u, kStateDecoded, width, height,
                                              static_cast<const std::uint8_t*>(TransparentBlock(count)), -1));
}

Icon NewIcon() {
  return Icon::Adopt(NewBlock<IconData>(1u, kStateDecoded, nullptr, nullptr, 0u,
                                        static_cast<const std::uint8_t*>(TransparentBlock(kIconPixels))));
}

void DecodeIcon(Icon& icon) {
  IconData* data = icon.Get();
  if (data->DataState != kStateInImage) return;
  std::uint8_t* pixels = TransparentBlock(kIconPixels);
  // A damaged stream leaves the rest Transparent; the program goes on.
  TileUnpack({pixels, static_cast<std::size_t>(kIconPixels)}, PackedData(data->Pixels), kIconPixels, kIconSize);
  // Pixels is replaced in the shared block itself, so every handle of it sees the decoded tile.
  data->Pixels = pixels;
  // With kImageBias - 1 removed, a block held by just the loader's handle falls to count 1.
  data->RefCount -= kDecodedBiasDrop;
  data->DataState = kStateDecoded;
}

void DecodePicture(Picture& picture) {
  PictureData* data = picture.Get();
  if (data->DataState != kStateInImage) return;
  // A record may claim any size up to 2^31 a side in a few bytes; no
  // operation takes pictures beyond 32768 a side, so such a record is
  // damaged and shows as a transparent tile rather than ending the program.
  if (data->Width > kMaxPictureSide || data->Height > kMaxPictureSide || data->Width < 1 || data->Height < 1) {
    // The damaged picture becomes a 32 x 32 transparent tile, so Width, Height and the buffer stay
    // consistent for later readers.
    data->Width = kIconSize;
    data->Height = kIconSize;
    data->Pixels = TransparentBlock(kIconPixels);
  } else {
    const std::size_t count = PixelCount(*data);
    std::uint8_t* pixels = TransparentBlock(count);
    TileUnpack({pixels, count}, PackedData(data->Pixels), count, static_cast<std::size_t>(data->Width));
    data->Pixels = pixels;
  }
  data->RefCount -= kDecodedBiasDrop;
  data->DataState = kStateDecoded;
}

std::span<const std::uint8_t> PixelsOf(Icon& icon) {
  DecodeIcon(icon);
  return {icon->Pixels, static_cast<std::size_t>(kIconPixels)};
}

std::span<const std::uint8_t> PixelsOf(Picture& picture) {
  DecodePicture(picture);
  return {picture->Pixels, PixelCount(*picture.Get())};
}

void MakePrivate(Icon& icon) {
  DecodeIcon(icon);
  const IconData* old = icon.Get();
  // A count below 2 means this handle alone holds the block, so it is written in place.
  if (old->RefCount < 2) return;
  auto* pixels = static_cast<std::uint8_t*>(MemoryAlloc(kIconPixels));
  std::memcpy(pixels, old->Pixels, kIconPixels);
  // The copy keeps the old DataState but gets null platform handles and count 1.
  icon = Icon::Adopt(NewBlock<IconData>(1u, old->DataState, nullptr, nullptr, 0u,
                                        static_cast<const std::uint8_t*>(pixels)));
}

void MakePrivate(Picture& picture) {
  DecodePicture(picture);
  const PictureData* old = picture.Get();
  if (old->RefCount < 2) return;
  const std::size_t count = PixelCount(*old);
  auto* pixels = static_cast<std::uint8_t*>(MemoryAlloc(static_cast<std::ptrdiff_t>(count)));
  std::memcpy(pixels, old->Pixels, count);
  // TextureSlot starts again at -1 and derived buffers are not copied, so the 3D scene rebuilds
  // them for the copy.
  picture = Picture::Adopt(NewBlock<PictureData>(1u, old->DataState, old->Width, old->Height,
                                                 static_cast<const std::uint8_t*>(pixels), -1));
}

std::span<std::uint8_t> WritablePixels(Icon& icon) {
  MakePrivate(icon);
  // The caller may change any pixel, so a cached class of 0, 1 or 2 can no longer be trusted.
  icon->DataState = kStateDecoded;
  return {Owned(icon->Pixels), static_cast<std::size_t>(kIconPixels)};
}

std::span<std::uint8_t> WritablePixels(Picture& picture) {
  MakePrivate(picture);
  picture->DataState = kStateDecoded;
  return {Owned(picture->Pixels), PixelCount(*picture.Get())};
}

std::uint32_t ClassifyPixels(std::span<const std::uint8_t> pixels) {
  bool any_clear = false, all_transparent = true;
  for (std::uint8_t p : pixels) {
    if (p == kTransparent || p == kShadow) any_clear = true;
    if (p != kTransparent) all_transparent = false;
  }
  // With no pixels the loop leaves all_transparent true, so an empty span is invisible too.
  if (pixels.empty()) return kStateInvisible;
  if (all_transparent) return kStateInvisible;
  // Example: pixels {5, kShadow} set any_clear and clear all_transparent, giving kStatePartly.
  return any_clear ? kStatePartly : kStateOpaque;
}

std::uint32_t TransparencyClass(Icon& icon) {
  DecodeIcon(icon);
  // Only state 3 is classified; states 0 to 2 are already the cached answer, so the scan runs once
  // per decode or write.
  if (icon->DataState == kStateDecoded) icon->DataState = ClassifyPixels(PixelsOf(icon));
  return icon->DataState;
}

std::uint32_t TransparencyClass(Picture& picture) {
  DecodePicture(picture);
  if (picture->DataState == kStateDecoded) picture->DataState = ClassifyPixels(PixelsOf(picture));
  return picture->DataState;
}

}  // namespace arbor
