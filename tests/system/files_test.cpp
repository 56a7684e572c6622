// The read and write files: numbers, texts, offsets, buffers, the error
// flag, the idle close and the close at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "system/file_runner.h"
#include "system/files.h"

namespace arbor {
namespace {

using test::FileRun;
using test::FileSandbox;
using test::Program;

// Builds a byte string from integer values, each cut to a char, so 0xFF becomes byte 255 and zeros
// can sit inside the expected file contents without escapes.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Each case writes one value with one writer to a fresh file and compares the raw little-endian
// bytes. For example, FileInt8 saturates 200 to 0x7F and -129 to 0x80. Fractions round to nearest
// with ties to even, so 2.5 gives 2. The FileUInt32 and FileInt32 rows record their own results
// for out-of-range values rather than saturating.
TEST(Files, WritersClampToTheirWidth) {
  struct Case {
    const char* writer;
    const char* operand;  // a line of source: a literal or an expression
    std::string bytes;
  } cases[] = {
      {"FileInt8", "200", Bytes({0x7F})},
      {"FileInt8", "-129", Bytes({0x80})},
      {"FileInt8", "1e10", Bytes({0x7F})},   // beyond 32 bits: still the top of the range
      {"FileInt8", "-1e10", Bytes({0x80})},
      {"FileUInt8", "-3", Bytes({0})},
      {"FileUInt8", "255.4", Bytes({0xFF})},
      {"FileInt16", "0.5", Bytes({0, 0})},    // nearest, ties to even
      {"FileInt16", "1.5", Bytes({2, 0})},
      {"FileInt16", "2.5", Bytes({2, 0})},
      {"FileInt16", "-32769", Bytes({0x00, 0x80})},
      {"FileUInt16", "-5", Bytes({0, 0})},
      {"FileUInt16", "1e300", Bytes({0xFF, 0xFF})},
      {"FileInt24", "-8388609", Bytes({0x00, 0x00, 0x80})},
      {"FileInt24", "8388608", Bytes({0xFF, 0xFF, 0x7F})},
      {"FileUInt24", "16777216", Bytes({0xFF, 0xFF, 0xFF})},
      {"FileInt32", "-1", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"FileInt32", "3e9", Bytes({0, 0, 0, 0x80})},  // the integer conversion's indefinite value
      {"FileUInt32", "4294967296.4", Bytes({0, 0, 0, 0})},
      {"FileUInt32", "4294967295.4", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"FileUInt32", "-0.4", Bytes({0, 0, 0, 0})},
      {"FileUInt32", "-7", Bytes({0, 0, 0, 0})},
      {"FileUInt32", "1e30", Bytes({0, 0, 0, 0})},
      {"FileFloat", "1e39", Bytes({0, 0, 0x80, 0x7F})},
      {"FileFloat", "-1e300", Bytes({0, 0, 0x80, 0xFF})},
      {"FileFloat", "0.25", Bytes({0, 0, 0x80, 0x3E})},
      {"FileDouble", "-2", Bytes({0, 0, 0, 0, 0, 0, 0, 0xC0})},
  };
  // A new sandbox per case keeps each out.bin apart, so a case cannot pass on bytes left by the
  // one before.
  for (const Case& c : cases) {
    FileSandbox box;
    // A command sits on one line and its operand on the next line, indented by two spaces, e.g.
    // "WriteFileName\n  \"out.bin\"\nFileInt8\n  200".
    FileRun run(Program("", std::string("WriteFileName\n  \"out.bin\"\n") + c.writer + "\n  " + c.operand));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(box.Read("out.bin"), c.bytes) << c.writer << " " << c.operand;
  }
  // NaN becomes 0 in the clamped widths.
  FileSandbox box;
  // Sqrt of -1 gives NaN. The two writes follow each other in one file, so FileInt16 leaves two
  // zero bytes and FileUInt8 one more, three in all.
  FileRun run(Program("", "WriteFileName\n  \"nan.bin\"\nFileInt16\n  Sqrt\n    -1\nFileUInt8\n  Sqrt\n    -1"));
  EXPECT_EQ(box.Read("nan.bin"), Bytes({0, 0, 0}));
}

// Each case reads one value from the start of a file into v, which starts at 99, so a reader that
// stored nothing would show as 99 instead of the expected value.
TEST(Files, ReadersTakeLittleEndianBytes) {
  struct Case {
    std::string bytes;
    const char* reader;
    double value;
  } cases[] = {
      {Bytes({0xFF}), "FileInt8", -1},
      {Bytes({0xFF}), "FileUInt8", 255},
      {Bytes({0x00, 0x80}), "FileInt16", -32768},
      {Bytes({0x34, 0x12}), "FileUInt16", 0x1234},
      {Bytes({0x00, 0x00, 0x80}), "FileInt24", -8388608},
      {Bytes({0xFF, 0xFF, 0x7F}), "FileInt24", 8388607},
      {Bytes({0xFF, 0xFF, 0xFF}), "FileUInt24", 16777215},
      {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "FileInt32", -1},
      {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "FileUInt32", 4294967295.0},
      {Bytes({0, 0, 0xC0, 0x3F}), "FileFloat", 1.5},
      {Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), "FileDouble", 1},
      {Bytes({0x01, 0x02}), "FileInt32", 0x0201},  // short: the missing bytes read as zero
  };
  for (const Case& c : cases) {
    FileSandbox box;
    box.Write("in.bin", c.bytes);
    // The first argument of Program declares variables and the second is the code. The reader
    // named by the case is the indented operand that NumberVariable v assigns from.
    FileRun run(Program("NumberVariable v = 99", std::string("ReadFileName\n  \"in.bin\"\nNumberVariable v\n  ") + c.reader));
    ASSERT_TRUE(run.ok()) << run.error();
    // Exact comparison holds because every expected value is exactly representable as a double.
    EXPECT_EQ(run.Number("v"), c.value) << c.reader;
  }
}

// Each case reads three lines and records the text, the read offset after the first line, and the
// error flag after the second. A line ending at the end of the file without a terminator sets the
// flag ("\rx" gives "x" and true). LF followed by CR is consumed as one pair (offset 3 in
// "a\n\rb"). CR CR gives an empty second line, and a NUL ends a line like LF.
TEST(Files, LinesEndAtCrLfOrEitherAlone) {
  struct Case {
    std::string bytes;
    const char* first;
    double offset_after_first;
    const char* second;
    bool error_after_second;
    const char* third;
  } cases[] = {
      {"\rx", "", 1, "x", true, ""},  // CR then x: an empty line, the offset on x
      {"a\r\nb\r\n", "a", 3, "b", false, ""},
      {"a\n\rb", "a", 3, "b", true, ""},
      {"a\n\nb\n", "a", 2, "", false, "b"},
      {"a\r\rb", "a", 2, "", false, "b"},
      {std::string("a\0b", 3), "a", 2, "b", true, ""},
      {"one\ntwo\n", "one", 4, "two", false, ""},  // LF at the very end: no error
      {"one\rtwo\r", "one", 4, "two", false, ""},  // CR at the very end: no error
  };
  for (const Case& c : cases) {
    FileSandbox box;
    // The byte count comes from the string, so the embedded NUL in the "a\0b" case reaches the
    // file.
    box.Write("lines.txt", std::string_view(c.bytes.data(), c.bytes.size()));
    // The texts start as "?", so a read that assigns nothing is told apart from one that assigns
    // an empty line.
    FileRun run(Program("TextVariable l1 = \"?\"\nTextVariable l2 = \"?\"\nTextVariable l3 = \"?\"\n"
                        "NumberVariable o = 0\nBoolVariable e = false",
                        "ReadFileName\n  \"lines.txt\"\n"
                        "TextVariable l1\n  FileLine\nNumberVariable o\n  ReadOffset\n"
                        "TextVariable l2\n  FileLine\nBoolVariable e\n  FileError\n"
                        "TextVariable l3\n  FileLine"));
    ASSERT_TRUE(run.ok()) << run.error();
    // Every failure in this case is tagged with the escaped file bytes, since several cases differ
    // only in control characters.
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(run.TextOf("l1"), c.first);
    EXPECT_EQ(run.Number("o"), c.offset_after_first);
    EXPECT_EQ(run.TextOf("l2"), c.second);
    EXPECT_EQ(run.Boolean("e"), c.error_after_second);
    EXPECT_EQ(run.TextOf("l3"), c.third);
  }
}

// With length 8 the first read takes a b 0 0 c space tab space. The zeros become spaces and only
// the trailing space is dropped, so the tab stays. The second read gets x y plus six missing bytes
// read as zeros, turned into spaces and dropped. Each read moves the offset by 8, giving 16. A
// length of -4 reads back as 1.
TEST(Files, FixedTextsTurnZerosIntoSpacesAndDropTrailingSpaces) {
  FileSandbox box;
  box.Write("fixed.bin", Bytes({'a', 'b', 0, 0, 'c', ' ', '\t', ' ', 'x', 'y'}));
  FileRun run(Program("TextVariable t1 = \"\"\nTextVariable t2 = \"\"\nNumberVariable o = 0\nBoolVariable e = true\n"
                      "NumberVariable n = 0",
                      "ReadFileName\n  \"fixed.bin\"\nFixedTextLength\n  8\n"
                      "TextVariable t1\n  FileFixedText\nBoolVariable e\n  FileError\n"
                      "TextVariable t2\n  FileFixedText\nNumberVariable o\n  ReadOffset\n"
                      "FixedTextLength\n  -4\nNumberVariable n\n  FixedTextLength"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.TextOf("t1"), "ab  c \t");
  EXPECT_FALSE(run.Boolean("e"));
  EXPECT_EQ(run.TextOf("t2"), "xy");  // past the end: the rest reads as zeros
  EXPECT_EQ(run.Number("o"), 16);
  EXPECT_EQ(run.Number("n"), 1);
}

// In wide mode FileText writes each character as a 16-bit little-endian unit followed by a zero
// unit. Fixed texts of length 3 take three units: "abcdef" is cut to "abc" and "z" is padded with
// two spaces, 20 bytes in all. Reading back from offset 0 gives the e-acute as UTF-8 (C3 A9).
TEST(Files, WideTextsAreUtf16InTheFile) {
  FileSandbox box;
  FileRun run(Program("TextVariable t = \"\"\nTextVariable f = \"\"",
                      "WriteFileName\n  \"wide.bin\"\nWideText\n  True\nFixedTextLength\n  3\n"
                      "FileText\n  \"\\xE9t\\xE9\"\nFileFixedText\n  \"abcdef\"\nFileFixedText\n  \"z\"\n"
                      "ReadFileName\n  \"wide.bin\"\nTextVariable t\n  FileText\nTextVariable f\n  FileFixedText"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(box.Read("wide.bin"), Bytes({0xE9, 0, 't', 0, 0xE9, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 'z', 0, ' ', 0, ' ', 0}));
  EXPECT_EQ(run.TextOf("t"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(run.TextOf("f"), "abc");
}

// From offset 1 the first byte read is 6 with the flag still clear. The next read is past the
// two-byte file: it gives 0, still moves the offset to 3, and sets the flag.
TEST(Files, ReadingPastTheEndGivesZeroSetsTheFlagAndMovesOn) {
  FileSandbox box;
  box.Write("two.bin", Bytes({5, 6}));
  FileRun run(Program("NumberVariable a = 9\nNumberVariable b = 9\nNumberVariable o = 0\nBoolVariable e = false\n"
                      "BoolVariable before = true",
                      "ReadFileName\n  \"two.bin\"\nReadOffset\n  1\nNumberVariable a\n  FileUInt8\n"
                      "BoolVariable before\n  FileError\n"
                      "NumberVariable b\n  FileUInt8\nNumberVariable o\n  ReadOffset\nBoolVariable e\n  FileError"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("a"), 6);
  EXPECT_FALSE(run.Boolean("before"));
  EXPECT_EQ(run.Number("b"), 0);
  EXPECT_EQ(run.Number("o"), 3);
  EXPECT_TRUE(run.Boolean("e"));
}

// After each failing step the flag is read, the read offset is set, and the flag is read again.
// Both reads must be true, so moving the offset does not clear the flag. In the code strings
// "\\\\" becomes one backslash in the program's path.
TEST(Files, FailuresSetTheStickyFlag) {
  struct Case {
    const char* what;
    const char* code;
  } cases[] = {
      {"no read file", "NumberVariable v\n  FileUInt8"},
      {"no write file", "FileUInt8\n  1"},
      {"a missing file", "ReadFileName\n  \"missing.bin\"\nNumberVariable v\n  FileUInt8"},
      {"a directory", "ReadFileName\n  \"dir\"\nNumberVariable v\n  FileUInt16"},
      {"a directory to write", "WriteFileName\n  \"dir\"\nFileUInt8\n  1"},
      {"a missing directory", "WriteFileName\n  \"nodir\\\\x.bin\"\nFileUInt8\n  1"},
      {"a bad name", "WriteFileName\n  \"a|b\"\nFileUInt8\n  1"},
      {"a missing drive", "WriteFileName\n  \"Q:\\\\x.bin\"\nFileUInt8\n  1"},
      {"the size of nothing", "ReadFileName\n  \"missing.bin\"\nNumberVariable v\n  FileSize"},
  };
  for (const Case& c : cases) {
    FileSandbox box;
    box.MakeDir("dir");
    FileRun run(Program("NumberVariable v = 9\nBoolVariable e = false\nBoolVariable later = false",
                        std::string(c.code) + "\nBoolVariable e\n  FileError\nReadOffset\n  0\nBoolVariable later\n  FileError"));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_TRUE(run.Boolean("e")) << c.what;
    EXPECT_TRUE(run.Boolean("later")) << c.what;
    // Only the cases that assign v check it; a failed read stores 0 in place of the starting 9.
    if (std::string_view(c.code).find("NumberVariable v") != std::string_view::npos) {
      EXPECT_EQ(run.Number("v"), 0) << c.what;
    }
    // A write into a missing directory must fail without creating that directory.
    EXPECT_FALSE(box.Exists("nodir")) << c.what;
  }
}

// Writing one byte at offset 100 of a new file fills the 100 bytes before it with zeros.
TEST(Files, WritingAtOffset100OfANewFileMakesIt101Bytes) {
  FileSandbox box;
  FileRun run(Program("", "WriteFileName\n  \"new.bin\"\nWriteOffset\n  100\nFileUInt8\n  7"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(box.Read("new.bin"), std::string(100, '\0') + "\x07");
}

// "0123456789" gets ABC at 8..10, growing the file to 11 bytes. Then x lands at 2 and y at 9 over
// the B, giving "01x34567AyC". This shows writes made out of order still end up at their own
// offsets.
TEST(Files, WritesAnywhereLandWhereTheyBelong) {
  FileSandbox box;
  box.Write("edit.bin", "0123456789");
  FileRun run(Program("", "WriteFileName\n  \"edit.bin\"\nWriteOffset\n  8\nFileUInt8\n  65\nFileUInt8\n  66\n"
                          "FileUInt8\n  67\nWriteOffset\n  2\nFileUInt8\n  120\nWriteOffset\n  9\nFileUInt8\n  121"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(box.Read("edit.bin"), "01x34567AyC");  // an existing file keeps the rest
}

// The read name differs from the write name only in case, yet reads see bytes still unflushed from
// the writer: 65 and 66. After 90 is rewritten at offset 0, a read from 0 gives 90 and the file
// ends as "ZB".
TEST(Files, TheSameFileReadsWhatWasJustWritten) {
  FileSandbox box;
  FileRun run(Program("NumberVariable a = 0\nNumberVariable b = 0\nNumberVariable c = 0\nBoolVariable e = true",
                      "WriteFileName\n  \"same.bin\"\nReadFileName\n  \"SAME.BIN\"\n"
                      "FileUInt8\n  65\nFileUInt8\n  66\nNumberVariable a\n  FileUInt8\nNumberVariable b\n  FileUInt8\n"
                      "WriteOffset\n  0\nFileUInt8\n  90\nReadOffset\n  0\nNumberVariable c\n  FileUInt8\n"
                      "BoolVariable e\n  FileError"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("a"), 65);
  EXPECT_EQ(run.Number("b"), 66);
  EXPECT_EQ(run.Number("c"), 90);
  EXPECT_FALSE(run.Boolean("e"));
  EXPECT_EQ(box.Read("same.bin"), "ZB");
}

// After a one-byte write the program waits. At 9 ticks the file on disk is still empty and
// write_fd is open; at 10 the byte "1" is on disk and the descriptor is closed.
TEST(Files, IdleFilesCloseAfterTenTicks) {
  for (int ticks : {9, 10}) {
    FileSandbox box;
    FileRun run(Program("", "WriteFileName\n  \"idle.bin\"\nFileUInt8\n  49\nWaitCommand\n  " + std::to_string(ticks)),
                {}, 0, "", false);
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(box.Read("idle.bin"), ticks == 10 ? "1" : "") << ticks << " ticks";
    EXPECT_EQ(g_files.write_fd >= 0, ticks == 9);
  }
}

// ReadOffset keeps 3e9 because it fits in 32 unsigned bits, while WriteOffset clamps -5 to 0.
// Assigning FileSize with a write file set sets that file's length, and reading FileSize through
// the read file gets it back: 2, then 1e10 clamped to 4294967295. The last resize trims the file
// to "he".
TEST(Files, OffsetsAndSizesKeepTheir32Bits) {
  FileSandbox box;
  box.Write("keep.bin", "hello");
  FileRun run(Program("NumberVariable r = 0\nNumberVariable w = 0\nNumberVariable s = 0\nNumberVariable z = 0",
                      "ReadOffset\n  3e9\nNumberVariable r\n  ReadOffset\nWriteOffset\n  -5\nNumberVariable w\n  WriteOffset\n"
                      "WriteFileName\n  \"keep.bin\"\nFileSize\n  2\nReadFileName\n  \"keep.bin\"\nNumberVariable s\n  FileSize\n"
                      "WriteFileName\n  \"keep.bin\"\nFileSize\n  1e10\nReadFileName\n  \"keep.bin\"\nNumberVariable z\n  FileSize\n"
                      "WriteFileName\n  \"keep.bin\"\nFileSize\n  2"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.Number("r"), 3e9);
  EXPECT_EQ(run.Number("w"), 0);
  EXPECT_EQ(run.Number("s"), 2);
  // Beyond 32 bits a size is the largest offset, never 0 (which would empty
  // the file).
  EXPECT_EQ(run.Number("z"), 4294967295.0);
  EXPECT_EQ(box.Read("keep.bin"), "he");
}

// Spaces, tabs and CR LF are trimmed from both ends of a name, while the case and the backslash
// inside are kept as written.
TEST(Files, NamesAreTrimmedAndReadBackAsGiven) {
  FileSandbox box;
  FileRun run(Program("TextVariable r = \"\"\nTextVariable w = \"\"",
                      "ReadFileName\n  \"  \\tData\\\\A.txt \\r\\n\"\nWriteFileName\n  \" b.TXT\"\n"
                      "TextVariable r\n  ReadFileName\nTextVariable w\n  WriteFileName"));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.TextOf("r"), "Data\\A.txt");
  EXPECT_EQ(run.TextOf("w"), "b.TXT");
}

// Each test gets a fresh Runtime. TearDown closes both files so no handle or buffered bytes carry
// into the next test.
class FileBytes : public ::testing::Test {
 protected:
  void SetUp() override { runtime_ = std::make_unique<Runtime>(); }
  void TearDown() override { CloseFiles(); }
  FileSandbox box_;
  std::unique_ptr<Runtime> runtime_;
};

TEST_F(FileBytes, BlocksOfAnySizeGoThroughTheBuffersOrPastThem) {
  // Byte i is (7i + i/251) mod 256; for example i = 251 gives 1758 mod 256 = 222. A block read at
  // the wrong offset therefore shows up in the comparison.
  std::vector<std::uint8_t> data(200000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  g_files.WriteName = "block.bin";
  // A 1000-byte write is followed by one write of the remaining 199000 bytes in a single call.
  ASSERT_TRUE(WriteFileBytes({data.data(), 1000}));
  ASSERT_TRUE(WriteFileBytes({data.data() + 1000, data.size() - 1000}));
  // Closing writes out whatever is still buffered, so the disk size can be checked against all
  // 200000 bytes.
  CloseFiles();
  EXPECT_EQ(box_.Read("block.bin").size(), data.size());

  g_files.ReadName = "block.bin";
  // Every size is tried at every offset. The farthest block ends at 120000 + 70000 = 190000,
  // inside the file, so no read may set the error flag.
  for (std::size_t size : {std::size_t{1}, std::size_t{1000}, std::size_t{61439}, std::size_t{61440}, std::size_t{70000}}) {
    for (std::uint32_t at : {0u, 5u, 60000u, 120000u}) {
      std::vector<std::uint8_t> got(size);
      g_files.ReadOffset = at;
      ASSERT_TRUE(ReadFileBytes(got));
      EXPECT_EQ(std::memcmp(got.data(), data.data() + at, size), 0) << size << " at " << at;
      EXPECT_EQ(g_files.ReadOffset, at + size);
    }
  }
  EXPECT_FALSE(g_files.ErrorFlag);
  // Across the end: the rest is zeros, the offset moves by the whole block.
  std::vector<std::uint8_t> tail(100, 0xAA);
  // Reading 100 bytes from 199950 crosses the end by 50. The first 50 bytes match the data and the
  // rest are overwritten with zeros (not left at 0xAA). The offset still moves by 100 to 200050
  // and the call returns false.
  g_files.ReadOffset = 199950;
  EXPECT_FALSE(ReadFileBytes(tail));
  EXPECT_EQ(std::memcmp(tail.data(), data.data() + 199950, 50), 0);
  EXPECT_EQ(tail[50], 0);
  EXPECT_EQ(tail[99], 0);
  EXPECT_EQ(g_files.ReadOffset, 200050u);
  EXPECT_TRUE(g_files.ErrorFlag);
  // MoveReadOffset is relative and clamps: -100 steps back to 199950, INT64_MIN stops at 0 and
  // INT64_MAX stops at kLastOffset.
  MoveReadOffset(-100);
  EXPECT_EQ(g_files.ReadOffset, 199950u);
  MoveReadOffset(INT64_MIN);
  EXPECT_EQ(g_files.ReadOffset, 0u);
  MoveReadOffset(INT64_MAX);
  EXPECT_EQ(g_files.ReadOffset, kLastOffset);
}

// At kLastOffset even a single byte cannot be written, so the call fails and sets the flag.
TEST_F(FileBytes, NothingIsWrittenPastTheLastOffset) {
  g_files.WriteName = "far.bin";
  g_files.WriteOffset = kLastOffset;
  const std::uint8_t byte = 1;
  EXPECT_FALSE(WriteFileBytes({&byte, 1}));
  EXPECT_TRUE(g_files.ErrorFlag);
}

// A block exactly the buffer's size stays in memory with nothing on disk, and FlushFilesAtExit
// then writes all of it.
TEST_F(FileBytes, TheEndOfTheProgramWritesTheFullBuffer) {
  std::vector<std::uint8_t> data(kFileBufferSize, 0x5A);
  g_files.WriteName = "full.bin";
  ASSERT_TRUE(WriteFileBytes(data));
  EXPECT_EQ(g_files.WriteBufferFill, kFileBufferSize);
  EXPECT_EQ(box_.Read("full.bin").size(), 0u);
  FlushFilesAtExit();
  EXPECT_EQ(box_.Read("full.bin"), std::string(kFileBufferSize, 'Z'));
}

// Replacing runtime_ writes out the pending 'q', closes the write descriptor to -1 and clears
// WriteName.
TEST_F(FileBytes, ANewRuntimeClosesWhatTheLastOneLeftOpen) {
  g_files.WriteName = "left.bin";
  const std::uint8_t byte = 'q';
  ASSERT_TRUE(WriteFileBytes({&byte, 1}));
  runtime_ = std::make_unique<Runtime>();
  EXPECT_EQ(box_.Read("left.bin"), "q");
  EXPECT_EQ(g_files.write_fd, -1);
  EXPECT_TRUE(g_files.WriteName.IsEmpty());
}

}  // namespace
}  // namespace arbor
