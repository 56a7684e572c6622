// Number run functions: constants and the arithmetic chains.
#pragma once

namespace arbor {

double Add();
double Subtract();
double Negate();
double Multiply();
double Divide();
double Reciprocal();
double SingleNumber();

// One step of a division: equal values (or a NaN) give exactly 1.
double DivideStep(double value, double divisor);

}  // namespace arbor
