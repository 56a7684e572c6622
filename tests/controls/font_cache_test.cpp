/*
 * Tests ChooseFont, which turns font attributes into a face, pixel size, escapement and weight,
 * and FontCache, which hands out shared fonts through Acquire and takes them back through Release.
 * Start makes the fixed entries and Close deletes what is left. The cache tests use a bare
 * FakeControls as the host. Its fonts_made counter shows how many fonts were created, and its
 * fonts map shows which ones still exist.
 */
#include "controls/font_cache.h"

#include <gtest/gtest.h>

#include <numbers>

#include "controls/fake_controls.h"
#include "startup/runtime.h"

namespace arbor {
namespace {

// Builds attributes positionally. The angle defaults to 0. Width is a factor rather than pixels:
// in the cases below, 1 at height 20 gives 8 pixels, and 2 at fixed height 10 gives 10.
FontAttributes Attributes(bool bold, bool italic, bool serif, bool fixed, std::int32_t height, double width,
                          double angle = 0) {
  FontAttributes a;
  a.bold = bold;
  a.italic = italic;
  a.serif = serif;
  a.fixed = fixed;
  a.height = height;
  a.width = width;
  a.angle = angle;
  return a;
}

TEST(ControlFonts, AttributesChooseFaceSizeAndAngle) {
  Runtime runtime;
  // This face is taken only when serif and fixed are both set, as the sixth case shows.
  const Text impact("Impact");
  struct Case {
    FontAttributes font;
    const char* face;
    std::int32_t height, width, escapement, weight;
  } cases[] = {
      {Attributes(false, false, false, false, 20, 1), "Arial", 20, 8, 0, 400},
      {Attributes(true, false, false, false, 20, 1), "Arial", 20, 8, 0, 700},  // 20 x 0.424 - 0.1
      {Attributes(false, false, true, false, 0, 1), "Times New Roman", 16, 6, 0, 400},
      {Attributes(false, true, false, true, -10, 1), "Courier New", 10, 5, 0, 400},  // 10 x 0.522
      {Attributes(true, false, false, true, 10, 2), "Courier New", 10, 10, 0, 700},
      {Attributes(false, false, true, true, 16, 1), "Impact", 16, 10, 0, 400},
      {Attributes(false, false, false, false, 16, 0, std::numbers::pi / 2), "Arial", 16, 0, 900, 400},
      {Attributes(false, false, false, false, 16, -1, -std::numbers::pi / 2), "Arial", 16, 6, 2700, 400},
      {Attributes(false, false, false, false, 16, 1, 5 * std::numbers::pi), "Arial", 16, 6, 1800, 400},
  };
  // The cases show the size rules: height 0 becomes 16 and -10 becomes 10. The angle in radians
  // becomes tenths of a degree wrapped into 0..3599, so -pi/2 gives 2700 and 5 pi gives 1800.
  for (const Case& c : cases) {
    const FontChoice choice = ChooseFont(c.font, impact);
    EXPECT_EQ(choice.face, c.face);
    EXPECT_EQ(choice.height, c.height) << c.face;
    EXPECT_EQ(choice.width, c.width) << c.face << " " << c.font.width;
    EXPECT_EQ(choice.escapement, c.escapement);
    EXPECT_EQ(choice.weight, c.weight);
  }
  // Nonsense gives a usable font.
  const FontChoice odd = ChooseFont(Attributes(false, false, false, false, INT32_MIN, 1e300, 1e300), impact);
  // Extreme height, width and angle must still give a positive height, a non-negative width and an
  // escapement inside one turn.
  EXPECT_GE(odd.height, 1);
  EXPECT_GE(odd.width, 0);
  EXPECT_GE(odd.escapement, 0);
  EXPECT_LT(odd.escapement, 3600);
}

TEST(ControlFonts, EqualAttributesShareOneFontAndFixedEntriesStay) {
  Runtime runtime;
  test::FakeControls host;
  FontCache cache;
  const Text face("Impact");
  cache.Start(host);
  // Start alone creates the 4 fixed fonts.
  EXPECT_EQ(host.fonts_made, 4);
  const FontAttributes plain = Attributes(false, false, false, false, 16, 0);
  const FontUse a = cache.Acquire(host, plain, 1, face);
  const FontUse b = cache.Acquire(host, plain, 1, face);
  // The first shared entry is 4, right after the fixed ones. The second Acquire with equal
  // attributes raises the use count instead of creating a font, so fonts_made goes from 4 to 5,
  // not 6.
  EXPECT_EQ(a.entry, 4);
  EXPECT_EQ(b.entry, 4);
  EXPECT_EQ(host.fonts_made, 5);
  EXPECT_EQ(cache.Entry(4).use_count, 2);
  // Another character set is another font.
  EXPECT_NE(cache.Acquire(host, plain, 204, face).entry, 4);
  // The default attributes are the fixed bold font.
  EXPECT_EQ(cache.Acquire(host, FontAttributes{}, 1, face).entry, kDefaultFontEntry);

  // Fonts released and made again go round entries 4 to 63, never 0 to 3.
  cache.Release(host, a);
  cache.Release(host, b);
  // Each of the 200 distinct heights is released before the next one is acquired, which is more
  // than entries 4 to 63 can hold, so entries are reused.
  for (int i = 0; i < 200; ++i) {
    const FontUse use = cache.Acquire(host, Attributes(false, false, false, false, 20 + i, 0), 1, face);
    EXPECT_GE(use.entry, kFixedFonts);
    cache.Release(host, use);
  }
  // The fixed entries keep their fixed use count through all of this.
  for (int i = 0; i < kFixedFonts; ++i) EXPECT_EQ(cache.Entry(i).use_count, kFixedUseCount);
}

TEST(ControlFonts, AFullCacheGivesAControlItsOwnFontAndDeletesNothingInUse) {
  Runtime runtime;
  test::FakeControls host;
  FontCache cache;
  const Text face("Impact");
  std::vector<FontUse> uses;
  for (int i = 0; i < kFontCacheSize; ++i)
    uses.push_back(cache.Acquire(host, Attributes(false, false, false, false, 30 + i, 0), 1, face));
  // With kFontCacheSize distinct fonts held at once, the last acquire gets entry -1 and a handle
  // of its own in `own`.
  const FontUse own = uses.back();
  EXPECT_EQ(own.entry, -1);
  ASSERT_NE(own.own, 0u);
  // Every font a control uses is still there.
  for (const FontUse& use : uses) EXPECT_TRUE(host.fonts.count(cache.FontOf(use))) << use.entry;
  cache.Release(host, own);
  EXPECT_FALSE(host.fonts.count(own.own));
  uses.pop_back();
  for (const FontUse& use : uses) cache.Release(host, use);
  // After every use is released, Close leaves the host with no fonts, fixed ones included.
  cache.Close(host);
  EXPECT_TRUE(host.fonts.empty());
}

}  // namespace
}  // namespace arbor
