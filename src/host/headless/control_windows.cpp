// Dialog windows: widgets of kind Dialog that hold controls, with the
// state of a top-level window. Window 0 is the main window.
#include <cstdint>
#include <limits>

#include "host/headless/control_model.h"

namespace arbor {

ControlModel::Widget* ControlModel::LiveWindow(std::uint32_t window) {
  if (window == 0) return &main_window_;
  Widget* w = Live(window);
  return w != nullptr && w->spec.kind == ControlKind::Dialog ? w : nullptr;
}

// A window over the main window or over a live dialog.
std::uint32_t ControlModel::CreateWindow(const WindowSpec& spec) {
  if (spec.parent != 0 && LiveWindow(spec.parent) == nullptr) return 0;
  if (next_handle_ == std::numeric_limits<std::uint32_t>::max()) return 0;  // handles are never reused
  Widget w;
  w.handle = next_handle_++;
  w.spec.kind = ControlKind::Dialog;
  w.spec.id = spec.id;
  w.spec.parent = spec.parent;
  w.text = spec.caption_utf8;
  widgets_.emplace(w.handle, std::move(w));
  Place(next_handle_ - 1, spec.x, spec.y, spec.width, spec.height);
  return next_handle_ - 1;
}

void ControlModel::SetWindowEnabled(std::uint32_t window, bool enabled) {
  if (Widget* w = LiveWindow(window)) w->enabled = enabled;
}

void ControlModel::SetWindowFrame(std::uint32_t window, const WindowFrame& frame) {
  if (Widget* w = LiveWindow(window)) w->frame = frame;
}

void ControlModel::SetWindowTopmost(std::uint32_t window, bool topmost) {
  if (Widget* w = LiveWindow(window)) w->topmost = topmost;
}

void ControlModel::SetWindowMaximised(std::uint32_t window, bool on) {
  if (Widget* w = LiveWindow(window)) w->maximised = on;
}

void ControlModel::SetWindowMinimised(std::uint32_t window, bool on) {
  if (Widget* w = LiveWindow(window)) w->minimised = on;
}

bool ControlModel::WindowMaximised(std::uint32_t window) {
  const Widget* w = LiveWindow(window);
  return w != nullptr && w->maximised;
}

bool ControlModel::WindowMinimised(std::uint32_t window) {
  const Widget* w = LiveWindow(window);
  return w != nullptr && w->minimised;
}

// As SetImage: an icon whose pixels do not fill its size shows nothing.
void ControlModel::SetWindowIcon(std::uint32_t window, const ControlImage& icon) {
  Widget* w = LiveWindow(window);
  if (w == nullptr) return;
  const bool whole = icon.width > 0 && icon.height > 0 &&
                     icon.argb.size() == static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
  w->icon_width = whole ? icon.width : 0;
  w->icon_height = whole ? icon.height : 0;
}

// The close button of the newest live dialog with the id (a frame without
// one has nothing to click): the window only asks, and stays until the
// core destroys it.
std::vector<ControlReport> ControlModel::RequestClose(std::int32_t id) {
  for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it) {
    const Widget& w = it->second;
    if (w.spec.id != id || w.spec.kind != ControlKind::Dialog) continue;
    if (!w.visible || !w.enabled || !w.frame.close_box) return {};
    ControlReport r;
    r.handle = w.handle;
    r.id = id;
    r.signal = ControlSignal::CloseRequested;
    return {r};
  }
  return {};
}

}  // namespace arbor
