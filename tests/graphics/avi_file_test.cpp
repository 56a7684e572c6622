// The first frame of uncompressed AVI files, built chunk by chunk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/image_tools.h"

namespace arbor {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Chunk(const std::string& id, const Bytes& data) {
  Bytes out(id.begin(), id.end());
  test::PutU32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
  return out;
}
Bytes List(const std::string& type, const std::vector<Bytes>& chunks) {
  Bytes data(type.begin(), type.end());
  for (const Bytes& c : chunks) data.insert(data.end(), c.begin(), c.end());
  return Chunk("LIST", data);
}
Bytes MainHeader(std::uint32_t width, std::uint32_t height) {
  Bytes data;
  const std::uint32_t fields[14] = {40000, 0, 0, 0, 1, 0, 1, 0, width, height, 0, 0, 0, 0};
  for (std::uint32_t f : fields) test::PutU32(data, f);
  return Chunk("avih", data);
}
Bytes Avi(const Bytes& main_header, const std::vector<Bytes>& rest) {
  Bytes data = {'A', 'V', 'I', ' '};
  const Bytes header_list = List("hdrl", {main_header, List("strl", {Chunk("strh", Bytes(56, 0))})});
  data.insert(data.end(), header_list.begin(), header_list.end());
  for (const Bytes& c : rest) data.insert(data.end(), c.begin(), c.end());
  return Chunk("RIFF", data);
}

// 16-bit frame rows of x RRRRR GGGGG BBBBB, bottom first, padded to 4 bytes,
// and the colours they stand for (top row first, for the dithering check).
struct Frame {
  Bytes bytes;
  test::Rgb rgb;
};
Frame MakeFrame(int width, int height) {
  Frame frame;
  frame.rgb = {width, height, Bytes(static_cast<std::size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y) {  // bottom row first
    std::size_t row_start = frame.bytes.size();
    for (int x = 0; x < width; ++x) {
      const unsigned r = (x * 5 + y) % 32, g = (y * 7) % 32, b = (x * y + 3) % 32;
      test::PutU16(frame.bytes, (r << 10) | (g << 5) | b | 0x8000);  // the top bit means nothing
      std::uint8_t* p = &frame.rgb.bytes[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(r * 8 + r / 4);
      p[1] = static_cast<std::uint8_t>(g * 8 + g / 4);
      p[2] = static_cast<std::uint8_t>(b * 8 + b / 4);
    }
    while ((frame.bytes.size() - row_start) % 4) frame.bytes.push_back(0);
  }
  return frame;
}

TEST(AviFile, FirstUncompressedFrame) {
  for (int width : {6, 7}) {  // 7: rows padded to 4 bytes
    const Frame frame = MakeFrame(width, 5);
    const Bytes file = Avi(MainHeader(width, 5), {Chunk("JUNK", Bytes(13, 0xAB)),
                                                  List("movi", {Chunk("01wb", Bytes(10, 1)), Chunk("00dc", Bytes(60, 2)),
                                                                Chunk("00db", frame.bytes),
                                                                Chunk("00db", Bytes(frame.bytes.size(), 0xFF))}),
                                                  Chunk("idx1", Bytes(16, 0))});
    ASSERT_TRUE(IsAviFile(file));
    const PictureRead read = ReadAviFile(file);
    ASSERT_TRUE(read.ok) << width;
    EXPECT_EQ(read.image.width, width);
    EXPECT_EQ(read.image.height, 5);
    EXPECT_EQ(read.image.pixels, test::Dithered(frame.rgb)) << width;
    EXPECT_EQ(read.consumed, file.size());
  }
}

TEST(AviFile, MissingBytesAreBlack) {
  Frame frame = MakeFrame(6, 5);
  const std::size_t half = frame.bytes.size() / 2 + 1;  // cuts a pixel in two
  Bytes cut(frame.bytes.begin(), frame.bytes.begin() + static_cast<std::ptrdiff_t>(half));
  // The colours the reader must see: the bytes that are there, zeros after.
  Bytes padded = cut;
  padded.resize(frame.bytes.size(), 0);
  Frame expected = frame;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const unsigned v = padded[y * 12 + x * 2] | (padded[y * 12 + x * 2 + 1] << 8);
      std::uint8_t* p = &expected.rgb.bytes[(static_cast<std::size_t>(4 - y) * 6 + x) * 3];
      auto widen = [](unsigned c) { return static_cast<std::uint8_t>(c * 8 + c / 4); };
      p[0] = widen((v >> 10) & 31), p[1] = widen((v >> 5) & 31), p[2] = widen(v & 31);
    }
  // A short chunk, and a chunk whose size runs past the end of the file.
  const Bytes short_chunk = Avi(MainHeader(6, 5), {List("movi", {Chunk("00db", cut)})});
  Bytes past_end = Avi(MainHeader(6, 5), {List("movi", {Chunk("00db", frame.bytes)})});
  past_end.resize(past_end.size() - (frame.bytes.size() - half));
  for (const Bytes* file : std::initializer_list<const Bytes*>{&short_chunk, &past_end}) {
    const PictureRead read = ReadAviFile(*file);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.image.pixels, test::Dithered(expected.rgb));
  }
}

TEST(AviFile, FrameSizeOutsideFiveTo32768GivesTheDefault) {
  struct Case {
    std::uint32_t width, height;
    std::int32_t want_width, want_height;
  };
  const Case cases[] = {
      {5, 5, 5, 5},       {32768, 5, 32768, 5}, {4, 100, 384, 288}, {100, 4, 384, 288},
      {32769, 10, 384, 288}, {0, 0, 384, 288},   {0xFFFFFFFF, 10, 384, 288},
  };
  for (const Case& c : cases) {
    const Bytes file = Avi(MainHeader(c.width, c.height), {List("movi", {Chunk("00db", Bytes(40, 0))})});
    const PictureRead read = ReadAviFile(file);
    ASSERT_TRUE(read.ok) << c.width << "x" << c.height;
    EXPECT_EQ(read.image.width, c.want_width);
    EXPECT_EQ(read.image.height, c.want_height);
    // All black: zero bytes make black, with no error to spread.
    EXPECT_EQ(std::count(read.image.pixels.begin(), read.image.pixels.end(), 223),
              static_cast<std::ptrdiff_t>(read.image.pixels.size()));
  }
  // A main header too short to hold the size.
  const Bytes short_header = Avi(Chunk("avih", Bytes(20, 0)), {List("movi", {Chunk("00db", Bytes(4, 0))})});
  const PictureRead read = ReadAviFile(short_header);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.image.width, 384);
  // Larger than the caller allows.
  EXPECT_FALSE(ReadAviFile(short_header, ImageLimits{384 * 288 - 1}).ok);
}

TEST(AviFile, NotAnAviOrNoFrame) {
  const Bytes good = Avi(MainHeader(8, 8), {List("movi", {Chunk("00db", Bytes(128, 0))})});
  ASSERT_TRUE(ReadAviFile(good).ok);
  struct Case {
    const char* name;
    std::size_t at;
    char tag[5];
  };
  const Case tags[] = {{"RIFF", 0, "RIFX"}, {"form", 8, "WAVE"}, {"list", 12, "JUNK"},
                       {"list type", 20, "movi"}, {"main header", 24, "strh"}};
  for (const Case& c : tags) {
    Bytes file = good;
    std::copy(c.tag, c.tag + 4, file.begin() + static_cast<std::ptrdiff_t>(c.at));
    EXPECT_FALSE(IsAviFile(file)) << c.name;
    EXPECT_FALSE(ReadAviFile(file).ok) << c.name;
  }
  // Compressed frames only.
  EXPECT_FALSE(ReadAviFile(Avi(MainHeader(8, 8), {List("movi", {Chunk("00dc", Bytes(128, 0))})})).ok);
  // The frame lies beyond what the RIFF size covers.
  Bytes short_riff = good;
  test::SetU32(short_riff, 4, 4 + 8 + 56 + 12 + 8 + 56 + 12);
  EXPECT_FALSE(ReadAviFile(short_riff).ok);
  // Every prefix of the file: a frame or nothing, never a read past it.
  for (std::size_t size = 0; size < good.size(); ++size) {
    Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    prefix.shrink_to_fit();
    const PictureRead read = ReadAviFile(prefix);
    if (read.ok) {
      EXPECT_LE(read.consumed, size);
    }
  }
  // Chunk sizes near 4 GiB must not wrap the walk around.
  Bytes huge = Avi(MainHeader(8, 8), {Chunk("JUNK", Bytes(4, 0)), List("movi", {Chunk("00db", Bytes(128, 0))})});
  const std::size_t junk = 12 + 8 + 56 + 12 + 8 + 56 + 12;
  test::SetU32(huge, junk + 4, 0xFFFFFFF8);
  EXPECT_FALSE(ReadAviFile(huge).ok);
}

}  // namespace
}  // namespace arbor
