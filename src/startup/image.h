// The program image: a 528-byte header and sixteen groups of records lying
// back to back. Everything here reads from an untrusted byte span.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "values/byte_order.h"

namespace arbor {

// Records are copied out of the image byte for byte.
static_assert(std::endian::native == std::endian::little);

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::size_t kImageHeaderSize = 528;
inline constexpr std::size_t kMinimumImageSize = 500;
inline constexpr int kGroupCount = 16;
inline constexpr std::size_t kGroupEntrySize = 32;
inline constexpr std::size_t kCodeNodeSize = 32;

enum class Group : int {
  Import = 0,
  Class = 1,
  Global = 2,
  Local = 3,
  Program = 4,
  Struc = 5,
  Real = 6,
  Text = 7,
  Bool = 8,
  Picture = 9,    // icons
  Map = 10,
  Backgrnd = 11,  // pictures
  Sprite = 12,
  Sound = 13,
  Music = 14,
  Palette = 15,
};

// The eight-character names, padded with spaces, in group order.
extern const std::array<const char*, kGroupCount> kGroupNames;
// A group's name without the padding, for messages.
std::string GroupLabel(int group);

// Element ids of declarations.
namespace element {
inline constexpr std::uint32_t kGroup = 1;
inline constexpr std::uint32_t kMinus = 10;
inline constexpr std::uint32_t kNumberLiteral = 16;
inline constexpr std::uint32_t kDigit0 = 17;  // ..26 for 9
inline constexpr std::uint32_t kDigit9 = 26;
inline constexpr std::uint32_t kDecimalPoint = 27;
inline constexpr std::uint32_t kExponent = 28;
inline constexpr std::uint32_t kNumber = 43;
inline constexpr std::uint32_t kIcon = 44;
inline constexpr std::uint32_t kSound = 45;
inline constexpr std::uint32_t kMusic = 46;
inline constexpr std::uint32_t kFunction = 47;
inline constexpr std::uint32_t kMap = 48;
inline constexpr std::uint32_t kSprite = 49;
inline constexpr std::uint32_t kText = 51;
inline constexpr std::uint32_t kResult = 54;
inline constexpr std::uint32_t kList = 56;
inline constexpr std::uint32_t kBoolean = 63;
inline constexpr std::uint32_t kTextLiteral = 64;
inline constexpr std::uint32_t kPicture = 246;
inline constexpr std::uint32_t kListSize = 255;
inline constexpr std::uint32_t kListIndex = 256;
inline constexpr std::uint32_t kListStep = 257;
}  // namespace element

// CodeNode flags.
inline constexpr std::uint32_t kNodeHasChildren = 1u << 0;
inline constexpr std::uint32_t kNodeHasNext = 1u << 1;
inline constexpr std::uint32_t kNodeOff = (1u << 4) | (1u << 7);

struct CodeNode {
  std::uint32_t flags;
  std::uint32_t ref_group;
  std::uint32_t ref_index;
  std::int32_t data_group;
  std::int32_t data_index;
  std::uint32_t editor;
  std::int32_t name;
  std::uint32_t element_id;

  bool HasChildren() const { return flags & kNodeHasChildren; }
  bool HasNext() const { return flags & kNodeHasNext; }
  bool SwitchedOff() const { return flags & kNodeOff; }
};
static_assert(sizeof(CodeNode) == kCodeNodeSize);

struct GroupEntry {
  std::uint32_t size = 0;
  std::uint32_t count = 0;
  char name[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::uint32_t extra1 = 0;
  std::uint32_t extra2 = 0;
  std::uint32_t reserved[2] = {0, 0};
};
static_assert(sizeof(GroupEntry) == kGroupEntrySize);

struct ImageHeader {
  char magic[3];
  std::uint8_t format;
  std::uint32_t tool_value;
  std::uint32_t header_size;
  std::uint32_t group_count;
  GroupEntry groups[kGroupCount];
};
static_assert(sizeof(ImageHeader) == kImageHeaderSize);

// A bounded cursor over a group's bytes: every read says whether the bytes
// were there, so a damaged record is reported instead of read past.
class ByteReader {
 public:
  explicit ByteReader(Bytes bytes) : bytes_(bytes) {}
  std::size_t Offset() const { return offset_; }
  std::size_t Remaining() const { return bytes_.size() - offset_; }
  bool Has(std::size_t n) const { return n <= Remaining(); }
  const std::uint8_t* Here() const { return bytes_.data() + offset_; }
  bool Skip(std::size_t n) {
    if (!Has(n)) return false;
    offset_ += n;
    return true;
  }
  bool U8(std::uint8_t& out) { return Take(1, [&](const std::uint8_t* p) { out = p[0]; }); }
  bool U16(std::uint16_t& out) { return Take(2, [&](const std::uint8_t* p) { out = ReadU16(p); }); }
  bool U32(std::uint32_t& out) { return Take(4, [&](const std::uint8_t* p) { out = ReadU32(p); }); }
  bool F64(double& out) { return Take(8, [&](const std::uint8_t* p) { out = ReadF64(p); }); }

 private:
  template <class F>
  bool Take(std::size_t n, F&& read) {
    if (!Has(n)) return false;
    read(Here());
    offset_ += n;
    return true;
  }
  Bytes bytes_;
  std::size_t offset_ = 0;
};

// The 32-byte header of a SPRITE record; DirectionCount x PhaseCount
// pictures follow, each a u32 size and its packed bytes.
struct SpriteRecordHeader {
  std::uint32_t phases = 0, directions = 0, standing = 0;
  std::uint16_t width = 0, height = 0;
  std::uint32_t delay = 0, level = 0;
  double steps_per_tile = 0;

  bool Read(ByteReader& in) {
    return in.U32(phases) && in.U32(directions) && in.U32(standing) && in.U16(width) && in.U16(height) &&
           in.U32(delay) && in.U32(level) && in.F64(steps_per_tile);
  }
  void Write(std::vector<std::uint8_t>& out) const {
    PutU32(out, phases);
    PutU32(out, directions);
    PutU32(out, standing);
    PutU16(out, width);
    PutU16(out, height);
    PutU32(out, delay);
    PutU32(out, level);
    PutF64(out, steps_per_tile);
  }
};

}  // namespace arbor
