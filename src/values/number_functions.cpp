#include "values/number_functions.h"

#include <cmath>

#include "compiler/recipes.h"
#include "interp/run.h"

namespace arbor {

// Chains: param1 holds the number of operands after the first.
double Add() {
  std::int32_t more = OwnItem().param1;  // before the operands move RunPointer
  double sum = NextNumber();
  for (; more > 0; --more) sum += NextNumber();
  return sum;
}

double Subtract() {
  std::int32_t more = OwnItem().param1;
  double value = NextNumber();
  for (; more > 0; --more) value -= NextNumber();
  return value;
}

double Negate() { return -NextNumber(); }

double Multiply() {
  std::int32_t more = OwnItem().param1;
  double product = NextNumber();
  for (; more > 0; --more) product *= NextNumber();
  return product;
}

double DivideStep(double value, double divisor) {
  if (value == divisor || std::isnan(value) || std::isnan(divisor)) return 1;
  return value / divisor;
}

double Divide() {
  std::int32_t more = OwnItem().param1;
  double value = NextNumber();
  for (; more > 0; --more) value = DivideStep(value, NextNumber());
  return value;
}

double Reciprocal() { return DivideStep(1, NextNumber()); }

double SingleNumber() { return NextNumber(); }

void RegisterNumberRecipes(RecipeBook& book) {
  for (std::uint32_t d = 0; d <= 9; ++d) {
    Recipe& digit = book.Function(Kind::Number, element::kDigit0 + d);
    digit.type = RecipeType::Constant;
    digit.constant = d;
  }
  auto constant = [&](std::uint32_t id, double value) {
    Recipe& r = book.Function(Kind::Number, id);
    r.type = RecipeType::Constant;
    r.constant = value;
  };
  constant(98, 3.141592653589793);
  constant(105, 2.718281828459045);
  constant(113, 0);
  constant(349, 0);
  constant(633, 6.283185307179586);
  constant(634, 0.03125);
  constant(635, -1);
  constant(737, 4294967295.0);
  auto chain = [&](std::uint32_t id, NumberFunction list, NumberFunction single) {
    book.Function(Kind::Number, id) = {RecipeType::OperandList, list, single, Kind::Number};
  };
  chain(39, Add, SingleNumber);
  chain(40, Subtract, Negate);
  chain(41, Multiply, SingleNumber);
  chain(42, Divide, Reciprocal);
}

}  // namespace arbor
