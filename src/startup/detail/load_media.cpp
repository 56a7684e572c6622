// The media groups. Each record becomes a value that refers to its bytes in
// place; here the records are only walked with their exact sizes.
#include "startup/detail/load_context.h"

namespace arbor::detail {
namespace {

// Minimum bytes of one record, to refuse counts that cannot fit before
// walking (or reserving for) them.
bool CountFits(LoadContext& ctx, Group g, std::size_t min_record) {
  // Divides rather than multiplies, so no product overflows: a 100-byte group with 12-byte records
  // takes at most 8.
  if (ctx.Count(g) <= ctx.Group(g).size() / min_record) return true;
  return ctx.Damaged(g, std::to_string(ctx.Count(g)) + " records cannot fit in its size");
}

// Reads a u32 size and skips that many bytes; `start` is the size field.
bool SizedBlock(ByteReader& in, const std::uint8_t*& start, std::uint32_t& size) {
  // The pointer handed on includes the four size bytes.
  start = in.Here();
  return in.U32(size) && in.Skip(size);
}

const char* kCutShort = "runs past the group's end";

}  // namespace

bool LoadIcons(LoadContext& ctx) {
  if (!CountFits(ctx, Group::Picture, 4)) return false;
  ByteReader in(ctx.Group(Group::Picture));
  for (std::uint32_t i = 0; i < ctx.Count(Group::Picture); ++i) {
    const std::uint8_t* record;
    std::uint32_t size;
    if (!SizedBlock(in, record, size)) return ctx.DamagedRecord(Group::Picture, i, kCutShort);
    ctx.values.icons.Push(MakeImageIcon(record));
  }
  // LoadMaps indexes these icons and its default map uses icon 0, which this blank icon
  // guarantees.
  if (ctx.values.icons.Count() == 0) ctx.values.icons.Push(MakeBlankIcon());
  return true;
}

bool LoadMaps(LoadContext& ctx) {
  if (!CountFits(ctx, Group::Map, 8)) return false;
  ByteReader in(ctx.Group(Group::Map));
  const ValueList<Icon>& icons = ctx.values.icons;
  for (std::uint32_t i = 0; i < ctx.Count(Group::Map); ++i) {
    std::uint32_t width = 0, height = 0;
    if (!in.U32(width) || !in.U32(height)) return ctx.DamagedRecord(Group::Map, i, kCutShort);
    std::uint64_t cells = static_cast<std::uint64_t>(width) * height;
    // Width times height in 64 bits cannot overflow; both must be nonzero and the cells at most
    // kMaxMapCells.
    if (width == 0 || height == 0 || cells > kMaxMapCells)
      return ctx.DamagedRecord(Group::Map, i, "has an impossible size " + std::to_string(width) +
                                                  " x " + std::to_string(height));
    // Eight bytes a cell (icon, value) are checked in one go, so the reads in the loop below need
    // no checks.
    if (!in.Has(cells * 8)) return ctx.DamagedRecord(Group::Map, i, kCutShort);
    Map map = MakeMap(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    MapCell* cell = map->Cells();
    for (std::uint64_t c = 0; c < cells; ++c, ++cell) {
      std::uint32_t icon = 0, value = 0;
      in.U32(icon);
      in.U32(value);
      // An icon number past the list leaves the cell as MakeMap left it.
      if (icons.Has(icon)) cell->icon = icons[icon];  // else the empty icon
      cell->CellValue = value;
    }
    ctx.values.maps.Push(std::move(map));
  }
  // With no maps, a default-sized map of icon 0 is added.
  if (ctx.values.maps.Count() == 0) {
    Map map = MakeMap(kDefaultMapWidth, kDefaultMapHeight);
    for (int c = 0; c < kDefaultMapWidth * kDefaultMapHeight; ++c) map->Cells()[c].icon = icons[0];
    ctx.values.maps.Push(std::move(map));
  }
  return true;
}

bool LoadPictures(LoadContext& ctx) {
  // Twelve bytes at least: width, height and the picture's size field.
  if (!CountFits(ctx, Group::Backgrnd, 12)) return false;
  ByteReader in(ctx.Group(Group::Backgrnd));
  for (std::uint32_t i = 0; i < ctx.Count(Group::Backgrnd); ++i) {
    std::uint32_t width = 0, height = 0, size;
    const std::uint8_t* record;
    if (!in.U32(width) || !in.U32(height) || !SizedBlock(in, record, size))
      return ctx.DamagedRecord(Group::Backgrnd, i, kCutShort);
    // The upper bounds make the casts to int32 below exact.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
      return ctx.DamagedRecord(Group::Backgrnd, i, "has an impossible size " +
                                                       std::to_string(width) + " x " +
                                                       std::to_string(height));
    ctx.values.pictures.Push(MakeImagePicture(static_cast<std::int32_t>(width),
                                              static_cast<std::int32_t>(height), record));
  }
  // Unlike icons, pictures get no default when the group is empty.
  return true;
}

namespace {

// One record: its fixed header, then phases times directions size-prefixed pictures.
bool LoadSprite(LoadContext& ctx, ByteReader& in, std::uint32_t i) {
  SpriteRecordHeader header;
  if (!header.Read(in)) return ctx.DamagedRecord(Group::Sprite, i, kCutShort);
  const auto [phases, directions, standing, width, height, delay, level, steps] = header;
  std::uint64_t pictures = static_cast<std::uint64_t>(phases) * directions;
  if (phases == 0 || directions == 0 || phases > INT32_MAX || directions > INT32_MAX ||
      width == 0 || height == 0)
    return ctx.DamagedRecord(Group::Sprite, i, "has an impossible shape");
  // Each picture needs at least its 4-byte size field, so a count the rest of the group cannot
  // hold is refused before the look is made.
  if (pictures > in.Remaining() / 4) return ctx.DamagedRecord(Group::Sprite, i, kCutShort);
  // At least one standing phase: the animation takes phases modulo this.
  std::uint32_t shown_standing = standing < phases ? standing : phases;
  // Standing 0 with 4 phases shows 1; standing 9 with 4 phases shows 4.
  if (shown_standing == 0) shown_standing = 1;
  SpriteLook look = MakeSpriteLook({static_cast<std::int32_t>(phases),
                                    static_cast<std::int32_t>(directions),
                                    static_cast<std::int32_t>(shown_standing),
                                    static_cast<std::int32_t>(delay),
                                    static_cast<std::int32_t>(level), steps});
  for (std::uint64_t p = 0; p < pictures; ++p) {
    const std::uint8_t* record;
    std::uint32_t size;
    if (!SizedBlock(in, record, size)) return ctx.DamagedRecord(Group::Sprite, i, kCutShort);
    // Every picture shares the sprite's width and height.
    look->Pictures()[p] = MakeImagePicture(width, height, record);
  }
  Sprite sprite;
  sprite.Data = std::move(look);
  ctx.values.sprites.Push(std::move(sprite));
  return true;
}

}  // namespace

bool LoadSprites(LoadContext& ctx) {
  if (!CountFits(ctx, Group::Sprite, 32)) return false;
  ByteReader in(ctx.Group(Group::Sprite));
  // Records are read in order, and the first damaged one fails the group.
  for (std::uint32_t i = 0; i < ctx.Count(Group::Sprite); ++i)
    if (!LoadSprite(ctx, in, i)) return false;
  // Sprites 0 and 1 always exist.
  while (ctx.values.sprites.Count() < 2) ctx.values.sprites.Push(Sprite{});
  return true;
}

bool LoadSounds(LoadContext& ctx) {
  if (!CountFits(ctx, Group::Sound, 12)) return false;
  ByteReader in(ctx.Group(Group::Sound));
  for (std::uint32_t i = 0; i < ctx.Count(Group::Sound); ++i) {
    std::uint32_t size = 0, rate = 0;
    std::uint16_t tag = 0;
    std::uint8_t channels = 0, bits = 0;
    // Twelve bytes of fixed fields: size, rate, format tag, channels, bits.
    if (!in.U32(size) || !in.U32(rate) || !in.U16(tag) || !in.U8(channels) || !in.U8(bits))
      return ctx.DamagedRecord(Group::Sound, i, kCutShort);
    // The sound's bytes start right after them, and size counts them all, format header included.
    const std::uint8_t* data = in.Here();
    if (size > INT32_MAX || !in.Skip(size)) return ctx.DamagedRecord(Group::Sound, i, kCutShort);
    // Lengths and playback divide by both.
    if (channels == 0) return ctx.DamagedRecord(Group::Sound, i, "has no channels");
    if (rate == 0 || rate > INT32_MAX)
      return ctx.DamagedRecord(Group::Sound, i, "has an impossible rate " + std::to_string(rate));
    std::int32_t header = 0;
    // PCM sounds have no format header; others begin with kWaveFormatSize bytes plus the u16 at
    // byte 16, and the total must fit in the record's size.
    if (tag != kFormatPcm) {
      if (size < static_cast<std::uint32_t>(kWaveFormatSize))
        return ctx.DamagedRecord(Group::Sound, i, "has no complete format header");
      header = kWaveFormatSize + ReadU16(data + 16);
      if (static_cast<std::uint32_t>(header) > size)
        return ctx.DamagedRecord(Group::Sound, i, "has a format header longer than its data");
    }
    ctx.values.sounds.Push(MakeImageSound(
        {static_cast<std::int32_t>(rate), tag, channels, bits, header}, data,
        static_cast<std::int32_t>(size)));
  }
  return true;
}

bool LoadMusic(LoadContext& ctx) {
  if (!CountFits(ctx, Group::Music, 4)) return false;
  ByteReader in(ctx.Group(Group::Music));
  for (std::uint32_t i = 0; i < ctx.Count(Group::Music); ++i) {
    std::uint32_t size = 0;
    const std::uint8_t* record;
    if (!SizedBlock(in, record, size) || size > INT32_MAX)
      return ctx.DamagedRecord(Group::Music, i, kCutShort);
    // Hands on the bytes after the size field, with their count.
    ctx.values.music.Push(MakeImageMusic(record + 4, static_cast<std::int32_t>(size)));
  }
  return true;
}

}  // namespace arbor::detail
