// Counting loop: arithmetic on local numbers, 7,654,321 rounds.
#include <cstdio>

int main() {
  volatile double limit = 7654321;  // keeps the optimiser from folding the loop
  double i = 0, x = 0, y = 0, s = 0, t = 0;
  while (i < limit) {
    i = i + 1;
    x = i * 3 - 1;
    y = x + i * 5;
    s = s + (y - x);
    t = t + y - x * 2;
  }
  std::printf("%.0f\n", s - t);
}
