// Maps as values: the fields packed into a cell value, reading and changing
// single cells, and the maps that programs build from others.
#pragma once

#include <cstdint>

#include "graphics/map.h"
#include "graphics/pictures.h"

namespace arbor {

// One field of a cell value: the bits of `mask`, starting at bit `shift`.
struct CellField {
  std::uint32_t shift;
  std::uint32_t mask;
};
inline constexpr CellField kCellNumber1{0, 0x000003FFu};   // 0 to 1023
inline constexpr CellField kCellNumber2{10, 0x000FFC00u};  // 0 to 1023
inline constexpr CellField kCellNumber3{20, 0x07F00000u};  // 0 to 127
inline constexpr CellField kCellFlag1{27, 1u << 27};
inline constexpr CellField kCellFlag2{28, 1u << 28};
inline constexpr CellField kCellFlag3{29, 1u << 29};
inline constexpr CellField kCellFlag4{30, 1u << 30};
inline constexpr CellField kCellFlag5{31, 1u << 31};

inline constexpr std::uint32_t GetCellField(std::uint32_t cell_value, CellField field) {
  return (cell_value & field.mask) >> field.shift;
}
// The value's bits beyond the field are cut off; the other fields stay.
inline constexpr std::uint32_t WithCellField(std::uint32_t cell_value, CellField field, std::uint32_t value) {
  return (cell_value & ~field.mask) | ((value << field.shift) & field.mask);
}
// A number operand as a field value: rounded to a 32-bit integer (NaN and
// out-of-range numbers give 0x80000000, whose low bits are all 0).
std::uint32_t CellFieldOperand(double value);

// True when (x, y) is a cell of the map.
bool InsideMap(const Map& map, std::int64_t x, std::int64_t y);

// The value of cell (x, y); 0 outside the map.
std::uint32_t CellValueAt(const Map& map, std::int64_t x, std::int64_t y);

// Sets one field of cell (x, y), making the map private first. Outside the
// map nothing changes (and nothing is copied); returns whether it was inside.
bool SetCellField(Map& map, std::int64_t x, std::int64_t y, CellField field, std::uint32_t value);

// Puts the icon into cell (x, y), making the map private first; returns true
// when the cell is inside and its icon changed (the caller may redraw it).
bool SetCellIcon(Map& map, std::int64_t x, std::int64_t y, const Icon& icon);

// Maps that programs make are at most this many cells on each side, so that
// 4096 x 4096 stays within the loader's limit of kMaxMapCells.
inline constexpr std::int64_t kMaxMapSide = 4096;

// A new map of width x height with every cell holding `fill` and value 0.
// Each side is brought into 1 .. kMaxMapSide.
Map NewFilledMap(std::int64_t width, std::int64_t height, const Icon& fill);

// Copies the block of source cells from (source_x, source_y), width x
// height, to (x, y) of the target (icons and values), clipped against both
// maps; nothing is copied when the clipped target start lies outside the
// target. The target is made private only when something is copied.
void CopyMapBlock(Map& target, std::int64_t x, std::int64_t y, const Map& source, std::int64_t source_x,
                  std::int64_t source_y, std::int64_t width, std::int64_t height);

}  // namespace arbor
