// A rich text's colour table: \redN\greenN\blueN; entries ended by ';'.
// Entry 0 and entries without components mean the control's own colour.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace arbor {

class RtfColourTable {
 public:
  void Clear();
  // False when `word` is not a colour component.
  bool Component(std::string_view word, std::int32_t value);
  void EndEntry();
  void EndTable();  // keeps a last entry that lacks its ';'
  // 0x00RRGGBB; nothing for automatic or unknown entries.
  std::optional<std::uint32_t> Lookup(std::int32_t index) const;

 private:
  struct Entry {
    std::uint32_t rgb = 0;
    bool automatic = true;
  };
  std::vector<Entry> entries_;
  Entry current_;
};

}  // namespace arbor
