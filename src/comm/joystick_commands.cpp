// The joystick functions as the program reaches them.
#include "comm/joystick.h"
#include "compiler/recipes.h"
#include "interp/run.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

// The joystick number is rounded to a 32-bit integer; anything outside 0 to 3 makes PolledJoystick
// return null.
const JoystickEntry* NextJoystick() { return PolledJoystick(RoundToInt32(NextNumber())); }

template <std::size_t kAxis>
double Axis() {
  const JoystickEntry* stick = NextJoystick();
  // A joystick number out of range reads 0 rather than failing.
  return stick ? stick->value[kAxis] : 0;
}

template <std::size_t kButton>
std::uint8_t Button() {
  const JoystickEntry* stick = NextJoystick();
  // Booleans are returned as 1 or 0.
  return stick && stick->buttons[kButton] ? 1 : 0;
}

}  // namespace

void RegisterJoystickRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, B = Kind::Boolean;
  const Operand joystick = Optional(N, 0, "joystick");
  // Ids 585 to 587 read axes 0 to 2, and 588 to 591 read buttons 0 to 3, all taking the same
  // joystick operand.
  book.Function(N, 585) = OrderedRecipe(Axis<0>, {joystick});
  book.Function(N, 586) = OrderedRecipe(Axis<1>, {joystick});
  book.Function(N, 587) = OrderedRecipe(Axis<2>, {joystick});
  book.Function(B, 588) = OrderedRecipe(Button<0>, {joystick});
  book.Function(B, 589) = OrderedRecipe(Button<1>, {joystick});
  book.Function(B, 590) = OrderedRecipe(Button<2>, {joystick});
  book.Function(B, 591) = OrderedRecipe(Button<3>, {joystick});
}

}  // namespace arbor
