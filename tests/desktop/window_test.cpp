// `arbor run` on the desktop, end to end: the main window appears with the
// program's caption, real key presses reach the program, and a close
// request from the window manager ends it. Needs an X display (scripts/test
// starts Xvfb); the keys are sent with the XTEST extension as a keyboard
// would send them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "graphics/palette.h"
#include "support/fixtures.h"
#include "arbor_process.h"
#include "x_client.h"

extern char** environ;

namespace arbor {
namespace {

using test::Arbor;
using test::kHangGuard;
using test::ReadFile;
using test::WaitUntil;
using test::WriteSource;

// The main function, named with a letter outside ASCII, collects key codes
// until Escape, then writes them and the characters typed.
constexpr const char* kKeyEcho = R"(language en
global
  NumberVariable key = 0
  TextVariable codes = ""
  TextVariable c = ""
  TextVariable typed = ""

function "Klávesy"
  do
    WhileLoop
      WhileCondition
        NumNotEqual
          NumberVariable key
          27
      LoopBody
        NumberVariable key
          WaitKey
        TextVariable codes
          Concat
            TextVariable codes
            NumToText
              NumberVariable key
            " "
    TextVariable c
      NextChar
    WhileLoop
      WhileCondition
        TextGreater
          TextVariable c
      LoopBody
        TextVariable typed
          Concat
            TextVariable typed
            TextVariable c
        TextVariable c
          NextChar
    ConsoleMode
      True
    ConsoleWrite
      Concat
        TextVariable codes
        "| "
        TextVariable typed
)";

TEST(DesktopWindow, KeysReachTheProgramWithTheirCodesAndCharacters) {
  REQUIRE_DISPLAY();
  test::TempDir dir;
  Arbor arbor(dir, {"run", WriteSource(dir, "keys.arb", kKeyEcho)});
  const std::string caption = "Kl\xC3\xA1vesy";  // the caption in UTF-8
  test::XClient::WindowId w = x.WaitForWindow(arbor.Pid());
  ASSERT_NE(w, 0u) << "no window; " << arbor.Err();
  EXPECT_EQ(x.Title(w), caption);
  x.Focus(w);
  x.Type({{"a"}, {"Shift_L", "b"}, {"Left"}, {"KP_Left"}, {"Control_R"}, {"Shift_R"}, {"Return"}, {"Escape"}});
  std::optional<int> code = arbor.Wait();
  ASSERT_TRUE(code) << "the program did not end; output: " << arbor.Out() << "; errors: " << arbor.Err();
  EXPECT_EQ(*code, 0) << arbor.Err();
  // Shift and b; the grey Left, the keypad's without Num Lock; right
  // Control and Shift with codes of their own; Enter and Escape type
  // characters too.
  EXPECT_EQ(arbor.Out(), "65 16 66 37 100 163 161 13 27 | aB\r\x1B");
  EXPECT_EQ(arbor.Err(), "");
}

TEST(DesktopWindow, ACloseRequestEndsTheProgramWithItsExitCode) {
  REQUIRE_DISPLAY();
  test::TempDir dir;
  const std::string source = WriteSource(dir, "wait.arb", R"(function Waiting
  do
    ExitCode
      7
    WhileLoop
      WhileCondition
        True
      LoopBody
        WaitCommand
          1000
    ExitCode
      99
)");
  Arbor arbor(dir, {"run", source});
  test::XClient::WindowId w = x.WaitForWindow(arbor.Pid());
  ASSERT_NE(w, 0u) << "no window; " << arbor.Err();
  EXPECT_EQ(x.Title(w), "Waiting");
  x.RequestClose(w);
  std::optional<int> code = arbor.Wait();
  ASSERT_TRUE(code) << "the program did not end; output: " << arbor.Out() << "; errors: " << arbor.Err();
  EXPECT_EQ(*code, 7) << arbor.Err();
  EXPECT_EQ(arbor.Err(), "");
}

// The picture area takes the main map's size (the default 15 x 10 cells of
// see-through icons here) and shows what the program draws, at the zoom
// the window's size gives, in a window and in full screen.
TEST(DesktopWindow, ThePictureFollowsTheWindowIntoFullScreen) {
  REQUIRE_DISPLAY();
  test::TempDir dir;
  const std::string source = WriteSource(dir, "paint.arb", R"(function Paint
  do
    FillRectangle
      255
      0
      0
      7.5
      10
    WhileLoop
      WhileCondition
        True
      LoopBody
        WaitCommand
          1
)");
  Arbor arbor(dir, {"run", source});
  test::XClient::WindowId w = x.WaitForWindow(arbor.Pid());
  ASSERT_NE(w, 0u) << "no window; " << arbor.Err();
  const std::uint32_t want = ScreenPixel(StandardPalette()[ColourToIndex(255)]);
  const std::uint32_t background = ScreenPixel(StandardPalette()[kBlack]);
  // The picture comes with the next refreshes, a new size a little later.
  const auto give_up = std::chrono::steady_clock::now() + kHangGuard;
  auto wait_for = [&](auto&& done) {
    while (!done() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  wait_for([&] { return x.PixelAt(w, 100, 100) == want; });
  int width = 0, height = 0;
  x.Size(w, width, height);
  EXPECT_EQ(width, 480);
  EXPECT_GE(height, 320);
  EXPECT_EQ(x.PixelAt(w, 100, 100), want);       // the left half is drawn
  EXPECT_EQ(x.PixelAt(w, 400, 100), background);  // the right half is not
  // Twice the size (and 4 pixels more): the picture follows at zoom 2,
  // centred, so the left half now reaches past x = 400.
  x.Resize(w, 964, 644);
  wait_for([&] {
    return x.PixelAt(w, 400, 100) == want && x.PixelAt(w, 600, 100) == background && x.PixelAt(w, 0, 0) == 0u;
  });
  EXPECT_EQ(x.PixelAt(w, 400, 100), want);
  EXPECT_EQ(x.PixelAt(w, 600, 100), background);
  EXPECT_EQ(x.PixelAt(w, 0, 0), 0u);  // the margin
  // Alt+Enter: full screen covers the 1024 x 768 display; the zoom goes by
  // quarters there: 1028 / 480 gives 2 (not 2.125 as in a window), a
  // 960 x 640 picture from (32, 64).
  x.Focus(w);
  x.Type({{"Alt_L", "Return"}});
  // Going full screen may lay the picture out more than once (each layout
  // clears the window, then shows the picture): wait until it settles.
  wait_for([&] {
    return x.Size(w, width, height), width == 1024 && x.PixelAt(w, 100, 70) == want &&
                                         x.PixelAt(w, 100, 50) == 0u && x.PixelAt(w, 500, 200) == want &&
                                         x.PixelAt(w, 520, 200) == background;
  });
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  EXPECT_EQ(x.PixelAt(w, 100, 70), want);
  EXPECT_EQ(x.PixelAt(w, 100, 50), 0u);               // the margin above the picture
  EXPECT_EQ(x.PixelAt(w, 500, 200), want);            // buffer column 234
  EXPECT_EQ(x.PixelAt(w, 520, 200), background);      // buffer column 244
  x.RequestClose(w);
  EXPECT_EQ(arbor.Wait(), 0) << arbor.Err();
}

// The whole picture red, until the window is closed.
constexpr const char* kRedUntilClosed = R"(function Paint
  do
    FillRectangle
      255
    WhileLoop
      WhileCondition
        True
      LoopBody
        WaitCommand
          1
)";


// --fullscreen: the window covers the display from the start, the picture
// at the quarter-step zoom that fits (2 for 480 x 320 on 1024 x 768).
TEST(DesktopWindow, FullScreenFromTheStart) {
  REQUIRE_DISPLAY();
  test::TempDir dir;
  const std::string source = WriteSource(dir, "paint.arb", kRedUntilClosed);
  Arbor arbor(dir, {"run", source, "--fullscreen"});
  test::XClient::WindowId w = x.WaitForWindow(arbor.Pid());
  ASSERT_NE(w, 0u) << "no window; " << arbor.Err();
  const std::uint32_t want = ScreenPixel(StandardPalette()[ColourToIndex(255)]);
  int width = 0, height = 0;
  WaitUntil([&] {
    return x.Size(w, width, height), width == 1024 && x.PixelAt(w, 100, 70) == want && x.PixelAt(w, 100, 50) == 0u;
  });
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  EXPECT_EQ(x.PixelAt(w, 100, 70), want);  // the picture from (32, 64)
  EXPECT_EQ(x.PixelAt(w, 100, 50), 0u);    // the margin above it
  x.RequestClose(w);
  EXPECT_EQ(arbor.Wait(), 0) << arbor.Err();
}

// F12 keeps what the window shows in the user's pictures folder.
TEST(DesktopWindow, F12SavesThePicture) {
  REQUIRE_DISPLAY();
  test::TempDir dir;
  const std::string source = WriteSource(dir, "paint.arb", kRedUntilClosed);
  const std::string pictures = dir.Path() + "/pictures";
  std::filesystem::create_directories(pictures);
  std::filesystem::create_directories(dir.Path() + "/config");
  std::ofstream(dir.Path() + "/config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << pictures << "\"\n";
  Arbor arbor(dir, {"run", source}, {"XDG_CONFIG_HOME=" + dir.Path() + "/config"});
  test::XClient::WindowId w = x.WaitForWindow(arbor.Pid());
  ASSERT_NE(w, 0u) << "no window; " << arbor.Err();
  const std::uint32_t want = ScreenPixel(StandardPalette()[ColourToIndex(255)]);
  WaitUntil([&] { return x.PixelAt(w, 100, 100) == want; });
  x.Focus(w);
  x.Type({{"F12"}});
  std::string saved;
  WaitUntil([&] {
    for (const auto& entry : std::filesystem::directory_iterator(pictures))
      if (entry.path().filename().string()[0] != '.') saved = entry.path().string();
    return !saved.empty();
  });
  EXPECT_NE(saved.find("/arbor-"), std::string::npos) << saved;
  std::ifstream png(saved, std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  x.RequestClose(w);
  EXPECT_EQ(arbor.Wait(), 0) << arbor.Err();
}

// Without a display the program runs without a window; the headless-only
// options are refused without --headless.
// Over SSH or in a pipe: the program runs without a window, with the
// clock's ticks, and the user is told once.
TEST(DesktopWindow, WithoutADisplayTheProgramRunsWithoutAWindow) {
  test::TempDir dir;
  const std::string source = WriteSource(dir, "p.arb", "function main\n  do\n    ExitCode\n      3\n");
  Arbor no_display(dir, {"run", source}, {"DISPLAY=", "WAYLAND_DISPLAY="});
  ASSERT_EQ(no_display.Wait(), 3);
  EXPECT_EQ(no_display.Err(), "arbor: no display to open a window on: running without one (as with --headless)\n");

  Arbor damaged(dir, {"run", dir.Path() + "/missing.exe"}, {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(damaged.Wait(), 251);

  Arbor ticks(dir, {"run", source, "--ticks", "3"});
  EXPECT_EQ(ticks.Wait(), 2);
  EXPECT_EQ(ticks.Err(), "arbor: run: --ticks works only with --headless\n");

  Arbor headless(dir, {"run", source, "--headless", "--ticks", "3"}, {"DISPLAY="});
  EXPECT_EQ(headless.Wait(), 3);
}

// Sound on the desktop through SDL (its dummy driver plays in real time
// without a sound card): the device opens for a sound, closes once the mix
// has drained, and opens again for the next; a failing device leaves the
// program running, silent.
TEST(DesktopWindow, TheSoundDeviceOpensDrainsAndClosesWhenIdle) {
  REQUIRE_DISPLAY();
  test::TempDir dir;
  const std::string play =
      "    PlaySound\n      SoundVariable beep\n    WaitCommand\n      25\n";
  const std::string source = WriteSource(
      dir, "beep.arb",
      "global\n  SoundVariable beep = [0]\n\nfunction main\n  do\n    SoundVariable beep\n      SineTone\n        440\n"
      "        0.1\n" + play + play + "\ngroup SOUND count 1 hex \"000000002256000001000110\"\n");
  Arbor dummy(dir, {"run", source, "--verbose"}, {"SDL_AUDIODRIVER=dummy"});
  ASSERT_EQ(dummy.Wait(), 0) << dummy.Err();
  const std::string opened = "arbor: sound device opened: 22050 Hz, 16 bits, 2 channels (dummy)\n";
  const std::string closed = "arbor: sound device closed\n";
  const std::string err = dummy.Err();
  const std::size_t first = err.find(opened);
  ASSERT_NE(first, std::string::npos) << err;
  const std::size_t first_close = err.find(closed, first);
  ASSERT_NE(first_close, std::string::npos) << err;
  const std::size_t second = err.find(opened, first_close);
  ASSERT_NE(second, std::string::npos) << "the device stayed open between the sounds:\n" << err;
  EXPECT_NE(err.find(closed, second), std::string::npos) << err;

  Arbor failing(dir, {"run", source, "--verbose", "--audio-device", "fail"}, {"SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(failing.Wait(), 0) << failing.Err();
  EXPECT_EQ(failing.Err().find("sound device opened"), std::string::npos) << failing.Err();
}


// Music on the desktop: FluidSynth on SDL's audio thread (the dummy driver
// here) plays and closes with the program; a soundfont it cannot read
// leaves the program running, silent, and says so with --verbose.
TEST(DesktopWindow, MusicPlaysAndABadSoundfontLeavesItSilent) {
  REQUIRE_DISPLAY();
  test::TempDir dir;
  // One note of two seconds at 480 ticks a quarter, 120 beats a minute.
  const std::string smf = "4d546864000000060000000101e04d54726b0000000d00903c648f00803c0000ff2f00";
  const std::string record = "23000000" + smf;
  const std::string source = WriteSource(
      dir, "tune.arb",
      "global\n  MusicVariable tune = [0]\n\nfunction main\n  do\n    PlayMusic\n      MusicVariable tune\n"
      "    WaitCommand\n      10\n    StopMusic\n\ngroup MUSIC count 1 hex \"" + record + "\"\n");
  Arbor playing(dir, {"run", source, "--verbose"}, {"SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(playing.Wait(), 0) << playing.Err();
  EXPECT_EQ(playing.Err().find("no music"), std::string::npos) << playing.Err();

  const std::string bad = dir.Path() + "/bad.sf2";
  std::ofstream(bad) << "not a soundfont";
  Arbor silent(dir, {"run", source, "--verbose", "--soundfont", bad}, {"SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(silent.Wait(), 0) << silent.Err();
  EXPECT_NE(silent.Err().find("arbor: no music: cannot read the soundfont " + bad), std::string::npos) << silent.Err();
}

}  // namespace
}  // namespace arbor
