// Icons (32 x 32 tiles of palette indices) and pictures (any size), as
// shared blocks. Blocks made from the program image point at their packed
// record and are unpacked on first use.
#pragma once

#include <cstdint>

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

}  // namespace arbor
