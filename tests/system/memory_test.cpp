// The program's memory: every memory command and function in programs,
// the space's checks, and a long random walk of accesses that must stay
// inside the blocks (run under AddressSanitizer in the sanitizer build).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "startup/runtime.h"
#include "support/program_runner.h"
#include "system/file_runner.h"
#include "system/files.h"
#include "system/memory_commands.h"
#include "system/memory_space.h"

namespace arbor {
namespace {

using test::FileRun;
using test::FileSandbox;
using test::Program;

// Each case starts with a 32-byte block at a, both pointers on it, and sets
// the number r, the text t or the boolean b; e is the file error flag at
// the end.
struct Case {
  // These program lines are appended after the setup block, in the same indented form that RunCase
  // builds.
  const char* code;
  const char* expected;  // r as text, or t, or b as "true"/"false"
  // The expected state of the file error flag e after the case; it is true for each access in the
  // table that falls outside a block.
  bool error = false;
};

// Builds one program per case. It declares a, r, t, b and e, allocates a 32-byte block into a,
// sets both pointers to it, runs the case's code, then stores FileError in e.
std::string RunCase(const Case& c, bool& error) {
  FileSandbox sandbox;
  FileRun run(Program("NumberVariable a = 0\nNumberVariable r = 0\nTextVariable t = \"\"\nBoolVariable b = false\n"
                      "BoolVariable e = false",
                      std::string("NumberVariable a\n  AllocMemory\n    32\nWritePointer\n  NumberVariable a\nReadPointer\n  NumberVariable a\n") +
                          c.code + "\nBoolVariable e\n  FileError"));
  EXPECT_TRUE(run.ok()) << c.code << ": " << run.error();
  error = run.Boolean("e");
  const std::string t = run.TextOf("t");
  // A non-empty t is the result. Otherwise the expected text decides whether b or r is reported.
  if (!t.empty()) return t;
  if (std::string(c.expected) == "true" || std::string(c.expected) == "false") return run.Boolean("b") ? "true" : "false";
  char number[64];
  // %.17g prints enough digits to tell any two doubles apart. So 0.1 read back by MemDouble shows
  // as 0.10000000000000001, and whole numbers such as 4294967292 print without a decimal point.
  std::snprintf(number, sizeof number, "%.17g", run.Number("r"));
  return number;
}

TEST(Memory, EveryCommandAndFunctionInPrograms) {
  // Worked values: 383 stored by MemInt8 keeps its low byte, 383 - 256 = 127. -3 as an unsigned
  // 24-bit value is 16777216 - 3 = 16777213. MemInt24 then MemDouble moves the write pointer 3 + 8
  // = 11 bytes. MemText "abc" writes 4 bytes, the letters and a zero.
  const Case cases[] = {
      {"MemInt8\n  -1\nNumberVariable r\n  MemInt8", "-1"},
      {"MemInt8\n  383\nNumberVariable r\n  MemUInt8", "127"},  // low byte kept
      {"MemInt16\n  -2\nNumberVariable r\n  MemUInt16", "65534"},
      {"MemInt16\n  -2\nNumberVariable r\n  MemInt16", "-2"},
      {"MemInt24\n  -3\nNumberVariable r\n  MemInt24", "-3"},
      {"MemInt24\n  -3\nNumberVariable r\n  MemUInt24", "16777213"},
      {"MemInt32\n  -4\nNumberVariable r\n  MemUInt32", "4294967292"},
      {"MemUInt32\n  4294967295\nNumberVariable r\n  MemInt32", "-1"},
      {"MemFloat\n  1.5\nNumberVariable r\n  MemFloat", "1.5"},
      {"MemDouble\n  0.1\nNumberVariable r\n  MemDouble", "0.10000000000000001"},
      {"MemBool\n  True\nBoolVariable b\n  MemBool", "true"},
      {"MemInt32\n  2\nBoolVariable b\n  MemBool", "true"},
      {"BoolVariable b\n  MemBool", "false"},
      // Each access moves its pointer by its size.
      {"MemInt24\n  1\nMemDouble\n  1\nNumberVariable r\n  Subtract\n    WritePointer\n    NumberVariable a", "11"},
      {"NumberVariable r\n  MemInt16\nNumberVariable r\n  Subtract\n    ReadPointer\n    NumberVariable a", "2"},
      {"MemText\n  \"abc\"\nTextVariable t\n  MemText\nNumberVariable r\n  Subtract\n    ReadPointer\n    NumberVariable a", "abc"},
      {"MemText\n  \"abc\"\nNumberVariable r\n  Subtract\n    WritePointer\n    NumberVariable a", "4"},
      {"MemTextPointer\n  \"xyz\"\nTextVariable t\n  MemTextPointer", "xyz"},
      {"MemTextLength\n  5\nMemFixedText\n  \"ab\"\nTextVariable t\n  Concat\n    MemFixedText\n    \"|\"", "ab   |"},
      {"MemTextLength\n  2\nMemFixedText\n  \"abcd\"\nTextVariable t\n  MemText", "ab"},
      {"MemTextLength\n  -3\nNumberVariable r\n  MemTextLength", "0"},
      {"MemInt32\n  7\nWritePointer\n  Add\n    NumberVariable a\n    8\nCopyMemory\n  4\nReadPointer\n  Add\n    NumberVariable a\n    8\n"
       "NumberVariable r\n  MemInt32",
       "7"},
      // Two equal 10-byte areas: 0 bytes differ, both pointers advance by 10.
      {"WritePointer\n  Add\n    NumberVariable a\n    16\nNumberVariable r\n  CompareMemory\n    10\nNumberVariable r\n  Add\n"
       "    NumberVariable r\n    Subtract\n      ReadPointer\n      NumberVariable a\n    Subtract\n      WritePointer\n      NumberVariable a",
       "36"},
      {"MemInt8\n  0\nMemInt8\n  0\nMemInt8\n  9\nWritePointer\n  Add\n    NumberVariable a\n    16\nNumberVariable r\n"
       "  CompareMemory\n    5\nNumberVariable r\n  Add\n    Multiply\n      NumberVariable r\n      100\n    Subtract\n      ReadPointer\n      NumberVariable a",
       "302"},
      {"MemInt32\n  1234\nNumberVariable a\n  ResizeMemory\n    NumberVariable a\n    100000\nReadPointer\n  NumberVariable a\nNumberVariable r\n"
       "  MemInt32",
       "1234"},
      {"MemInt32\n  1234\nNumberVariable r\n  Subtract\n    ResizeMemory\n      NumberVariable a\n      20\n    NumberVariable a", "0"},
      {"NumberVariable r\n  ResizeMemory\n    NumberVariable a\n    0", "0"},
      // Outside every block: reads give 0, writes do nothing, the flag is set.
      {"FreeMemory\n  NumberVariable a\nMemInt32\n  5\nNumberVariable r\n  MemInt32", "0", true},
      {"ReadPointer\n  12345\nNumberVariable r\n  MemUInt32", "0", true},
      {"ReadPointer\n  Add\n    NumberVariable a\n    30\nNumberVariable r\n  MemInt32", "0", true},
      // A text that runs to the block's end ends there.
      {"WritePointer\n  Add\n    NumberVariable a\n    30\nMemInt16\n  25185\nReadPointer\n  Add\n    NumberVariable a\n"
       "    30\nTextVariable t\n  Concat\n    \"[\"\n    MemText\n    \"]\"",
       "[ab]", true},
      {"WritePointer\n  Add\n    NumberVariable a\n    40\nCopyMemory\n  4", "0", true},
      {"NumberVariable r\n  AllocMemory\n    1e12", "0", true},
      {"FreeMemory\n  Add\n    NumberVariable a\n    1", "0", true},
      // Through the files.
      {"MemText\n  \"hello\"\nWriteFileName\n  \"m.bin\"\nWritePointer\n  NumberVariable a\nMemoryToFile\n  5\nReadFileName\n"
       "  \"m.bin\"\nReadPointer\n  Add\n    NumberVariable a\n    16\nFileToMemory\n  5\nReadPointer\n  Add\n    NumberVariable a\n    16\n"
       "TextVariable t\n  MemText",
       "hello"},
      {"ReadFileName\n  \"missing.bin\"\nFileToMemory\n  4", "0", true},
  };
  // In the 302 case, the bytes 0, 0, 9 at a are compared with the zeros at a + 16. They first
  // differ at the third byte, so CompareMemory gives 3, and the read pointer moves past the two
  // equal bytes: 3 * 100 + 2.
  for (const Case& c : cases) {
    // Growing the block to 100000 keeps 1234 readable at the returned address. Shrinking to 20
    // returns the same address, so that difference r is 0.
    bool error = false;
    EXPECT_EQ(RunCase(c, error), c.expected) << c.code;
    EXPECT_EQ(error, c.error) << c.code;
  }
}

// PinText gives a text an address in the program's memory that ZeroTerminated can read. A pinned
// block goes once no Text holds that text and a later pin runs.
TEST(Memory, TextPointersLastWhileTheTextDoes) {
  Runtime runtime;
  Text kept("kept"), other("other");
  const std::uint32_t first = PinText(kept);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(PinText(Text(kept)), first);  // the same shared text, the same address
  EXPECT_NE(PinText(other), first);
  // ZeroTerminated reads up to the zero byte, and its first four characters are compared.
  EXPECT_EQ(std::string(g_memory.ZeroTerminated(first).data(), 4), "kept");
  {
    Text gone("gone");
    const std::uint32_t address = PinText(gone);
    // After this assignment no Text holds "gone", so its pinned block may be released.
    gone = Text("changed");
    PinText(kept);  // a later pin lets the text nobody holds go
    EXPECT_FALSE(g_memory.Contains(address, 1));
  }
  for (int i = 0; i < 2 * static_cast<int>(kMaxTextPins); ++i) {
    // Because held is static, every Text stays alive past the loop body. No pin is released for
    // lack of a holder, so only the kMaxTextPins cap can bound the pin table after twice that many
    // pins.
    static std::vector<Text> held;
    held.push_back(Text::FromInt(i));
    PinText(held.back());
  }
  EXPECT_LE(g_memory_access.pins.size(), kMaxTextPins);
}

// Random blocks and accesses at random addresses, many near the blocks'
// edges: the space must keep every access inside a block, and what is read
// back must match a model of the bytes.
TEST(Memory, RandomAccessesStayInsideTheBlocks) {
  Runtime runtime;
  // A fixed seed makes every failure repeat on the next run.
  std::mt19937 random(20240501);
  // The model of the space maps each block's start address to its expected bytes.
  std::map<std::uint32_t, std::vector<std::uint8_t>> model;
  // One pick in eight, and every pick while there are no blocks, is an arbitrary 32-bit address.
  // The rest land from 20 bytes before a block's start to 19 past its end; a 10-byte block gives
  // offsets -20 through 29.
  auto pick_address = [&]() -> std::uint32_t {
    if (model.empty() || random() % 8 == 0) return static_cast<std::uint32_t>(random());
    auto it = model.begin();
    std::advance(it, random() % model.size());
    const std::int64_t offset = static_cast<std::int64_t>(random() % (it->second.size() + 40)) - 20;
    return static_cast<std::uint32_t>(it->first + offset);
  };
  // upper_bound finds the first block starting after address, and stepping back gives the only
  // block that could contain it. The range [address, address + n) must fit, and n = 0 exactly one
  // past the end still counts as inside.
  auto inside = [&](std::uint32_t address, std::uint64_t n) -> std::uint8_t* {
    auto it = model.upper_bound(address);
    if (it == model.begin()) return nullptr;
    --it;
    const std::uint64_t offset = address - it->first;
    // Writing the check as n <= size - offset keeps the sum offset + n from being formed.
    return offset <= it->second.size() && n <= it->second.size() - offset ? it->second.data() + offset : nullptr;
  };
  std::vector<std::uint8_t> buffer;
  for (int step = 0; step < 20000; ++step) {
    // A quarter of sizes go up to 4999 bytes, and the rest stay below 24, including 0.
    const std::uint32_t n = random() % 4 == 0 ? random() % 5000 : random() % 24;
    switch (random() % 6) {
      case 0: {
        const std::uint32_t address = g_memory.Allocate(n);
        ASSERT_NE(address, 0u);
        // A fresh block must not start inside any modeled block.
        ASSERT_EQ(inside(address, 1), nullptr);
        // A zero-byte request is modeled as one byte, and the TotalBytes check at the end relies
        // on this.
        model[address].assign(std::max<std::uint32_t>(n, 1), 0);
        break;
      }
      case 1: {
        const std::uint32_t address = pick_address();
        // Free succeeds only at a block's exact start, the same case in which the model erases an
        // entry.
        EXPECT_EQ(g_memory.Free(address), model.erase(address) == 1);
        break;
      }
      case 2: {
        const std::uint32_t address = pick_address();
        if (!model.count(address)) {
          // An address that is not a block start cannot be resized, and the call gives 0.
          EXPECT_EQ(g_memory.Resize(address, n), 0u);
          break;
        }
        const std::uint32_t moved = g_memory.Resize(address, n);
        ASSERT_NE(moved, 0u);
        std::vector<std::uint8_t> bytes = model[address];
        // The moved block keeps its old bytes, zero-filled when growing and cut when shrinking;
        // size 0 is again held as one byte.
        bytes.resize(std::max<std::uint32_t>(n, 1), 0);
        model.erase(address);
        model[moved] = bytes;
        break;
      }
      case 3: case 4: {
        const std::uint32_t address = pick_address();
        buffer.assign(n, 0xAB);
        std::uint8_t* expected = inside(address, n);
        if (random() % 2) {
          for (auto& b : buffer) b = static_cast<std::uint8_t>(random());
          // A write succeeds when the whole range lies in one block, or when it is empty.
          EXPECT_EQ(g_memory.Write(address, buffer), expected != nullptr || n == 0);
          if (expected && n) std::memcpy(expected, buffer.data(), n);
        } else {
          EXPECT_EQ(g_memory.Read(address, buffer), expected != nullptr || n == 0);
          // A read that fails must leave the buffer all zeros, replacing the 0xAB fill.
          if (expected) EXPECT_EQ(std::memcmp(buffer.data(), expected, n), 0);
          else for (std::uint8_t b : buffer) ASSERT_EQ(b, 0);
        }
        break;
      }
      case 5: {
        const std::uint32_t address = pick_address();
        std::uint64_t consumed = 0;
        const std::vector<char> text = g_memory.ZeroTerminated(address, &consumed);
        // consumed also counts the terminating zero, so it is one more than the text length at any
        // address, readable or not.
        EXPECT_EQ(consumed, text.size() + 1);
        break;
      }
    }
  }
  std::uint64_t total = 0;
  for (const auto& [address, bytes] : model) total += bytes.size();
  // After 20000 steps, the space's byte total and block count must match the model exactly.
  EXPECT_EQ(g_memory.TotalBytes(), total);
  EXPECT_EQ(g_memory.BlockCount(), model.size());
}

TEST(Memory, TheCapRefusesWithoutEndingTheRun) {
  Runtime runtime;
  // With a 1000-byte cap, 600 fits, and a second 600 would make 1200, so it is refused. 100 fits
  // for 700 in all. Resizing that block to 900 would exceed the cap, so it fails and the block
  // keeps its 100 bytes.
  g_memory.SetCap(1000);
  EXPECT_NE(g_memory.Allocate(600), 0u);
  EXPECT_EQ(g_memory.Allocate(600), 0u);
  const std::uint32_t small = g_memory.Allocate(100);
  EXPECT_EQ(g_memory.Resize(small, 900), 0u);
  EXPECT_EQ(g_memory.BlockSize(small), 100u);
}

}  // namespace
}  // namespace arbor
