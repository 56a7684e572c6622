/*
 * Implements the language's map functions and registers them in the recipe book under numeric ids.
 * Each function takes its operands one after another through NextMap and NextNumber, so the reads
 * must follow the operand order given at registration. The cell number and flag functions all go
 * through NextCellValue, which reads a map and a position and returns the packed cell value; a
 * template field then picks out one part of it.
 */
#include "graphics/map_functions.h"

#include <cstdint>
#include <utility>

#include "compiler/operands.h"
#include "compiler/recipes.h"
#include "graphics/map_ops.h"
#include "interp/run.h"
#include "interp/value_lists.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

// ---- Maps ----

// A size below 1 (NaN included) takes the main map's.
void NewMapFunction(Map& out) {
  // A size rounded to 0 or below falls back to map 0's side, so width -3 with a 20 x 12 map 0
  // gives 20.
  std::int64_t width = RoundToInt32(NextNumber());
  std::int64_t height = RoundToInt32(NextNumber());
  // Without map 0, or with no values at all, the sizes fall back to 15 x 10.
  const bool has_main = g_values != nullptr && g_values->maps.Has(0);
  if (width < 1) width = has_main ? g_values->maps[0]->Width : kDefaultMapWidth;
  if (height < 1) height = has_main ? g_values->maps[0]->Height : kDefaultMapHeight;
  const bool has_icon = g_values != nullptr && g_values->icons.Has(0);
  // NewFilledMap brings each side into 1..4096. Every cell gets icon 0, or the empty icon when
  // there is none.
  out = NewFilledMap(width, height, has_icon ? g_values->icons[0] : Icon());
}

void CopyBlockFunction(Map& out) {
  NextMap(out);
  MakePrivate(out);  // the result is a copy even when nothing is copied into it
  // The reads follow the registered order: target, x, y, source map, source x, source y, width,
  // height.
  const std::int64_t x = RoundToInt32(NextNumber());
  const std::int64_t y = RoundToInt32(NextNumber());
  Map source;
  NextMap(source);
  const std::int64_t source_x = RoundToInt32(NextNumber());
  const std::int64_t source_y = RoundToInt32(NextNumber());
  const std::int64_t width = RoundToInt32(NextNumber());
  const std::int64_t height = RoundToInt32(NextNumber());
  CopyMapBlock(out, x, y, source, source_x, source_y, width, height);
}

// ---- Numbers and flags ----

double MapWidthFunction() {
  Map map;
  NextMap(map);
  return map->Width;
}

double MapHeightFunction() {
  Map map;
  NextMap(map);
  return map->Height;
}

std::uint32_t NextCellValue() {
  Map map;
  NextMap(map);
  // The position is rounded to 64 bits, and any cell outside the map reads as 0.
  const std::int64_t x = RoundToInt64(NextNumber());
  const std::int64_t y = RoundToInt64(NextNumber());
  return CellValueAt(map, x, y);
}

template <const CellField& kField>
double CellNumberFunction() {
  return GetCellField(NextCellValue(), kField);
}

template <const CellField& kField>
std::uint8_t CellFlagFunction() {
  // Any nonzero field gives 1. For example, kCellFlag5 of 0x80000000 is (0x80000000 & mask) >> 31
  // = 1.
  return GetCellField(NextCellValue(), kField) != 0 ? 1 : 0;
}

constexpr Kind N = Kind::Number, M = Kind::Map;

}  // namespace

void RegisterMapRecipes(RecipeBook& book) {
  // Registers a function whose operands are a map and the cell's x and y.
  auto at_cell = [&](Kind kind, std::uint32_t id, RunFunction f) {
    Recipe& r = book.Function(kind, id);
    r = {RecipeType::Operands, f};
    r.operands = {M, N, N};
  };

  // Both sizes default to 0, which NewMapFunction replaces with map 0's size.
  book.Function(M, 746) = OrderedRecipe(NewMapFunction, {Optional(N, 0, "width"), Optional(N, 0, "height")});
  constexpr double kWhole = 2000000;  // wider than every map
  // The width and height default to kWhole, so the copy runs to the edges that CopyMapBlock clips
  // it against.
  book.Function(M, 563) =
      OrderedRecipe(CopyBlockFunction, {Required(M, "map"), Required(N, "x"), Required(N, "y"), Required(M, "from map"),
                                        Required(N, "from x"), Required(N, "from y"), Optional(N, kWhole, "width"),
                                        Optional(N, kWhole, "height")});

  // A one-operand recipe names its single operand kind, here a map.
  book.Function(N, 549) = {RecipeType::OneOperand, MapWidthFunction, {}, M};
  book.Function(N, 550) = {RecipeType::OneOperand, MapHeightFunction, {}, M};
  at_cell(N, 555, CellNumberFunction<kCellNumber1>);
  at_cell(N, 556, CellNumberFunction<kCellNumber2>);
  at_cell(N, 557, CellNumberFunction<kCellNumber3>);

  const Kind B = Kind::Boolean;
  // The flag functions give Boolean results, 0 or 1, one for each of the five top bits.
  at_cell(B, 558, CellFlagFunction<kCellFlag1>);
  at_cell(B, 559, CellFlagFunction<kCellFlag2>);
  at_cell(B, 560, CellFlagFunction<kCellFlag3>);
  at_cell(B, 561, CellFlagFunction<kCellFlag4>);
  at_cell(B, 562, CellFlagFunction<kCellFlag5>);
}

}  // namespace arbor
