// Programs that want more memory than they may have: every value a program
// makes counts against `--memory-limit`, memory the system refuses ends the
// same way (the out-of-memory message and 253, never an abort), and a frame
// too large to address is a damaged image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run_arbor.h"
#include "support/sanitizers.h"


namespace arbor {
namespace {

using test::RunArbor;

constexpr char kOutOfMemory[] = "Insufficient Memory";
constexpr int kMillion = 1048576;  // the largest list

// A program with `lists` lists of `size` numbers each, declared globally or
// in the main function; it ends with exit code 7 when it gets that far.
std::string ListsProgram(int lists, int size, bool local) {
  std::string declarations;
  for (int i = 0; i < lists; ++i)
    declarations += "  List\n    NumberVariable v" + std::to_string(i) + " = 1\n    ListSize\n      " +
                    std::to_string(size) + "\n";
  const std::string main_code = "  do\n    ExitCode\n      7\n";
  if (local) return "function main\n" + declarations + main_code;
  return "global\n" + declarations + "\nfunction main\n" + main_code;
}

std::string Write(test::TempDir& dir, const std::string& name, const std::string& text) {
  return dir.Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

struct Expected {
  int exit_code;
  const char* message;  // on standard error; empty for none
};

void Check(const test::RunResult& r, const Expected& e, const std::string& what) {
  EXPECT_EQ(r.exit_code, e.exit_code) << what << ": " << r.err;
  if (*e.message)
    EXPECT_NE(r.err.find(e.message), std::string::npos) << what << ": " << r.err;
  else
    EXPECT_EQ(r.err, "") << what;
}

// Global lists are laid out when the program loads, local ones when a call
// pushes its frame: both count, and what fits still runs.
TEST(ArborMemory, ValueListsCountAgainstTheLimit) {
  test::TempDir dir;
  struct Case {
    const char* name;
    int lists;
    bool local;
    Expected expected;
  };
  const Case cases[] = {
      {"4 global lists fit", 4, false, {7, ""}},
      {"100 global lists", 100, false, {253, kOutOfMemory}},
      {"2 local lists fit", 2, true, {7, ""}},
      {"100 local lists", 100, true, {253, kOutOfMemory}},
  };
  for (const Case& c : cases) {
    const std::string source = Write(dir, "lists.arb", ListsProgram(c.lists, kMillion, c.local));
    Check(RunArbor({"run", source, "--headless", "--memory-limit", "50"}), c.expected, c.name);
  }
}

// A built image of 3,000 lists of a million numbers (24 GB of values) from a
// file of about a megabyte.
TEST(ArborMemory, AHugeImageStopsAtTheLimit) {
  test::TempDir dir;
  const std::string source = Write(dir, "huge.arb", ListsProgram(3000, kMillion, false));
  const std::string image = dir.Path() + "/huge.img";
  test::RunResult built = RunArbor({"build", source, "-o", image});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  Check(RunArbor({"run", image, "--headless", "--memory-limit", "50"}), {253, kOutOfMemory}, "huge image");
}

// Every call repeats its callee's frame set-up: 2,000 calls of a function
// with 20,000 variables compile to 40 million items (about 1 GB) from a
// source of a few hundred kilobytes.
TEST(ArborMemory, CompiledCallsCountAgainstTheLimit) {
  test::TempDir dir;
  std::string source = "function main\n  do\n";
  for (int i = 0; i < 2000; ++i) source += "    Function wide\n";
  source += "    ExitCode\n      7\n\nfunction wide\n";
  for (int i = 0; i < 20000; ++i) source += "  NumberVariable v" + std::to_string(i) + " = 1\n";
  source += "  do\n    ReturnCommand\n";
  const std::string path = Write(dir, "wide.arb", source);
  Check(RunArbor({"run", path, "--headless", "--memory-limit", "50"}), {253, kOutOfMemory}, "wide calls");
}

// Memory the system refuses, in the allocator or in operator new (the file
// is read into a standard container), ends as the limit does. AddressSanitizer
// reserves far more address space than any such limit allows, so the
// sanitizer build cannot run these.
TEST(ArborMemory, MemoryTheSystemRefusesEndsWith253) {
#if defined(ARBOR_TEST_ASAN)
  GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
#else
  constexpr std::uint64_t kAddressSpace = std::uint64_t{256} << 20;
  test::TempDir dir;
  const std::string small = Write(dir, "small.arb", ListsProgram(1, 1000, false));
  const std::string lists = Write(dir, "lists.arb", ListsProgram(100, kMillion, false));
  // Within the size a program file may have, but not in this address space
  // beside the player itself: reading it cannot succeed.
  const std::string big_file = dir.Path() + "/big.img";
  {
    std::FILE* f = std::fopen(big_file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, (long{250} << 20) - 1, SEEK_SET), 0);
    ASSERT_EQ(std::fputc(0, f), 0);
    std::fclose(f);
  }
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Expected expected;
  };
  const Case cases[] = {
      {"a small program runs", {"run", small, "--headless"}, {7, ""}},
      {"100 global lists", {"run", lists, "--headless"}, {253, kOutOfMemory}},
      {"a file larger than memory", {"run", big_file, "--headless"}, {253, kOutOfMemory}},
      {"dumping it", {"dump", big_file}, {253, kOutOfMemory}},
      {"building from it", {"build", big_file, "-o", dir.Path() + "/out.img"}, {253, kOutOfMemory}},
  };
  for (const Case& c : cases) Check(RunArbor(c.args, {}, "", kAddressSpace), c.expected, c.name);
#endif
}

// Local offsets are 32-bit: a function whose lists hold more values of one
// kind than that is damaged, not a wrapped layout.
TEST(ArborMemory, AFrameTooLargeToAddressIsDamaged) {
  test::TempDir dir;
  const std::string source = Write(dir, "frame.arb", ListsProgram(2100, kMillion, true));
  const std::string image = dir.Path() + "/frame.img";
  test::RunResult built = RunArbor({"build", source, "-o", image});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  test::RunResult r = RunArbor({"run", image, "--headless"});
  Check(r, {251, "damaged LOCAL group: the function at node 0 holds more than 2147483647 values"}, "frame");
  EXPECT_NE(r.err.find(image), std::string::npos) << r.err;
}

}  // namespace
}  // namespace arbor
