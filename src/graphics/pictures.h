// Icons (32 x 32 tiles of palette indices) and pictures (any size), as
// shared blocks. Blocks made from the program image point at their packed
// record and are unpacked on first use.
#pragma once

#include <cstdint>
#include <span>

#include "values/shared_block.h"

namespace arbor {

inline constexpr int kIconSize = 32;
inline constexpr int kIconPixels = kIconSize * kIconSize;

// DataState values.
inline constexpr std::uint32_t kStateOpaque = 0;       // decoded, no transparent or shadow pixel
inline constexpr std::uint32_t kStatePartly = 1;       // decoded, some
inline constexpr std::uint32_t kStateInvisible = 2;    // decoded, every pixel transparent
inline constexpr std::uint32_t kStateDecoded = 3;      // decoded, transparency not yet known
inline constexpr std::uint32_t kStateInImage = 4;      // Pixels is the packed record in the image

struct IconData {
  std::uint32_t RefCount;
  std::uint32_t DataState;
  void* icon_handle;    // platform icon made from the tile, or null
  void* cursor_handle;  // platform cursor made from the tile, or null
  std::uint32_t reserved;
  // State 3 and below: 1024 owned bytes. State 4: the record's size field in
  // the image, with the packed data behind it.
  const std::uint8_t* Pixels;

  static IconData* Empty();
  static void Destroy(IconData* data);
};
using Icon = SharedHandle<IconData>;

// An icon that refers to a PICTURE record (its size field) in place.
Icon MakeImageIcon(const std::uint8_t* record);
// A fresh icon whose 1024-byte pixel block is allocated but not filled.
Icon MakeBlankIcon();

struct PictureData {
  std::uint32_t RefCount;
  std::uint32_t DataState;
  std::int32_t Width;
  std::int32_t Height;
  const std::uint8_t* Pixels;  // as for icons; Width x Height bytes when decoded
  std::int32_t TextureSlot;
  std::uint32_t reserved[6];
  void* derived[6];  // buffers the 3D scene derives from the pixels

  static PictureData* Empty();
  static void Destroy(PictureData* data);
};
using Picture = SharedHandle<PictureData>;

// A picture of the given size that refers to a packed record (its size
// field) in the image.
Picture MakeImagePicture(std::int32_t width, std::int32_t height, const std::uint8_t* record);

// A fresh picture (count 1, state 3) of width x height, both at least 1,
// every pixel Transparent.
Picture NewPicture(std::int32_t width, std::int32_t height);
// A fresh icon (count 1, state 3), every pixel Transparent.
Icon NewIcon();

// Unpacks a block of state 4 in place: every handle of the block sees the
// pixels, the image bias leaves the count and the state becomes 3. Blocks
// already decoded are left alone.
void DecodeIcon(Icon& icon);
void DecodePicture(Picture& picture);

// Decoded pixels for reading: 1024 for an icon, Width x Height for a
// picture, row 0 at the bottom.
std::span<const std::uint8_t> PixelsOf(Icon& icon);
std::span<const std::uint8_t> PixelsOf(Picture& picture);

// Copy on write: after these the handle is the only one of its block (a
// shared block is copied with its state; cached handles and 3D buffers are
// not). The static empty blocks are always shared, so never written.
void MakePrivate(Icon& icon);
void MakePrivate(Picture& picture);
// Private, decoded pixels for changing them; the state goes back to 3, as
// the transparency class may no longer hold.
std::span<std::uint8_t> WritablePixels(Icon& icon);
std::span<std::uint8_t> WritablePixels(Picture& picture);

// The transparency class (0 opaque, 1 some Transparent or Shadow pixels, 2
// every pixel Transparent), found on first request and kept in DataState.
std::uint32_t TransparencyClass(Icon& icon);
std::uint32_t TransparencyClass(Picture& picture);
std::uint32_t ClassifyPixels(std::span<const std::uint8_t> pixels);

}  // namespace arbor
