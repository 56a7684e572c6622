// Text copying: 40000 rounds of rotating three texts, filling a list of
// 1000 texts from them and copying it into a second list at a shifting
// offset; then a checksum. std::string copies the characters where arbor
// shares them; both are what the plain code of each does.
#include <cstdio>
#include <string>
#include <vector>

int main() {
  const std::string A = "alpha, the first of three texts";
  const std::string B = "beta, the second of three texts";
  const std::string C = "gamma, the third of three texts";
  std::vector<std::string> src(1000), dst(1000);
  std::string a = A, b = B, c = C, tmp;
  volatile int rounds = 40000;  // keeps the optimiser from folding the loop
  for (int round = 1; round <= rounds; ++round) {
    tmp = a;
    a = b;
    b = c;
    c = tmp;
    for (int si = 0; si < 1000; si += 2) {
      src[si] = a;
      src[si + 1] = b;
    }
    int di = (round * 7 + 3) % 1000;
    for (int k = 0; k < 1000; ++k) {
      dst[di] = src[k];
      if (++di == 1000) di = 0;
    }
  }
  long score = 0;
  for (int j = 1; j <= 1000; ++j) {
    const std::string& t = dst[j - 1];
    if (t == A) score += j;
    else if (t == B) score += j * 2;
    else if (t == C) score += j * 3;
  }
  std::printf("%ld\n", score);
}
