// A settings file survives its writer being killed at any moment: each of
// many kills leaves the old file or the new one, whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "support/fixtures.h"
#include "system/ini_commands.h"
#include "system/ini_file.h"

namespace arbor {
namespace {

constexpr std::size_t kValueBytes = 50000;

// The file as the writer makes it: one key whose value is a run of one letter.
std::string FileWith(char letter) {
  IniText ini("");
  ini.Set("Main", "Config", std::string(kValueBytes, letter));
  return ini.Bytes();
}

bool IsWhole(const std::string& bytes) {
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (bytes == FileWith(letter)) return true;
  return false;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

[[noreturn]] void WriteForever(const std::string& path) {
  IniLocation where;
  where.host = path;
  where.exists = true;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int i = 0; std::chrono::steady_clock::now() < give_up; ++i) SaveIniBytes(where, FileWith('A' + i % 26));
  _exit(0);
}

TEST(IniFiles, AKilledWriterLeavesTheOldOrTheNewFile) {
  test::TempDir dir;
  const std::string path = dir.Path() + "/game.ini";
  {
    std::ofstream(path, std::ios::binary) << FileWith('A');
  }
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  for (int kill_number = 0; kill_number < 100; ++kill_number) {
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) WriteForever(path);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    const std::string bytes = Read(path);
    ASSERT_TRUE(IsWhole(bytes)) << "kill " << kill_number << " left " << bytes.size() << " bytes";
  }
}

}  // namespace
}  // namespace arbor
