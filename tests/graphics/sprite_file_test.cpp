// Sprite files: what is written reads back the same, and every damaged
// header range, short table or short pixel data is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/sprite_file.h"
#include "graphics/tile_packer.h"
#include "startup/runtime.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 3 phases (2 standing) in 2 directions of 5 x 3 pixels; every picture has
// its own pattern of palette colours, transparent and shadow pixels.
SpriteLook SampleLook(std::int32_t width = 5, std::int32_t height = 3) {
  // 3 phases in 2 directions give PictureCount 6. The other fields are 2 standing phases, delay
  // 110, level -7 and 2.5 steps a tile, each checked after the round trip.
  SpriteLook look = MakeSpriteLook({3, 2, 2, 110, -7, 2.5});
  for (std::int64_t k = 0; k < look->PictureCount(); ++k) {
    Picture p = NewPicture(width, height);
    std::span<std::uint8_t> px = WritablePixels(p);
    // Adding k * 13 gives each picture its own pattern, so pictures read back in the wrong order
    // fail the comparison.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i * 7 + k * 13) % 224);
    // The first two pixels carry the two special values, so both take part in the round trip.
    px[0] = kTransparent;
    px[1] = kShadow;
    look->Pictures()[k] = p;
  }
  return look;
}

Bytes PixelsOfPicture(SpriteLook& look, std::int64_t k) {
  std::span<const std::uint8_t> px = PixelsOf(look->Pictures()[k]);
  return {px.begin(), px.end()};
}

void Put32At(Bytes& b, std::size_t at, std::uint32_t v) { SetU32(b, at, v); }
void Put16At(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutF64At(Bytes& b, std::size_t at, double v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

class SpriteFileTest : public ::testing::Test {
 protected:
  Runtime rt_;
  // LoadSpriteFile fills this map from a file's colour table. The damage test checks that a
  // refused file leaves it as it was.
  FileColourMap colours_{};
};

TEST_F(SpriteFileTest, WrittenSpriteReadsBackTheSame) {
  SpriteLook look = SampleLook();
  Bytes file;
  ASSERT_TRUE(SaveSpriteFile(look, file));
  ASSERT_GT(file.size(), kSpriteFileDataOffset + 4);
  EXPECT_EQ(std::memcmp(file.data(), "VUZE", 4), 0);

  // Behind other bytes, and followed by more: the offset and the size count.
  Bytes stored(11, 0x55);
  // There are 11 filler bytes before the file and 9 after. Reading from offset 11 must stop at the
  // file's own end, so consumed equals the saved size.
  stored.insert(stored.end(), file.begin(), file.end());
  stored.insert(stored.end(), 9, 0xAA);
  const SpriteFileRead read = LoadSpriteFile(stored, 11, colours_);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.consumed, file.size());
  SpriteLook back = read.look;
  EXPECT_EQ(back->PhaseCount, 3);
  EXPECT_EQ(back->DirectionCount, 2);
  EXPECT_EQ(back->StandingPhases, 2);
  EXPECT_EQ(back->Delay, 110);
  EXPECT_EQ(back->Level, -7);
  EXPECT_EQ(back->StepsPerTile, 2.5);
  // 6 pictures: 3 phases times 2 directions.
  for (std::int64_t k = 0; k < 6; ++k) {
    EXPECT_EQ(back->Pictures()[k]->Width, 5);
    EXPECT_EQ(back->Pictures()[k]->Height, 3);
    EXPECT_EQ(PixelsOfPicture(back, k), PixelsOfPicture(look, k)) << k;
  }
}

// Every picture is stored at picture 0's size of 4 x 2. Picture 1, at 6 x 1, keeps its first 4
// pixels 50 to 53, and the row it lacks reads back as 0.
TEST_F(SpriteFileTest, PicturesOfOtherSizesTakePictureZerosSize) {
  SpriteLook look = SampleLook(4, 2);
  Picture wide = NewPicture(6, 1);  // cropped to 4 columns, its missing row transparent
  std::span<std::uint8_t> px = WritablePixels(wide);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(50 + i);
  look->Pictures()[1] = wide;
  Bytes file;
  ASSERT_TRUE(SaveSpriteFile(look, file));
  SpriteFileRead read = LoadSpriteFile(file, 0, colours_);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.look->Pictures()[1]->Width, 4);
  EXPECT_EQ(PixelsOfPicture(read.look, 1), (Bytes{50, 51, 52, 53, 0, 0, 0, 0}));
}

TEST_F(SpriteFileTest, UnpackedFilesAndTheirOwnColours) {
  // Raw pixels with a table of 10 colours: 0 stays transparent whatever the
  // file says; 1 is the shadow only in tables as long as the palette's.
  Bytes file;
  for (char c : std::string("VUZE")) file.push_back(static_cast<std::uint8_t>(c));
  // After the magic come phases, directions and standing at offsets 4, 8 and 12. Width 3 and
  // height 1 follow at 16 and 18, then delay, level and steps per tile at 20, 24 and 28. The
  // colour count 10 sits at 36 and packed flag 0 at 38, then the table and 3 raw pixels.
  PutU32(file, 1), PutU32(file, 1), PutU32(file, 1);
  PutU16(file, 3), PutU16(file, 1);
  PutU32(file, 55), PutU32(file, 1000), PutF64(file, 8);
  PutU16(file, 10), PutU16(file, 0);
  for (int i = 0; i < 10; ++i) PutU32(file, i == 2 ? 0x00FF0000u : 0x00123456u);
  file.insert(file.end(), {0, 1, 2});
  const SpriteFileRead read = LoadSpriteFile(file, 0, colours_);
  ASSERT_TRUE(read.ok);
  SpriteLook look = read.look;
  const Bytes px = PixelsOfPicture(look, 0);
  EXPECT_EQ(px[0], kTransparent);
  // Entry 1, 0x00123456, reaches TrueColourToIndex with its low byte as the first argument. Entry
  // 2, 0x00FF0000, gives (0, 0, 255).
  EXPECT_EQ(px[1], TrueColourToIndex(0x56, 0x34, 0x12));
  EXPECT_EQ(px[2], TrueColourToIndex(0, 0, 255));
  EXPECT_EQ(colours_[200], 223);  // past the table
}

TEST_F(SpriteFileTest, DamagedFilesAreRefused) {
  SpriteLook look = SampleLook();
  Bytes good;
  ASSERT_TRUE(SaveSpriteFile(look, good));
  // The damages write at the header offsets laid out in the unpacked test. 2048 phases with 1023
  // standing leaves 1025 moving phases.
  struct Damage {
    const char* what;
    void (*apply)(Bytes&);
  } damages[] = {
      {"magic", [](Bytes& b) { b[3] = 'X'; }},
      {"no phases", [](Bytes& b) { Put32At(b, 4, 0); }},
      {"2049 phases", [](Bytes& b) { Put32At(b, 4, 2049); }},
      {"no directions", [](Bytes& b) { Put32At(b, 8, 0); }},
      {"1025 directions", [](Bytes& b) { Put32At(b, 8, 1025); }},
      {"no standing", [](Bytes& b) { Put32At(b, 12, 0); }},
      {"standing above phases", [](Bytes& b) { Put32At(b, 12, 4); }},
      {"1025 moving phases", [](Bytes& b) { Put32At(b, 4, 2048), Put32At(b, 12, 1023); }},
      {"width 0", [](Bytes& b) { Put16At(b, 16, 0); }},
      {"width 32769", [](Bytes& b) { Put16At(b, 16, 32769); }},
      {"height 0", [](Bytes& b) { Put16At(b, 18, 0); }},
      {"delay", [](Bytes& b) { Put32At(b, 20, 3600001); }},
      {"negative steps", [](Bytes& b) { PutF64At(b, 28, -1); }},
      {"too many steps", [](Bytes& b) { PutF64At(b, 28, 1000001); }},
      {"steps NaN", [](Bytes& b) { PutF64At(b, 28, std::nan("")); }},
      {"9 colours", [](Bytes& b) { Put16At(b, 36, 9); }},
      {"257 colours", [](Bytes& b) { Put16At(b, 36, 257); }},
      {"packed flag 2", [](Bytes& b) { Put16At(b, 38, 2); }},
      {"packed size past the end", [](Bytes& b) { Put32At(b, kSpriteFileDataOffset, 0xFFFFFFFFu); }},
      {"packed data cut short",
       [](Bytes& b) {
         // Dropping 3 bytes and lowering the packed size to match keeps the size field inside the
         // file, so only the packed data itself comes up short.
         b.resize(b.size() - 3);
         Put32At(b, kSpriteFileDataOffset, static_cast<std::uint32_t>(b.size() - kSpriteFileDataOffset - 4));
       }},
      {"huge claim from little data", [](Bytes& b) { Put16At(b, 16, 32768), Put16At(b, 18, 32768); }},
      {"more pixels than the packed data can hold", [](Bytes& b) { Put16At(b, 16, 5000), Put16At(b, 18, 5); }},
      {"raw pixels missing", [](Bytes& b) { Put16At(b, 38, 0), b.resize(kSpriteFileDataOffset + 20); }},
      {"header cut", [](Bytes& b) { b.resize(39); }},
      {"colour table cut", [](Bytes& b) { b.resize(kSpriteFileDataOffset - 1); }},
  };
  // Every case starts from a fresh copy of the good file. Filling the colour map with 9 first
  // shows whether a refused read wrote any of it.
  for (const Damage& d : damages) {
    Bytes file = good;
    d.apply(file);
    colours_.fill(9);
    const SpriteFileRead read = LoadSpriteFile(file, 0, colours_);
    EXPECT_FALSE(read.ok) << d.what;
    EXPECT_TRUE(read.look.IsEmpty()) << d.what;
    EXPECT_EQ(colours_[5], 9) << d.what << ": the colour map changed";
  }
  // An offset past the end of the buffer is refused too.
  EXPECT_FALSE(LoadSpriteFile(good, good.size() + 1, colours_).ok);
}

// The writer refuses the same delay 3600001 and NaN steps that the reader rejects, while the
// default look saves.
TEST_F(SpriteFileTest, LooksThatTheReaderWouldRefuseAreNotWritten) {
  Bytes file;
  SpriteLook slow = MakeSpriteLook({1, 1, 1, 3600001, 0, 8});
  EXPECT_FALSE(SaveSpriteFile(slow, file));
  SpriteLook odd = MakeSpriteLook({1, 1, 1, 55, 0, std::nan("")});
  EXPECT_FALSE(SaveSpriteFile(odd, file));
  SpriteLook plain;  // the default look: one empty 32 x 32 picture
  EXPECT_TRUE(SaveSpriteFile(plain, file));
}

}  // namespace
}  // namespace arbor
