/*
 * Drives the test's X display as a user and a window manager would, through one connection opened
 * in the constructor. WaitForWindow finds a window, and the other methods act on it: they give it
 * the focus, type keys, click, resize, read its pixels or ask it to close. Methods that change
 * something end with XSync, so the server has handled their requests before they return. The error
 * handler installed here swallows every X error, so a vanished window gives empty or zero results
 * instead of ending the process.
 */
#include "x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace arbor::test {
namespace {

// Guards against a hang only; nothing here measures speed.
constexpr auto kHangGuard = std::chrono::seconds(60);

::Display* D(void* display) { return static_cast<::Display*>(display); }

// The process that owns the window, as the toolkit declares it.
long Pid(::Display* d, ::Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = 0;
  // Reads at most one 32-bit item; Xlib hands format-32 data back as longs. A window without the
  // property yields 0.
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data) {
    if (count == 1 && format == 32) pid = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return pid;
}

// Windows of other clients come and go while the tree is read; a request
// about one that has gone fails harmlessly.
int IgnoreError(::Display*, XErrorEvent*) { return 0; }

}  // namespace

XClient::XClient() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(IgnoreError); }

XClient::~XClient() {
  if (display_) XCloseDisplay(D(display_));
}

std::string XClient::Title(WindowId w) const {
  ::Display* d = D(display_);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  // The length is counted in 32-bit units, so titles up to 4096 bytes are read; for 8-bit data,
  // count is the byte count.
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

XClient::WindowId XClient::WaitForWindow(int pid) const { return WaitForWindow(pid, ""); }

XClient::WindowId XClient::WaitForWindow(int pid, const std::string& title) const {
  ::Display* d = D(display_);
  // Polls the tree every 20 ms until a match appears or the guard expires, then returns 0.
  const auto give_up = std::chrono::steady_clock::now() + kHangGuard;
  while (std::chrono::steady_clock::now() < give_up) {
    ::Window root, parent, *children = nullptr;
    unsigned int count = 0;
    WindowId found = 0;
    // Only direct children of the root are examined. The first viewable one whose pid matches
    // wins; when a title is given, its title must also match exactly.
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (Pid(d, children[i]) == pid && XGetWindowAttributes(d, children[i], &attributes) &&
            attributes.map_state == IsViewable && (title.empty() || Title(children[i]) == title))
          found = children[i];
      }
      if (children) XFree(children);
    }
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

void XClient::Focus(WindowId w) const {
  XSetInputFocus(D(display_), w, RevertToPointerRoot, CurrentTime);
  XSync(D(display_), False);
}

void XClient::Type(const std::vector<std::vector<std::string>>& chords) const {
  ::Display* d = D(display_);
  for (const std::vector<std::string>& chord : chords) {
    // Keys go down in order and come up in reverse. For example, {"Shift_L", "a"} presses Shift,
    // then a, then releases a, then Shift, which types an "A".
    for (const std::string& k : chord) XTestFakeKeyEvent(d, XKeysymToKeycode(d, XStringToKeysym(k.c_str())), True, 0);
    for (auto k = chord.rbegin(); k != chord.rend(); ++k)
      XTestFakeKeyEvent(d, XKeysymToKeycode(d, XStringToKeysym(k->c_str())), False, 0);
  }
  XSync(d, False);
}

void XClient::RequestClose(WindowId w) const {
  ::Display* d = D(display_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  // The protocol atom goes in data.l[0] and the timestamp in data.l[1], the layout a window
  // manager's close request uses.
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
}

void XClient::Size(WindowId w, int& width, int& height) const {
  XWindowAttributes attributes{};
  // If the query fails, the zeroed attributes make the reported size 0 x 0.
  XGetWindowAttributes(D(display_), w, &attributes);
  width = attributes.width;
  height = attributes.height;
}

void XClient::Resize(WindowId w, int width, int height) const {
  XResizeWindow(D(display_), w, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(D(display_), False);
}

std::vector<std::uint8_t> XClient::Capture(WindowId w, int x, int y, int width, int height) const {
  std::vector<std::uint8_t> rgb;
  XImage* image = XGetImage(D(display_), w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (!image) return rgb;
  rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      // Red is taken from bits 16-23, green from 8-15 and blue from 0-7. For example, pixel
      // 0x336699 gives the bytes 0x33, 0x66 and 0x99.
      const unsigned long pixel = XGetPixel(image, column, row);
      rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
      rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
      rgb.push_back(static_cast<std::uint8_t>(pixel));
    }
  XDestroyImage(image);
  return rgb;
}

void XClient::Click(WindowId w, int x, int y) const {
  Display* d = D(display_);
  int root_x = 0, root_y = 0;
  Window child = 0;
  // XTest motion on screen -1 uses root coordinates, so the window-relative point is translated
  // first.
  XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &root_x, &root_y, &child);
  XTestFakeMotionEvent(d, -1, root_x, root_y, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  // The release is delayed 30 ms after the press.
  XTestFakeButtonEvent(d, 1, False, 30);
  XSync(d, False);
}

std::uint32_t XClient::PixelAt(WindowId w, int x, int y) const {
  XImage* image = XGetImage(D(display_), w, x, y, 1, 1, AllPlanes, ZPixmap);
  // 0xFFFFFFFF marks failure; it can never equal a real pixel, because real pixels are masked to
  // 24 bits.
  if (!image) return 0xFFFFFFFFu;
  const std::uint32_t pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(image);
  return pixel;
}

}  // namespace arbor::test
