// The pixel packing: codes one by one, round trips, and streams that lie.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/test_bits.h"
#include "graphics/tile_packer.h"

namespace arbor {
namespace {

using Pixels = std::vector<std::uint8_t>;

// Codes, lowest bit first as written.
void Repeat(test::FlagWriter& w) { w.Bits(3, 0b001); }                 // 1,0,0
void RepeatRun(test::FlagWriter& w, unsigned n) { w.Bits(3, 0b101), w.Bits(3, n); }
void TwoBack(test::FlagWriter& w) { RepeatRun(w, 1); }
void Above(test::FlagWriter& w) { w.Bits(3, 0b011); }                  // 1,1,0
void AboveRun(test::FlagWriter& w, unsigned n) { w.Bits(3, 0b111), w.Bits(3, n); }
void AboveRight(test::FlagWriter& w) { AboveRun(w, 1); }

TEST(TilePacker, EachCode) {
  // Rows of 4.
  test::FlagWriter w;
  w.Literal(10);
  w.Literal(20);
  TwoBack(w);       // 10
  Repeat(w);        // 10
  Above(w);         // row 1 starts: 10
  AboveRight(w);    // pixel above-right of index 5 is index 2: 10
  w.Literal(30);
  RepeatRun(w, 3);  // 30 30 30
  AboveRun(w, 4);   // copies of index 6.. (30 30 30 30)
  RepeatRun(w, 0);  // 22 more 30s
  const Pixels stream = w.Finish();
  Pixels out(4 + 4 + 4 + 22 + 2, 0xEE);
  const TileUnpackResult result = TileUnpack(out, stream, 36, 4);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.consumed, stream.size());
  Pixels expected = {10, 20, 10, 10, 10, 10, 30, 30, 30, 30, 30, 30, 30, 30};
  expected.resize(36, 30);
  EXPECT_EQ(out, expected);
}

TEST(TilePacker, RowAboveCopiesOneByOne) {
  // Rows of 2: a copy of 6 from the row above overlaps what it writes.
  test::FlagWriter w;
  w.Literal(1);
  w.Literal(2);
  AboveRun(w, 6);
  const Pixels stream = w.Finish();
  Pixels out(8);
  EXPECT_TRUE(TileUnpack(out, stream, 8, 2).ok);
  EXPECT_EQ(out, (Pixels{1, 2, 1, 2, 1, 2, 1, 2}));
}

TEST(TilePacker, TransparentIconRecordOf39Bytes) {
  const Pixels icon(1024, 0);
  const Pixels packed = TilePack(icon, 32);
  EXPECT_EQ(packed.size(), 39u);
  // By hand: a literal 0, 46 runs of 22, then 7 and 4.
  test::FlagWriter w;
  w.Literal(0);
  for (int i = 0; i < 46; ++i) RepeatRun(w, 0);
  RepeatRun(w, 7);
  RepeatRun(w, 4);
  EXPECT_EQ(packed, w.Finish());
  Pixels out(1024, 0xEE);
  const TileUnpackResult result = TileUnpack(out, packed, 1024, 32);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.consumed, 39u);
  EXPECT_EQ(out, icon);
}

TEST(TilePacker, RunPastTheEndIsCut) {
  // One literal and a run of 22 for 10 pixels: the other 13 are not written,
  // and the destination's bytes past the count stay as they were.
  test::FlagWriter w;
  w.Literal(5);
  RepeatRun(w, 0);
  AboveRun(w, 0);  // never read
  const Pixels stream = w.Finish();
  Pixels out(16, 0xEE);
  const TileUnpackResult result = TileUnpack(out, stream, 10, 32);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.consumed, 3u);  // the word and the literal
  EXPECT_EQ(out, (Pixels{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));

  // A count above the destination's size is cut at the destination.
  Pixels small(4, 0xEE);
  EXPECT_TRUE(TileUnpack(small, stream, 1000, 32).ok);
  EXPECT_EQ(small, (Pixels{5, 5, 5, 5}));
}

TEST(TilePacker, BrokenStreams) {
  struct Case {
    const char* name;
    Pixels stream;
    std::size_t count;
    std::size_t width;
    Pixels expected;
  };
  auto build = [](auto&& codes) {
    test::FlagWriter w;
    codes(w);
    return w.Finish();
  };
  const Case cases[] = {
      {"empty source", {}, 3, 3, {0, 0, 0}},
      {"one byte: no flag word", {0}, 3, 3, {0, 0, 0}},
      {"literal missing its byte", {0, 0}, 3, 3, {0, 0, 0}},
      {"stream ends after two literals", build([](auto& w) { w.Literal(9), w.Literal(8); }), 4, 4, {9, 8, 0, 0}},
      {"repeat with nothing before", build([](auto& w) { Repeat(w), w.Literal(3); }), 2, 2, {0, 3}},
      {"two back from the second pixel", build([](auto& w) { w.Literal(3), TwoBack(w); }), 2, 2, {3, 0}},
      {"row above in the first row", build([](auto& w) { w.Literal(3), Above(w); }), 4, 2, {3, 0, 0, 0}},
      {"above-right in a row of one", build([](auto& w) { AboveRight(w); }), 1, 1, {0}},
      {"row-above run in the first row", build([](auto& w) { w.Literal(4), AboveRun(w, 3); }), 4, 4,
       {4, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Pixels out(c.count + 2, 0xEE);
    const TileUnpackResult result = TileUnpack(std::span(out).first(c.count), c.stream, c.count, c.width);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_LE(result.consumed, c.stream.size()) << c.name;
    EXPECT_EQ(Pixels(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.count)), c.expected) << c.name;
    EXPECT_EQ(out[c.count], 0xEE) << c.name;
  }
}

TEST(TilePacker, RowWidthOutsideTwoToCountIsTheCount) {
  // With rows as long as the whole image, the pixel above lies before the
  // start: a row-above code then fails for widths 1, 0 and above the count.
  for (std::size_t width : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
    test::FlagWriter w;
    w.Literal(1), w.Literal(2), w.Literal(3), Above(w);
    const Pixels stream = w.Finish();
    Pixels out(4);
    EXPECT_FALSE(TileUnpack(out, stream, 4, width).ok) << width;
  }
  test::FlagWriter w;
  w.Literal(1), w.Literal(2), w.Literal(3), Above(w);
  Pixels out(4);
  EXPECT_TRUE(TileUnpack(out, w.Finish(), 4, 2).ok);
  EXPECT_EQ(out, (Pixels{1, 2, 3, 2}));
}

Pixels RandomPixels(std::mt19937& random, std::size_t count, std::size_t width, int kind) {
  Pixels pixels(count);
  std::uniform_int_distribution<int> byte(0, 255), few(0, 2), chance(0, 9);
  for (std::size_t i = 0; i < count; ++i) {
    switch (kind) {
      case 0: pixels[i] = static_cast<std::uint8_t>(byte(random)); break;
      case 1: pixels[i] = static_cast<std::uint8_t>(few(random)); break;
      case 2:  // mostly like the row above, sometimes a run, sometimes new
        if (i >= width && chance(random) < 7)
          pixels[i] = pixels[i - width];
        else if (i > 0 && chance(random) < 5)
          pixels[i] = pixels[i - 1];
        else
          pixels[i] = static_cast<std::uint8_t>(byte(random) % 5);
        break;
      default: pixels[i] = static_cast<std::uint8_t>((i / 40) % 3); break;  // long runs
    }
  }
  return pixels;
}

TEST(TilePacker, RoundTrips) {
  std::mt19937 random(12345);
  const std::size_t sizes[] = {1, 2, 3, 4, 5, 7, 16, 31, 32, 33, 63, 100, 255, 1024, 1500, 4096};
  const std::size_t widths[] = {0, 1, 2, 3, 5, 8, 32, 100, 5000};
  for (std::size_t size : sizes) {
    for (std::size_t width : widths) {
      for (int kind = 0; kind < 4; ++kind) {
        const Pixels pixels = RandomPixels(random, size, width < 2 ? size : width, kind);
        const Pixels packed = TilePack(pixels, width);
        Pixels out(size + 1, 0xEE);
        const TileUnpackResult result = TileUnpack(std::span(out).first(size), packed, size, width);
        ASSERT_TRUE(result.ok) << size << " " << width << " " << kind;
        ASSERT_EQ(result.consumed, packed.size()) << size << " " << width << " " << kind;
        ASSERT_TRUE(std::equal(pixels.begin(), pixels.end(), out.begin())) << size << " " << width << " " << kind;
        ASSERT_EQ(out[size], 0xEE);
      }
    }
  }
  EXPECT_TRUE(TilePack(Pixels{}, 32).empty());
}

TEST(TilePacker, RecordsBackToBackConsumeTheirOwnBytes) {
  // Sprite phases and image records lie back to back; each unpack must stop
  // exactly where the next record starts.
  std::mt19937 random(7);
  Pixels stream;
  std::vector<Pixels> images;
  for (int i = 0; i < 5; ++i) {
    images.push_back(RandomPixels(random, 1024, 32, i % 4));
    const Pixels packed = TilePack(images.back(), 32);
    stream.insert(stream.end(), packed.begin(), packed.end());
  }
  std::span<const std::uint8_t> rest(stream);
  for (const Pixels& image : images) {
    Pixels out(1024);
    const TileUnpackResult result = TileUnpack(out, rest, 1024, 32);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(out, image);
    rest = rest.subspan(result.consumed);
  }
  EXPECT_TRUE(rest.empty());
}

TEST(TilePacker, GarbageNeverLeavesItsSpans) {
  // Random streams over small destinations; ASan watches the spans, the
  // guard bytes watch the count.
  std::mt19937 random(99);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    const std::size_t length = static_cast<std::size_t>(round % 40);
    auto source = std::make_unique<std::uint8_t[]>(length + 1);
    for (std::size_t i = 0; i < length; ++i) source[i] = static_cast<std::uint8_t>(byte(random));
    const std::size_t count = static_cast<std::size_t>(round % 67);
    Pixels out(count + 8, 0xEE);
    const TileUnpackResult result =
        TileUnpack(std::span(out).first(count), std::span(source.get(), length), count, round % 9);
    ASSERT_LE(result.consumed, length);
    for (std::size_t i = count; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE);
  }
}

}  // namespace
}  // namespace arbor
