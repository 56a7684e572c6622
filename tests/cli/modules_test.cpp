// The player without its modules (a packed program copied alone, a partial
// install): each missing one is an absent device, said once, and the
// program runs on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "support/fixtures.h"
#include "support/midi_writer.h"
#include "support/run_arbor.h"

namespace arbor {
namespace {

using test::RunArbor;

// Writes each byte as two lowercase digits, high nibble first: 0x1F becomes "1f".
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

// Plays one long note for the whole run, then ends with 7.
std::string MusicProgram() {
  test::MidiTrack track;
  track.Note(0, 1920, 60);
  track.End(0);
  const test::MidiBytes midi = test::Smf(0, 480, {track});
  std::vector<std::uint8_t> record;
  // The record begins with the MIDI size as four bytes, lowest first, so 300 bytes give 2c 01 00
  // 00; the MIDI bytes follow, and the whole record is written into the MUSIC group as hex.
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<std::uint8_t>(midi.size() >> (8 * i)));
  record.insert(record.end(), midi.begin(), midi.end());
  return "global\n  MusicVariable tune = [0]\n\nfunction main\n  do\n"
         "    PlayMusic\n      MusicVariable tune\n    WaitCommand\n      10\n    ExitCode\n      7\n"
         "\ngroup MUSIC count 1 hex \"" + Hex(record) + "\"\n";
}

// Skips the first 44 bytes as the WAV header, then reads signed 16-bit little-endian samples; a
// single sample with a magnitude above 300 counts as sound.
bool Loud(const std::string& wav) {
  std::ifstream in(wav, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // `at + 1 < size` guarantees a whole sample, so a trailing odd byte is never read.
  for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
    const int sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                 (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
    if (std::abs(sample) > 300) return true;
  }
  return false;
}

int LineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST(ArborModules, MusicPlaysThroughItsModuleAndIsSilentWithoutIt) {
  test::TempDir dir;
  const std::string program = dir.Path() + "/music.arb";
  std::ofstream(program) << MusicProgram();
  const std::string none = dir.Path() + "/no-modules";
  ::mkdir(none.c_str(), 0755);

  const std::string heard = dir.Path() + "/heard.wav";
  test::RunResult with = RunArbor({"run", program, "--headless", "--ticks", "20", "--music-out", heard});
  EXPECT_EQ(with.exit_code, 7) << with.err;
  EXPECT_EQ(with.err, "");
  EXPECT_TRUE(Loud(heard));

  const std::string silent = dir.Path() + "/silent.wav";
  test::RunResult without = RunArbor({"run", program, "--headless", "--ticks", "20", "--music-out", silent},
                                     {"ARBOR_MODULES=" + none});
  EXPECT_EQ(without.exit_code, 7) << without.err;
  EXPECT_EQ(without.err, "arbor: no music: arbor-synth.so is not in " + none + "\n");
  EXPECT_FALSE(Loud(silent));
}

TEST(ArborModules, WithoutTheDesktopModuleAProgramRunsWithoutAWindow) {
  test::TempDir dir;
  const std::string program = dir.Path() + "/exit.arb";
  std::ofstream(program) << "function main\n  do\n    ExitCode\n      6\n";
  // DISPLAY is set so that a window would be attempted; one line on stderr shows that the missing
  // module is reported once.
  test::RunResult r = RunArbor({"run", program}, {"ARBOR_MODULES=" + dir.Path(), "DISPLAY=:0"});
  EXPECT_EQ(r.exit_code, 6) << r.err;
  EXPECT_EQ(LineCount(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("arbor: no window: arbor-desktop.so is not in " + dir.Path()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("running without one"), std::string::npos) << r.err;
}

TEST(ArborModules, VersionSaysWhichLibrariesAreMissing) {
  test::TempDir dir;
  test::RunResult r = RunArbor({"--version"}, {"ARBOR_MODULES=" + dir.Path()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("FluidSynth (arbor-synth.so is not in " + dir.Path() + ")"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("GTK and SDL (arbor-desktop.so is not in"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

// The libraries that only some programs need are opened when one does: a
// program that needs none of them never maps them; the registry opens SQLite.
TEST(ArborModules, LibrariesOnlySomeProgramsNeedOpenOnFirstUse) {
  test::TempDir dir;
  const std::string plain = dir.Path() + "/plain.arb";
  std::ofstream(plain) << "function main\n  do\n    ExitCode\n      6\n";
  const std::string registry = dir.Path() + "/registry.arb";
  std::ofstream(registry) << "function main\n  do\n    RegKey\n      \"Software\\\\Arbor Tests\"\n"
                             "    RegValue\n      \"N\"\n    RegNumber\n      5\n    ExitCode\n      RegNumber\n";
  // LD_DEBUG=files makes the glibc loader log each library it opens on stderr, so a name missing
  // from stderr means that library was never loaded.
  const std::vector<std::string> lazy = {"libsqlite3", "libsndfile", "libmpg123", "libjpeg", "libpng", "libffi"};
  const std::vector<std::string> env = {"LD_DEBUG=files", "XDG_DATA_HOME=" + dir.Path()};

  test::RunResult r = RunArbor({"run", plain, "--headless"}, env);
  EXPECT_EQ(r.exit_code, 6) << r.err;
  for (const std::string& library : lazy) EXPECT_EQ(r.err.find(library), std::string::npos) << library;

  r = RunArbor({"run", registry, "--headless"}, env);
  // The exit code of 5 is the RegNumber just stored, read back through the registry.
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_NE(r.err.find("libsqlite3"), std::string::npos);
  // The registry opened SQLite only; the sound-file library stays unloaded.
  EXPECT_EQ(r.err.find("libsndfile"), std::string::npos);
}

}  // namespace
}  // namespace arbor
