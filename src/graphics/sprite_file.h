// Sprite files: the look of a sprite (counts, delay, level, speed and the
// pictures of every direction and phase) with its own colour table, packed
// or raw. Files are untrusted: every header field is checked against its
// range and every size against the bytes that are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/palette.h"
#include "graphics/sprite.h"

namespace arbor {

inline constexpr std::size_t kSpriteFileHeaderSize = 40;
inline constexpr std::uint32_t kSpriteFileColours = 224;  // written: the standard palette's colours
inline constexpr std::size_t kSpriteFileDataOffset = kSpriteFileHeaderSize + 4 * kSpriteFileColours;

struct SpriteFileLimits {
  // What the pictures of one sprite may take in memory (pixels plus a fixed
  // cost per picture): a few bytes of packed data can claim far more.
  std::uint64_t max_bytes = std::uint64_t{1} << 28;
};

struct SpriteFileRead {
  bool ok = false;
  SpriteLook look;
  std::size_t consumed = 0;  // bytes from the offset that the sprite used
};

// Reads the sprite file at `offset` of `bytes`. The colour table rebuilds
// `colours` (the shared map of image files) only when the whole sprite is
// good; on failure nothing changes.
SpriteFileRead LoadSpriteFile(std::span<const std::uint8_t> bytes, std::size_t offset, FileColourMap& colours,
                              const SpriteFileLimits& limits = {});

// Writes the look as a packed sprite file with the standard colours. Every
// picture is written at the size of picture 0: a picture of another size is
// cropped to it, or padded with transparent pixels at its top and right.
// False (nothing written) when the look has a shape or value that the
// reader would refuse.
bool SaveSpriteFile(SpriteLook& look, std::vector<std::uint8_t>& out, const SpriteFileLimits& limits = {});

// Through the program's files: from the current read file at its read
// offset (on failure: the default look, the offset unchanged, the error
// flag set) and to the current write file at its write offset.
bool ReadSpriteFromFile(SpriteLook& look);
bool WriteSpriteToFile(SpriteLook& look);

}  // namespace arbor
