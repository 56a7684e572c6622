// Number run functions: the arithmetic chains, the mathematical functions
// of one and two operands, the bit operations and the locale numbers. The
// time numbers, the random generator and the numbers measured from texts
// have files of their own.
#pragma once

#include <cstdint>

namespace arbor {

// Chains: param1 holds the number of operands after the first.
double Add();
double Subtract();
double Negate();
double Multiply();
double Divide();
double Reciprocal();
double Modulo();
double Power();
double SingleNumber();

// One step of a division: equal values (or a NaN) give exactly 1.
double DivideStep(double value, double divisor);

// The remainder with the sign of the divisor: -7 mod 3 = 2, 7 mod -3 = -2;
// a divisor of 0 gives 0.
double FloorModulo(double a, double b);

// x truncated toward zero to 64 bits, of which the low 32 bits are taken as
// a signed integer; NaN and values beyond 64 bits give 0.
std::int32_t IntegerPartOf(double x);

// n! from the run's table for n = the operand's nearest integer; negative n
// give the factorial of -n with the sign of (-1)^n, large ones infinity.
double FactorialOf(double x);

// Functions of one operand.
double Sin();
double Cos();
double Tan();
double Cot();
double ArcSin();
double ArcCos();
double ArcTan();
double ArcCot();
double IntegerPart();
double FractionPart();
double Abs();
double Sqrt();
double Factorial();
double DegToRad();
double RadToDeg();
double Log10();
double Ln();
double Exp();
double Square();
double Increment();
double Decrement();

// Two operands, taken from a chain (missing ones count 0, extra ones are
// evaluated and dropped).
double Hypotenuse();
double AngleOf();

// Bits: operands by the unsigned-bits conversion; results 0..4294967295.
double BitAnd();
double BitOr();
double BitXor();
double BitNot();
double RotateLeft();
double RotateRight();

// The selected language's primary id and its code page.
double LanguageIdValue();
double CodePageValue();

}  // namespace arbor
