/*
 * Reads and writes sprite files: a fixed header of counts, sizes, delay, level and steps per tile,
 * a colour table of four bytes per entry, then all pixels raw or packed by the tile packer.
 * LoadSpriteFile checks the header's counts and sizes and a memory limit before allocating
 * anything, maps each pixel through the file's colours and builds a SpriteLook with the pictures
 * in file order. SaveSpriteFile does the reverse with the standard palette and always packs.
 * ReadSpriteFromFile and WriteSpriteToFile join these to the open read and write files.
 */
#include "graphics/sprite_file.h"

#include <algorithm>
#include <cstring>

#include "graphics/picture_ops.h"
#include "graphics/tile_packer.h"
#include "system/files.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'U', 'Z', 'E'};
constexpr std::uint32_t kMaxPhases = 2048;
constexpr std::uint32_t kMaxDirections = 1024;
constexpr std::uint32_t kMaxStanding = 1024;
constexpr std::uint32_t kMaxMovingPhases = 1024;
constexpr std::uint32_t kMaxSide = 32768;
constexpr std::uint32_t kMaxDelay = 3600000;
constexpr double kMaxStepsPerTile = 1000000;
constexpr std::uint32_t kMinColours = 10, kMaxColours = 256;
// The memory a picture takes besides its pixels (its handle and block).
constexpr std::uint64_t kPictureCost = 128;
// The packer's longest code, 6 bits, stands for 22 pixels: no stream of S
// bytes unpacks to more than 30 x S pixels (plus a last partial word).
constexpr std::uint64_t kMaxPixelsPerPackedByte = 30;

struct SpriteShape {
  std::uint32_t phases = 0, directions = 0, standing = 0;
  std::uint32_t width = 0, height = 0;
  std::uint32_t delay = 0, level = 0;
  double steps_per_tile = 0;

  std::uint64_t Pictures() const { return std::uint64_t{phases} * directions; }
  std::uint64_t PicturePixels() const { return std::uint64_t{width} * height; }
  std::uint64_t Pixels() const { return Pictures() * PicturePixels(); }
  // Products are taken in 64 bits; e.g. 8 phases x 4 directions of 32 x 32 cost 32 x 128 + 32 x
  // 1024 = 36864 bytes.
  std::uint64_t MemoryCost() const { return Pictures() * kPictureCost + Pixels(); }
};

// The ranges a sprite file may hold; the same for reading and writing.
bool ShapeInRange(const SpriteShape& s) {
  // standing <= phases is tested before the subtraction, so phases - standing cannot wrap; at most
  // 1024 moving phases pass, e.g. 1030 phases with 4 standing fail. Level has no limit.
  return s.phases >= 1 && s.phases <= kMaxPhases && s.directions >= 1 && s.directions <= kMaxDirections &&
         s.standing >= 1 && s.standing <= kMaxStanding && s.standing <= s.phases &&
         s.phases - s.standing < kMaxMovingPhases + 1 && s.width >= 1 && s.width <= kMaxSide && s.height >= 1 &&
         s.height <= kMaxSide && s.delay <= kMaxDelay && s.steps_per_tile >= 0 &&
         s.steps_per_tile <= kMaxStepsPerTile;  // NaN fails here
}

// Splits all pixels into the pictures, mapped through the colours.
SpriteLook BuildLook(const SpriteShape& shape, std::span<const std::uint8_t> pixels, const FileColourMap& colours) {
  auto i32 = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
  SpriteLook look = MakeSpriteLook({i32(shape.phases), i32(shape.directions), i32(shape.standing), i32(shape.delay),
                                    i32(shape.level), shape.steps_per_tile});
  // Pixels lie picture after picture, each width x height bytes, so picture p starts at p x size;
  // p also indexes the look's picture array.
  const std::size_t size = static_cast<std::size_t>(shape.PicturePixels());
  for (std::uint64_t p = 0; p < shape.Pictures(); ++p) {
    Picture picture = NewPicture(static_cast<std::int32_t>(shape.width), static_cast<std::int32_t>(shape.height));
    std::span<std::uint8_t> out = WritablePixels(picture);
    const std::uint8_t* in = pixels.data() + p * size;
    // Each file index goes through colours, which the caller builds from the file's table.
    for (std::size_t i = 0; i < size; ++i) out[i] = colours[in[i]];
    look->Pictures()[p] = std::move(picture);
  }
  return look;
}

}  // namespace

SpriteFileRead LoadSpriteFile(std::span<const std::uint8_t> bytes, std::size_t offset, FileColourMap& colours,
                              const SpriteFileLimits& limits) {
  SpriteFileRead result;
  // The offset must lie within bytes and leave room for a whole header; otherwise result keeps ok
  // false, as on every later failure.
  if (offset > bytes.size() || bytes.size() - offset < kSpriteFileHeaderSize) return result;
  const std::span<const std::uint8_t> file = bytes.subspan(offset);
  const std::uint8_t* h = file.data();
  if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return result;
  SpriteShape shape;
  shape.phases = ReadU32(h + 4);
  shape.directions = ReadU32(h + 8);
  shape.standing = ReadU32(h + 12);
  shape.width = ReadU16(h + 16);
  shape.height = ReadU16(h + 18);
  shape.delay = ReadU32(h + 20);
  shape.level = ReadU32(h + 24);
  shape.steps_per_tile = ReadF64(h + 28);
  const std::uint32_t colour_count = ReadU16(h + 36);
  const std::uint32_t packed = ReadU16(h + 38);
  // The shape is checked before MemoryCost, whose product is bounded only once each factor is in
  // range.
  if (!ShapeInRange(shape) || colour_count < kMinColours || colour_count > kMaxColours || packed > 1) return result;
  if (shape.MemoryCost() > limits.max_bytes) return result;

  std::size_t at = kSpriteFileHeaderSize;
  const std::size_t table_size = std::size_t{4} * colour_count;
  // at equals the header size and the file holds at least that, so file.size() - at cannot wrap.
  if (file.size() - at < table_size) return result;
  const std::span<const std::uint8_t> table_bytes = file.subspan(at, table_size);
  at += table_size;

  const std::uint64_t total = shape.Pixels();
  std::vector<std::uint8_t> pixels;
  if (packed) {
    if (file.size() - at < 4) return result;
    const std::uint32_t packed_size = ReadU32(file.data() + at);
    at += 4;
    // Rejects, before resizing, a pixel count the packed bytes could not produce; e.g. 100 packed
    // bytes allow at most 30 x 102 = 3060 pixels.
    if (file.size() - at < packed_size || total > kMaxPixelsPerPackedByte * (std::uint64_t{packed_size} + 2))
      return result;
    pixels.resize(static_cast<std::size_t>(total));
    const TileUnpackResult unpacked =
        TileUnpack(pixels, file.subspan(at, packed_size), static_cast<std::size_t>(total), shape.width);
    // A failed unpack discards the whole read.
    if (!unpacked.ok) return result;
    at += packed_size;
  } else {
    if (file.size() - at < total) return result;
    pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                  file.begin() + static_cast<std::ptrdiff_t>(at + total));
    at += static_cast<std::size_t>(total);
  }

  // Entries 0 and 1 stand for the transparent and the shadow pixel whatever
  // colours the file gives them (1 only in tables as long as the palette's).
  std::vector<std::uint8_t> table(table_bytes.begin(), table_bytes.end());
  const std::array<PaletteEntry, 256>& palette = StandardPalette();
  std::memcpy(table.data(), &palette[0], 4);
  if (colour_count >= kSpriteFileColours) std::memcpy(table.data() + 4, &palette[1], 4);
  BuildFileColourMap(colours, table);

  result.look = BuildLook(shape, pixels, colours);
  // consumed counts the bytes from offset through the last pixel byte, so the caller can move just
  // past the sprite.
  result.consumed = at;
  result.ok = true;
  return result;
}

bool SaveSpriteFile(SpriteLook& look, std::vector<std::uint8_t>& out, const SpriteFileLimits& limits) {
  SpriteData& data = *look.Get();
  // The first picture's size becomes the width and height of every picture, so at least one
  // picture must exist.
  if (data.PhaseCount < 1 || data.DirectionCount < 1) return false;
  Picture& first = data.Pictures()[0];
  SpriteShape shape;
  shape.phases = static_cast<std::uint32_t>(data.PhaseCount);
  shape.directions = static_cast<std::uint32_t>(data.DirectionCount);
  shape.standing = static_cast<std::uint32_t>(data.StandingPhases);
  shape.width = static_cast<std::uint32_t>(first->Width);
  shape.height = static_cast<std::uint32_t>(first->Height);
  shape.delay = static_cast<std::uint32_t>(data.Delay);
  shape.level = static_cast<std::uint32_t>(data.Level);
  shape.steps_per_tile = data.StepsPerTile;
  // Standing and delay are also checked as signed values; the rest meets the same ranges and
  // memory limit as loading.
  if (data.StandingPhases < 1 || data.Delay < 0 || !ShapeInRange(shape) || shape.MemoryCost() > limits.max_bytes)
    return false;

  const std::size_t width = shape.width, height = shape.height;
  // Starts transparent, so a smaller picture is padded and a larger one clipped; e.g. a 10 x 8
  // picture in a 12 x 12 shape fills 10 columns of 8 rows.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(shape.Pixels()), kTransparent);
  for (std::uint64_t p = 0; p < shape.Pictures(); ++p) {
    Picture& picture = data.Pictures()[p];
    std::span<const std::uint8_t> source = PixelsOf(picture);
    const std::size_t w = static_cast<std::size_t>(picture->Width), h = static_cast<std::size_t>(picture->Height);
    const std::size_t columns = std::min(w, width);
    std::uint8_t* target = pixels.data() + p * width * height;
    for (std::size_t row = 0; row < std::min(h, height); ++row)
      std::copy_n(source.data() + row * w, columns, target + row * width);
  }

  // The header goes out in the same order and widths LoadSpriteFile reads.
  out.assign(std::begin(kMagic), std::end(kMagic));
  PutU32(out, shape.phases);
  PutU32(out, shape.directions);
  PutU32(out, shape.standing);
  PutU16(out, shape.width);
  PutU16(out, shape.height);
  PutU32(out, shape.delay);
  PutU32(out, shape.level);
  PutF64(out, shape.steps_per_tile);
  PutU16(out, kSpriteFileColours);
  PutU16(out, 1);  // packed
  const std::array<PaletteEntry, 256>& palette = StandardPalette();
  // Each entry is blue, green, red and a zero byte.
  for (std::uint32_t i = 0; i < kSpriteFileColours; ++i) {
    out.push_back(palette[i].blue);
    out.push_back(palette[i].green);
    out.push_back(palette[i].red);
    out.push_back(0);
  }
  const std::vector<std::uint8_t> packed = TilePack(pixels, width);
  PutU32(out, static_cast<std::uint32_t>(packed.size()));
  out.insert(out.end(), packed.begin(), packed.end());
  return true;
}

bool ReadSpriteFromFile(SpriteLook& look) {
  // Saved so a failed read leaves the read position where it was.
  const std::uint32_t offset = g_files.ReadOffset;
  std::vector<std::uint8_t> bytes;
  SpriteFileRead read;
  // LoadSpriteFile parses the rest of the file from its start; on success only consumed bytes are
  // skipped.
  if (ReadRestOfReadFile(bytes)) read = LoadSpriteFile(bytes, 0, PictureFileColours());
  if (!read.ok) {
    look = SpriteLook();
    g_files.ReadOffset = offset;
    SetFileError();
    return false;
  }
  look = std::move(read.look);
  MoveReadOffset(static_cast<std::int64_t>(read.consumed));
  return true;
}

bool WriteSpriteToFile(SpriteLook& look) {
  std::vector<std::uint8_t> file;
  // Nothing is written when saving fails; the file error is set and false returned.
  if (!SaveSpriteFile(look, file)) {
    SetFileError();
    return false;
  }
  return WriteFileBytes(file);
}

}  // namespace arbor
