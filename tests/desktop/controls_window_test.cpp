// Window controls end to end: `arbor run` on the desktop with programs that
// make controls, a real pointer clicking them, and the form example as the
// screen shows it.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "arbor_process.h"

namespace arbor {
namespace {

using test::Arbor;
using test::WaitUntil;
using test::WriteSource;

// A button in a 300 x 200 window, waited for until it is clicked; then its
// event is read a second time.
constexpr const char* kClickMe = R"(global
  NumberVariable button = 0

function Click
  do
    ConsoleMode
      True
    SelectControl
      0
    ClientWidth
      9.375
    ClientHeight
      6.25
    NumberVariable button
      NewButton
    ControlText
      "Press"
    ConsoleWrite
      Concat
        "at "
        NumToText
          ControlX
        " "
        NumToText
          ControlY
        "\n"
    WhileLoop
      WhileCondition
        Not
          ControlEvent
      LoopBody
        WaitCommand
          1
    ConsoleWrite
      "clicked\n"
    IfElse
      IfCondition
        ControlEvent
      ThenBranch
        ConsoleWrite
          "again\n"
      ElseBranch
        ConsoleWrite
          "once\n"
    ControlWidth
      2.5
    ConsoleWrite
      Concat
        NumToText
          ControlWidth
        "\n"
)";

TEST(DesktopControls, AClickedButtonReportsOneEvent) {
  REQUIRE_DISPLAY();
  test::TempDir dir;
  Arbor arbor(dir, {"run", WriteSource(dir, "click.arb", kClickMe)});
  const test::XClient::WindowId w = x.WaitForWindow(arbor.Pid());
  ASSERT_NE(w, 0u) << "no window; " << arbor.Err();
  int width = 0, height = 0;
  WaitUntil([&] { return x.Size(w, width, height), width == 300 && height == 200; });
  ASSERT_EQ(width, 300);
  // The button stands at (110, 88), 80 x 24: the middle is not the face.
  WaitUntil([&] { return arbor.Out().find("at ") != std::string::npos; });
  for (int tries = 0; tries < 200 && !arbor.Wait(std::chrono::milliseconds(100)); ++tries) x.Click(w, 150, 100);
  EXPECT_EQ(arbor.Wait(), 0) << arbor.Err();
  EXPECT_EQ(arbor.Out(), "at 3.4375 2.75\nclicked\nonce\n2.5\n");
}

// Keys among controls: the program writes where the focus goes and what
// was pressed, until Escape.
constexpr const char* kKeys = R"(global
  NumberVariable edit = 0
  NumberVariable a = 0
  NumberVariable b = 0
  NumberVariable ok = 0
  NumberVariable seen = 1
  BoolVariable done = false

function Keys
  do
    ConsoleMode
      True
    NumberVariable edit
      NewEdit
    NumberVariable a
      NewRadioGroup
    ControlText
      "A"
    ControlY
      2
    NumberVariable b
      NewRadioButton
    ControlText
      "B"
    ControlY
      1.5
    NumberVariable ok
      NewDefaultButton
    ControlText
      "OK"
    ControlY
      0.5
    ConsoleWrite
      "ready\n"
    WhileLoop
      WhileCondition
        Not
          BoolVariable done
      LoopBody
        WaitCommand
          1
        IfElse
          IfCondition
            NumNotEqual
              FocusControl
              NumberVariable seen
          ThenBranch
            NumberVariable seen
              FocusControl
            ConsoleWrite
              Concat
                "focus "
                NumToText
                  NumberVariable seen
                "\n"
        SelectControl
          NumberVariable ok
        IfElse
          IfCondition
            ControlEvent
          ThenBranch
            ConsoleWrite
              "ok\n"
            SelectControl
              0
            IfElse
              IfCondition
                ControlEvent
            ElseBranch
        SelectControl
          0
        IfElse
          IfCondition
            ControlEvent
          ThenBranch
            ConsoleWrite
              "escape\n"
            BoolVariable done
              True
)";

TEST(DesktopControls, KeysMoveTheFocusPressTheDefaultButtonAndEscape) {
  REQUIRE_DISPLAY();
  test::TempDir dir;
  Arbor arbor(dir, {"run", WriteSource(dir, "keys.arb", kKeys)});
  const test::XClient::WindowId w = x.WaitForWindow(arbor.Pid());
  ASSERT_NE(w, 0u) << "no window; " << arbor.Err();
  WaitUntil([&] { return arbor.Out().find("ready") != std::string::npos; });
  x.Focus(w);
  const auto key = [&](std::vector<std::string> chord) {
    x.Type({chord});
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  key({"Tab"});             // to the radio group, at its first button
  key({"Down"});            // the next button, checked
  key({"Tab"});             // to OK
  key({"Shift_L", "Tab"});  // back to the group's checked button
  key({"Return"});          // no button has the focus: the default button
  key({"Escape"});
  EXPECT_EQ(arbor.Wait(), 0) << arbor.Err();
  EXPECT_EQ(arbor.Out(), "ready\nfocus 2\nfocus 3\nfocus 4\nfocus 3\nfocus 4\nok\nescape\n");
}

// Ctrl+F in a rich edit opens the find dialog, whose Find next selects the
// text; F3 finds the next one. The program writes the caret's line.
constexpr const char* kFind = R"(global
  NumberVariable rich = 0
  NumberVariable line = 0

function Search
  do
    ConsoleMode
      True
    NumberVariable rich
      NewRichEdit
    ControlText
      "one\r\ntwo\r\nthree two"
    ConsoleWrite
      "ready\n"
    WhileLoop
      WhileCondition
        NumLess
          NumberVariable line
          2
      LoopBody
        WaitCommand
          1
        IfElse
          IfCondition
            NumNotEqual
              ControlPosition
              NumberVariable line
          ThenBranch
            NumberVariable line
              ControlPosition
            ConsoleWrite
              Concat
                "line "
                NumToText
                  NumberVariable line
                "\n"
)";

TEST(DesktopControls, CtrlFAndF3FindTextInARichEdit) {
  REQUIRE_DISPLAY();
  test::TempDir dir;
  Arbor arbor(dir, {"run", WriteSource(dir, "find.arb", kFind)});
  const test::XClient::WindowId w = x.WaitForWindow(arbor.Pid());
  ASSERT_NE(w, 0u) << "no window; " << arbor.Err();
  WaitUntil([&] { return arbor.Out().find("ready") != std::string::npos; });
  x.Focus(w);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  x.Type({{"Control_L", "f"}});
  const test::XClient::WindowId find = x.WaitForWindow(arbor.Pid(), "Find");
  ASSERT_NE(find, 0u) << arbor.Err();
  x.Focus(find);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  x.Type({{"t"}, {"w"}, {"o"}, {"Return"}});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  x.Focus(w);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  x.Type({{"F3"}});
  EXPECT_EQ(arbor.Wait(), 0) << arbor.Err();
  EXPECT_EQ(arbor.Out(), "ready\nline 1\nline 2\n");
}

// Decoded pixels of a PNG as RGB rows, with the size.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (!pixbuf) return false;
  width = gdk_pixbuf_get_width(pixbuf);
  height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  rgb.clear();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) rgb.push_back(pixels[y * stride + x * channels + c]);
  g_object_unref(pixbuf);
  return true;
}

void WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, width, height, width * 3,
                                               nullptr, nullptr);
  gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
}

// Pixels that differ by more than a little in any channel.
int DifferentPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a[i + c] - b[i + c]));
    count += most > 48;
  }
  return count;
}

// What a window shows against the reference kept in the source tree:
// font rendering may move a few pixels, no more. With
// ARBOR_UPDATE_GOLDEN=1 the reference is written anew (look at it first).
void CompareWithReference(const std::string& reference, int width, int height,
                          const std::vector<std::uint8_t>& shown) {
  const char* update = std::getenv("ARBOR_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") WritePng(reference, width, height, shown);
  int ref_width = 0, ref_height = 0;
  std::vector<std::uint8_t> expected;
  ASSERT_TRUE(ReadPng(reference, ref_width, ref_height, expected)) << reference;
  ASSERT_EQ(ref_width, width);
  ASSERT_EQ(ref_height, height);
  const int differ = DifferentPixels(shown, expected);
  const std::string produced =
      std::filesystem::temp_directory_path() / ("arbor-" + std::filesystem::path(reference).filename().string());
  if (differ > width * height / 100) WritePng(produced, width, height, shown);
  EXPECT_LE(differ, width * height / 100) << "the window differs from " << reference << "; it was written to "
                                          << produced;
}

// The form as the screen shows it matches the reference kept beside the
// example, and so does its dialog window.
TEST(DesktopControls, TheFormLooksAsItsReference) {
  REQUIRE_DISPLAY();
  test::TempDir dir;
  const std::string form = std::string(ARBOR_SOURCE_DIR) + "/examples/form";
  Arbor arbor(dir, {"run", form + "/form.arb"});
  const test::XClient::WindowId w = x.WaitForWindow(arbor.Pid());
  ASSERT_NE(w, 0u) << "no window; " << arbor.Err();
  constexpr int kWidth = 384, kHeight = 288;
  int width = 0, height = 0;
  WaitUntil([&] { return x.Size(w, width, height), width == kWidth && height == kHeight; });
  ASSERT_EQ(width, kWidth);
  // Settled: two captures a moment apart are the same.
  std::vector<std::uint8_t> shown, before;
  WaitUntil([&] {
    before = shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    shown = x.Capture(w, 0, 0, kWidth, kHeight);
    return !shown.empty() && shown == before;
  });
  CompareWithReference(form + "/form-screen.png", kWidth, kHeight, shown);

  // Close asks in a dialog window 256 x 96; its Leave button ends the form.
  x.Click(w, 320, 270);
  const test::XClient::WindowId dialog = x.WaitForWindow(arbor.Pid(), "Leave the form?");
  ASSERT_NE(dialog, 0u) << arbor.Err();
  WaitUntil([&] { return x.Size(dialog, width, height), width == 256 && height == 96; });
  shown.clear();
  WaitUntil([&] {
    before = shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    shown = x.Capture(dialog, 0, 0, 256, 96);
    return !shown.empty() && shown == before;
  });
  CompareWithReference(form + "/form-dialog.png", 256, 96, shown);
  x.Click(dialog, 80, 68);
  EXPECT_EQ(arbor.Wait(), 0) << arbor.Err();
}

}  // namespace
}  // namespace arbor
