#include "system/exit_code.h"

#include <cmath>
#include <cstdint>

#include "compiler/recipes.h"
#include "interp/run.h"
#include "startup/runtime.h"

namespace arbor {

constexpr std::uint32_t kExitCodeId = 245;

// x + 0.5 truncated toward zero to 64 bits (a negative result gives 0); the
// process takes the low 32 bits.
void SetExitCode() {
  double x = NextNumber() + 0.5;
  std::uint64_t value = 0;
  if (x >= 9.2233720368547758e18) value = 0x8000000000000000ull;  // the conversion's overflow value
  else if (x >= 1) value = static_cast<std::uint64_t>(x);
  CurrentRuntime().startup.ExitCode = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

double ExitCodeValue() { return static_cast<std::uint32_t>(CurrentRuntime().startup.ExitCode); }

void RegisterSystemRecipes(RecipeBook& book) {
  book.Command(kExitCodeId) = {RecipeType::OneOperand, SetExitCode, {}, Kind::Number};
  book.Function(Kind::Number, kExitCodeId) = {RecipeType::Plain, ExitCodeValue};
}

}  // namespace arbor
