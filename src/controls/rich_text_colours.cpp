/*
 * Collects colour table entries as components arrive and hands out their 0x00RRGGBB values by
 * index, with entry 0 never returned.
 */
#include "controls/rich_text_colours.h"

#include <algorithm>

namespace arbor {
namespace {

// More entries than any document needs; later ones are dropped.
constexpr std::size_t kMaxEntries = 65536;

}  // namespace

void RtfColourTable::Clear() {
  entries_.clear();
  current_ = Entry{};
}

bool RtfColourTable::Component(std::string_view word, std::int32_t value) {
  int shift = 0;
  if (word == "red") shift = 16;
  else if (word == "green") shift = 8;
  else if (word != "blue") return false;
  // The value clamps to 0..255 and replaces one byte: red 300 sets bits 16 to 23 to 0xFF.
  const std::uint32_t byte = static_cast<std::uint32_t>(std::clamp(value, 0, 255));
  current_.rgb = (current_.rgb & ~(0xFFu << shift)) | (byte << shift);
  current_.automatic = false;
  return true;
}

void RtfColourTable::EndEntry() {
  if (entries_.size() < kMaxEntries) entries_.push_back(current_);
  current_ = Entry{};
}

void RtfColourTable::EndTable() {
  // A current entry still automatic has no components, so a table ended after its last ';' adds no
  // empty entry.
  if (!current_.automatic) EndEntry();
  current_ = Entry{};
}

std::optional<std::uint32_t> RtfColourTable::Lookup(std::int32_t index) const {
  if (index <= 0 || static_cast<std::size_t>(index) >= entries_.size()) return std::nullopt;
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  if (entry.automatic) return std::nullopt;
  return entry.rgb;
}

}  // namespace arbor
