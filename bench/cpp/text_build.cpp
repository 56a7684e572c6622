// Text building: 4,000,000 rounds of appending one of three rotating texts
// to a growing text, cutting its first 500 characters off whenever it grows
// past 1000, and storing it in a list of 100 texts; then a checksum.
#include <cstdio>
#include <string>
#include <vector>

int main() {
  std::vector<std::string> saved(100);
  std::string a = "alpha;", b = "beta;", c = "gamma;", tmp, w;
  volatile int rounds = 4000000;  // keeps the optimiser from folding the loop
  int si = 0;
  for (int round = 0; round < rounds; ++round) {
    tmp = a;
    a = b;
    b = c;
    c = tmp;
    w += a;
    if (w.size() > 1000) w.erase(0, 500);
    saved[si] = w;
    if (++si == 100) si = 0;
  }
  long sum = 0;
  for (int k = 1; k <= 100; ++k) {
    const std::string& t = saved[k - 1];
    sum += static_cast<long>(t.size()) * k;
    const char first = t.empty() ? 0 : t[0];
    if (first == 'a') sum += k;
    else if (first == 'b') sum += k * 2;
    else if (first == 'g') sum += k * 3;
  }
  std::printf("%ld\n", sum);
}
