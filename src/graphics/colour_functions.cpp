// Colour numbers that programs compute with: shades of a colour and colours
// made of their parts.
#include <cmath>

#include "compiler/operands.h"
#include "compiler/recipes.h"
#include "graphics/palette.h"
#include "interp/run.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

constexpr std::uint32_t kColourShade = 345, kColourOfParts = 417;
// The default colour for a shade: all three parts at 255.
constexpr double kWhiteColour = 0xFFFFFF;

// The same hue at another brightness: six shades a colour, eleven greys.
double ColourShade() {
  // Arguments come off in the order RegisterColourRecipes lists them: colour, then level.
  std::int32_t index = ColourToIndex(ToUnsignedBits(NextNumber()));
  const double level = NextNumber();
  if (index == kTransparent || index == kShadow) index = kBlack;
  // The first index of the colour's block of six; e.g. index 15 gives 2 + 6 * 2 = 14, a block of
  // 14 to 19. From 212 on, one block of eleven greys.
  std::int32_t first = 2 + 6 * ((index - 2) / 6);
  std::int32_t shades = 6;
  if (first >= 212) {
    first = 212;
    shades = 11;
  }
  // Level scaled to the block and clamped; e.g. index 15, level 0.5 gives k = 3 and index 14 + 6 -
  // 3 = 17, while level 1 gives index 14.
  std::int64_t k = RoundToInt64(level * shades);
  if (k > shades) k = shades;
  if (k <= 0) return 0;  // black
  return IndexToColour(static_cast<PaletteIndex>(first + shades - k));
}

double ColourOfParts() {
  const std::uint32_t red = ToColourByte(NextNumber());
  const std::uint32_t green = ToColourByte(NextNumber());
  const std::uint32_t blue = ToColourByte(NextNumber());
  const std::uint32_t opacity = ToColourByte(NextNumber());
  // The top byte holds 255 minus the opacity byte, so an opacity byte of 255 leaves it 0.
  return static_cast<double>(red + (green << 8) + (blue << 16) + ((255u - opacity) << 24));
}

}  // namespace

void RegisterColourRecipes(RecipeBook& book) {
  book.Function(Kind::Number, kColourShade) =
      OrderedRecipe(ColourShade, {Optional(Kind::Number, kWhiteColour, "colour"), Optional(Kind::Number, 1, "shade")});
  book.Function(Kind::Number, kColourOfParts) =
      OrderedRecipe(ColourOfParts, {Optional(Kind::Number, 0, "red 0-1"), Optional(Kind::Number, 0, "green 0-1"),
                                    Optional(Kind::Number, 0, "blue 0-1"), Optional(Kind::Number, 1, "opacity 0-1")});
}

}  // namespace arbor
