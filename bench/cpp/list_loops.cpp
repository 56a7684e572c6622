// Nested loops over a list of 1000 numbers: 6000 passes, each adding every
// element's left neighbour into it (wrapping at 65521); then a checksum.
#include <cstdio>

double v[1000];

int main() {
  volatile double passes = 6000;  // keeps the optimiser from folding the loops
  for (double& e : v) e = 1;
  for (double pass = 0; pass < passes; pass = pass + 1) {
    for (int j = 1; j < 1000; ++j) {
      double t = v[j - 1];
      t = t + v[j];
      if (t >= 65521) t = t - 65521;
      v[j] = t;
    }
  }
  double sum = 0;
  for (int k = 0; k < 1000; ++k) sum = sum + v[k] * (k + 1);
  std::printf("%.0f\n", sum);
}
