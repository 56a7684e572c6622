// External functions: the built-in modules through descriptors, the
// descriptor's checks, and native libraries through the arbor binary.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "startup/runtime.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "system/externals.h"
#include "system/file_runner.h"
#include "system/files.h"
#include "system/memory_space.h"

namespace arbor {
namespace {

// Copies s with its terminating zero into a new block of the program's memory and returns that
// block's program address, the form external functions take as a string pointer.
std::uint32_t Put(const std::string& s) {
  const std::uint32_t address = g_memory.Allocate(s.size() + 1);
  g_memory.Write(address, {reinterpret_cast<const std::uint8_t*>(s.c_str()), s.size() + 1});
  return address;
}
// Reads back the zero-terminated text at a program address, without the zero.
std::string Get(std::uint32_t address) {
  const std::vector<char> chars = g_memory.ZeroTerminated(address);
  return std::string(chars.begin(), chars.end());
}

// Defines and calls as a program does: the words written after the header.
std::int32_t Call(const char* library, const char* name, std::vector<std::uint32_t> words, bool cdecl_call = false) {
  // The descriptor's first 8 bytes are its header, so the argument words go in from offset 8, one
  // 4-byte word each, as many as the declared count.
  const std::uint32_t descriptor = DefineExternalFunction(LoadLibraryNamed(library), name,
                                                          static_cast<std::int64_t>(words.size()), cdecl_call);
  EXPECT_NE(descriptor, 0u) << name;
  g_memory.Write(descriptor + 8, {reinterpret_cast<const std::uint8_t*>(words.data()), 4 * words.size()});
  return CallExternalAt(descriptor);
}

TEST(Externals, BuiltinsWithZeroToEightArguments) {
  Runtime runtime;
  const std::uint32_t buffer = g_memory.Allocate(256), hello = Put("hello"), format = Put("%d|%u|%x|%s|%c|%05d");
  const std::uint32_t four = Put("%s-%s"), world = Put("world");
  EXPECT_GE(Call("kernel32", "GetTickCount", {}), 0);
  EXPECT_EQ(Call("KERNEL32.DLL", "lstrlen", {hello}), 5);  // found with "A" appended
  EXPECT_EQ(Call("kernel32.dll", "lstrcpyA", {buffer, hello}), static_cast<std::int32_t>(buffer));
  EXPECT_EQ(Get(buffer), "hello");
  // A full path reduces to the library's base name. lstrcpynA with 3 copies at most 3 - 1 = 2
  // characters and a zero, so the buffer reads "he".
  EXPECT_EQ(Call("C:\\WINDOWS\\system32\\kernel32.dll", "lstrcpynA", {buffer, hello, 3}),
            static_cast<std::int32_t>(buffer));
  EXPECT_EQ(Get(buffer), "he");
  // wsprintfA takes a variable number of words, so it is defined cdecl. It returns the 11
  // characters written, not counting the zero.
  EXPECT_EQ(Call("user32", "wsprintfA", {buffer, four, hello, world}, true), 11);
  EXPECT_EQ(Get(buffer), "hello-world");
  // -5 travels as the word 0xFFFFFFFB and %d reads it back signed. The 21 characters of
  // -5|7|ff|hello|Z|00042 are the return value.
  EXPECT_EQ(Call("user32", "wsprintfA", {buffer, format, static_cast<std::uint32_t>(-5), 7, 255, hello, 'Z', 42},
                 true),
            21);
  EXPECT_EQ(Get(buffer), "-5|7|ff|hello|Z|00042");
  // Seven words are given for a format that wants eight. The last %05d finds no word and prints
  // 00000, making 19 characters.
  EXPECT_EQ(Call("user32", "wsprintfA", {buffer, format, 1, 2, 3, hello, 'Z'}, true), 19);
  EXPECT_EQ(Get(buffer), "1|2|3|hello|Z|00000");  // a missing word reads as 0
  EXPECT_EQ(Call("kernel32", "lstrcmpiA", {hello, Put("HELLO")}), 0);
  // lstrcmpA keeps case, and hello sorts before world, giving -1.
  EXPECT_EQ(Call("kernel32", "lstrcmpA", {hello, world}), -1);
}

TEST(Externals, BuiltinsWriteThroughCheckedPointers) {
  Runtime runtime;
  const std::uint32_t buffer = g_memory.Allocate(16), size = g_memory.Allocate(4);
  // The 16-byte buffer holds the 10 characters and their zero, so 10 comes back. With a size of 5
  // the call returns 11, the length plus the zero.
  EXPECT_EQ(Call("kernel32", "GetWindowsDirectoryA", {buffer, 16}), 10);
  EXPECT_EQ(Get(buffer), "C:\\WINDOWS");
  EXPECT_EQ(Call("kernel32", "GetWindowsDirectoryA", {buffer, 5}), 11);  // the size it needs
  // The size word is 16 in little-endian order; GetComputerName returns 1 when it succeeds.
  g_memory.Write(size, {reinterpret_cast<const std::uint8_t*>("\x10\0\0\0"), 4});
  EXPECT_EQ(Call("kernel32", "GetComputerName", {buffer, size}), 1);
  EXPECT_EQ(Get(buffer), "ARBOR");
  // A buffer that is not the program's: nothing is written anywhere.
  g_files.ErrorFlag = false;
  // 0x1234 lies inside no block the program allocated, so the call returns 0 and raises the file
  // error flag instead of writing.
  EXPECT_EQ(Call("kernel32", "lstrcpyA", {0x1234, Put("x")}), 0);
  EXPECT_TRUE(g_files.ErrorFlag);
  const std::uint32_t time = g_memory.Allocate(16);
  Call("kernel32", "GetLocalTime", {time});
  std::uint16_t fields[8];
  // The 16 bytes are eight 16-bit fields in SYSTEMTIME order, year first and month second.
  g_memory.Read(time, {reinterpret_cast<std::uint8_t*>(fields), 16});
  EXPECT_GE(fields[0], 2020);
  EXPECT_TRUE(fields[1] >= 1 && fields[1] <= 12);
}

TEST(Externals, DescriptorsAreChecked) {
  Runtime runtime;
  const std::uint32_t kernel = LoadLibraryNamed("kernel32");
  EXPECT_EQ(CallExternalAt(0), 0);
  // Each refused definition returns 0. The cases are: no library, an empty name, a count that does
  // not fit the 16-bit ArgCount, a negative count, and an unknown export.
  EXPECT_EQ(DefineExternalFunction(0, "GetTickCount", 0, false), 0u);
  EXPECT_EQ(DefineExternalFunction(kernel, "", 0, false), 0u);
  EXPECT_EQ(DefineExternalFunction(kernel, "GetTickCount", 65536, false), 0u);
  EXPECT_EQ(DefineExternalFunction(kernel, "GetTickCount", -1, false), 0u);
  EXPECT_EQ(DefineExternalFunction(kernel, "NoSuchFunction", 0, false), 0u);
  EXPECT_EQ(DefineExternalFunction(kernel, "gettickcount", 0, false), 0u);  // exported names keep their case
  EXPECT_EQ(LoadLibraryNamed("nosuch.dll"), 0u);
  EXPECT_EQ(LoadLibraryNamed("libc.so.6"), 0u);  // native libraries only when allowed

  // A descriptor as the program lays it out: Function, ArgCount, Flags, Args.
  const std::uint32_t d = DefineExternalFunction(kernel, "lstrlenA", 1, false);
  std::uint8_t header[8];
  g_memory.Read(d, header);
  // ArgCount sits little-endian in bytes 4 and 5, and Flags in bytes 6 and 7, which is 0 because
  // the call is not cdecl. The block is 8 header bytes plus one 4-byte argument word.
  EXPECT_EQ(header[4] | header[5] << 8, 1);
  EXPECT_EQ(header[6] | header[7] << 8, 0);
  EXPECT_EQ(g_memory.BlockSize(d), 12u);
  EXPECT_EQ(header[4], 1);
  // A Function word the program overwrote leads nowhere.
  for (std::uint32_t bad : {0u, 0xDEADBEEFu, kFunctionHandleBase + 1000u}) {
    g_memory.Write(d, {reinterpret_cast<const std::uint8_t*>(&bad), 4});
    g_files.ErrorFlag = false;
    EXPECT_EQ(CallExternalAt(d), 0);
    EXPECT_TRUE(g_files.ErrorFlag);
  }
  // An ArgCount beyond the block.
  const std::uint32_t e = DefineExternalFunction(kernel, "lstrlenA", 1, false);
  const std::uint16_t many = 500;
  // 500 arguments would need 8 + 4 * 500 bytes, while the block has 12, so the call is refused
  // with 0.
  g_memory.Write(e + 4, {reinterpret_cast<const std::uint8_t*>(&many), 2});
  EXPECT_EQ(CallExternalAt(e), 0);
  // A freed library's functions are dead, and its handle too.
  const std::uint32_t f = DefineExternalFunction(kernel, "GetVersion", 0, false);
  EXPECT_NE(CallExternalAt(f), 0);
  FreeLibraryHandle(kernel);
  EXPECT_EQ(CallExternalAt(f), 0);
  EXPECT_EQ(DefineExternalFunction(kernel, "GetVersion", 0, false), 0u);
  EXPECT_EQ(CallExternalAt(0x00100001), 0);  // not a descriptor's start: its words are not there
}

// The Windows path, the .dll ending and a missing lib prefix still lead to /opt/lib/libgame.so,
// and a bare helper finds helper.so. The other three names match no allowed entry and give an
// empty path.
TEST(Externals, AllowedNativeNames) {
  const std::vector<std::string> allowed = {"/opt/lib/libgame.so", "helper.so"};
  EXPECT_EQ(AllowedNativePath("game.dll", allowed), "/opt/lib/libgame.so");
  EXPECT_EQ(AllowedNativePath("C:\\GAME\\GAME.DLL", allowed), "/opt/lib/libgame.so");
  EXPECT_EQ(AllowedNativePath("libgame.so", allowed), "/opt/lib/libgame.so");
  EXPECT_EQ(AllowedNativePath("helper", allowed), "helper.so");
  EXPECT_EQ(AllowedNativePath("/tmp/evil/libgame.so.1", allowed), "");
  EXPECT_EQ(AllowedNativePath("other.dll", allowed), "");
  EXPECT_EQ(AllowedNativePath("", allowed), "");
}

// The program native_calls.arb through the arbor binary.
std::string RunNative(const std::vector<std::string>& options, int& code) {
  // The options are joined with single spaces and no quoting, so each must be one word. 2>&1 puts
  // error messages into the compared output.
  std::string command = std::string(ARBOR_TEST_BINARY) + " run " + ARBOR_SOURCE_DIR +
                        "/tests/programs/native_calls.arb --headless";
  for (const std::string& o : options) command += " " + o;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::string out;
  char chunk[256];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  // pclose returns the wait status, which is 0 only for a normal exit with code 0.
  code = pclose(pipe);
  return out;
}

TEST(Externals, NativeLibrariesOnlyWhenAllowed) {
  int code = 0;
  EXPECT_EQ(RunNative({"--allow-native", ARBOR_NATIVE_FIXTURE}, code),
            "0 1 3 6 10 15 21 28 36 -7\n");
  EXPECT_EQ(code, 0);
  // Without --allow-native the library is not loaded, and each of the ten values comes back 0.
  EXPECT_EQ(RunNative({}, code), "0 0 0 0 0 0 0 0 0 0\n");
}

}  // namespace
}  // namespace arbor
