// A client of the test's X display that acts as the user and the window
// manager would: finds windows, gives them the focus, types on the keyboard
// (XTEST) and asks windows to close. Xlib stays in x_client.cpp: its macros
// clash with GoogleTest's names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace arbor::test {

class XClient {
 public:
  XClient();
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  explicit operator bool() const { return display_ != nullptr; }

  using WindowId = unsigned long;
  // The top-level window of this process once it is on the screen; 0 when
  // none comes.
  WindowId WaitForWindow(int pid) const;
  // The same for a window with this title (a dialog window of the process).
  WindowId WaitForWindow(int pid, const std::string& title) const;
  std::string Title(WindowId w) const;  // its UTF-8 title
  void Focus(WindowId w) const;
  // Presses and releases each chord; the keys of a chord (X key symbol
  // names such as "Shift_L", "a") are held together.
  void Type(const std::vector<std::vector<std::string>>& chords) const;
  // The window's size, and the colour of one of its pixels as 0xRRGGBB
  // (what the screen shows there).
  void Size(WindowId w, int& width, int& height) const;
  std::uint32_t PixelAt(WindowId w, int x, int y) const;
  // What the screen shows of the window's rectangle, as RGB rows from the
  // top (width x height x 3); empty when it cannot be read.
  std::vector<std::uint8_t> Capture(WindowId w, int x, int y, int width, int height) const;
  // A left click at a point of the window, through the pointer.
  void Click(WindowId w, int x, int y) const;
  // What the user does by dragging the window's border.
  void Resize(WindowId w, int width, int height) const;
  // What a window manager sends when the user clicks the close button.
  void RequestClose(WindowId w) const;

 private:
  void* display_;
};

}  // namespace arbor::test
