// The masks of the file chooser's filters.
#include <gtest/gtest.h>

#include "host/desktop/file_chooser.h"

namespace arbor {
namespace {

TEST(FileChooser, MasksMatchWhateverTheCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  // Each case is one expected verdict: letters match in any case, "?" takes exactly one character
  // so "level10.dat" fails, "*" may take nothing, and "*.*" still matches "scores", which has no
  // dot.
  const Case cases[] = {
      {"SCORES.TXT", "*.txt", true}, {"scores.txt", "*.TXT", true}, {"scores.txt", "*.*", true},
      {"scores", "*.*", true},       {"level1.dat", "level?.dat", true}, {"level10.dat", "level?.dat", false},
      {"a.sav", "*.txt", false},     {"archive.tar.gz", "*.gz", true},  {"", "*", true},
      {"abc", "a*c*", true},         {"abd", "a*c", false},
  };
  // The name and mask after the check tell which case failed.
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

}  // namespace
}  // namespace arbor
