// Colour numbers: shades of a colour, and colours made of their parts.
#include <gtest/gtest.h>

#include "graphics/palette.h"
#include "support/program_runner.h"

namespace arbor {
namespace {

double Evaluate(const std::string& expression) {
  test::ProgramRun run("global\n  NumberVariable result = 0\nfunction main\n  do\n    NumberVariable result\n" +
                       expression + "\n");
  EXPECT_TRUE(run.ok()) << run.error();
  return run.Number("result");
}

TEST(Colours, ShadesAndParts) {
  const double red = 255;  // 0x0000FF: red in the low byte
  struct Case {
    const char* expression;
    double want;
  };
  const std::string kRed = std::to_string(static_cast<int>(red));
  const Case cases[] = {
      {"      ColourRgb\n        255\n        0\n        0", 255},  // opacity 1 by default
      {"      ColourRgb\n        0\n        0\n        1\n        0", 255.0 * 65536 + 255.0 * 16777216},
      {"      ColourRgb\n        2\n        -1\n        0.5", 255 + 128 * 65536.0},
      {"      ColourShade\n        255\n        0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Evaluate(c.expression), c.want) << c.expression;
  // The full shade of pure red is pure red; half of it is a darker red.
  EXPECT_EQ(Evaluate("      ColourShade\n        255\n        1"), IndexToColour(2));
  EXPECT_EQ(Evaluate("      ColourShade\n        255\n        0.5"), IndexToColour(5));
  // Without operands: white at full brightness.
  EXPECT_EQ(Evaluate("      ColourShade"), IndexToColour(212));
}

}  // namespace
}  // namespace arbor
