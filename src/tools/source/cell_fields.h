// The fields of a map cell's value as program source writes them: n1 to
// n3 for the cell numbers, f1 to f5 for the flags.
#pragma once

#include <array>
#include <string_view>

#include "graphics/map_ops.h"

namespace arbor::source {

struct NamedCellField {
  std::string_view name;
  CellField field;
  std::uint32_t Largest() const { return field.mask >> field.shift; }
  bool IsFlag() const { return Largest() == 1; }
};

inline constexpr std::array<NamedCellField, 8> kNamedCellFields = {{
    {"n1", kCellNumber1},
    {"n2", kCellNumber2},
    {"n3", kCellNumber3},
    {"f1", kCellFlag1},
    {"f2", kCellFlag2},
    {"f3", kCellFlag3},
    {"f4", kCellFlag4},
    {"f5", kCellFlag5},
}};

}  // namespace arbor::source
