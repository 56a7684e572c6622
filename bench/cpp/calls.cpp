// Calls with parameters and results: recursive fibonacci(34), 18,454,929 calls.
#include <cstdio>

__attribute__((noinline)) double fib(double n) {
  double r;
  if (n < 2) r = n;
  else r = fib(n - 1) + fib(n - 2);
  return r;
}

int main() {
  volatile double n = 34;  // keeps the optimiser from folding the call
  std::printf("%.0f\n", fib(n));
}
