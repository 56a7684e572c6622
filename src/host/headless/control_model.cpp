// The widgets' state as the core sets it.
#include "host/headless/control_model.h"

#include <algorithm>
#include <limits>

namespace arbor {

// Dropping the cached list makes the next FontFamilies call ask the new source.
void ControlModel::SetFontFamilySource(std::function<std::vector<std::string>()> source) {
  family_source_ = std::move(source);
  families_asked_ = false;
  families_.clear();
}

void ControlModel::SetControlMode(bool on, bool world_shown, std::uint32_t face_rgb) {
  mode_on_ = on;
  world_shown_ = world_shown;
  // Only the low 24 bits are kept: 0xFF123456 becomes 0x123456.
  face_rgb_ = face_rgb & 0xFFFFFFu;
  // The listener hears the face colour only when control mode is on and the world is hidden.
  if (on && !world_shown && face_listener_) face_listener_(face_rgb_);
}

// The same lookup as Find, but returning a mutable pointer into widgets_.
ControlModel::Widget* ControlModel::Live(std::uint32_t handle) {
  auto it = widgets_.find(handle);
  return it == widgets_.end() ? nullptr : &it->second;
}

const ControlModel::Widget* ControlModel::Find(std::uint32_t handle) const {
  auto it = widgets_.find(handle);
  return it == widgets_.end() ? nullptr : &it->second;
}

const ControlModel::Widget* ControlModel::FindById(std::int32_t id) const {
  // Walks from the back, so when several widgets share an id, the one last in the container's
  // order is found.
  for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it)
    if (it->second.spec.id == id) return &it->second;
  return nullptr;
}

// Controls go into the main window or into a live dialog; windows are made
// by CreateWindow.
std::uint32_t ControlModel::Create(const ControlSpec& spec) {
  const int kind = static_cast<int>(spec.kind);
  if (kind < kFirstControlKind || kind > kLastControlKind) return 0;
  if (spec.parent != 0) {
    const Widget* parent = Find(spec.parent);
    // A control may only be parented by an existing Dialog widget; otherwise nothing is made.
    if (parent == nullptr || parent->spec.kind != ControlKind::Dialog) return 0;
  }
  // Stopping one short of the maximum keeps next_handle_++ from wrapping to an old handle.
  if (next_handle_ == std::numeric_limits<std::uint32_t>::max()) return 0;  // handles are never reused
  Widget w;
  w.handle = next_handle_++;
  w.spec = spec;
  widgets_.emplace(w.handle, std::move(w));
  // The handle is read back from the counter because `w` has been moved from.
  return next_handle_ - 1;
}

// A dialog takes its controls with it.
void ControlModel::Destroy(std::uint32_t handle) {
  // An unknown handle returns here, which also ends the recursion.
  if (widgets_.erase(handle) == 0) return;
  if (focus_ == handle) focus_ = 0;
  // Children are collected before any is destroyed, since each Destroy erases from widgets_ while
  // the loop would still be walking it. Grandchildren go in the recursive calls.
  std::vector<std::uint32_t> children;
  for (const auto& [child, w] : widgets_)
    if (w.spec.parent == handle) children.push_back(child);
  for (std::uint32_t child : children) Destroy(child);
}

void ControlModel::Place(std::uint32_t handle, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height) {
  if (Widget* w = Live(handle)) {
    w->spec.x = x;
    w->spec.y = y;
    // Negative sizes become 0.
    w->spec.width = std::max(width, 0);
    w->spec.height = std::max(height, 0);
  }
}

// A new text starts with the caret at its start and no looks of its own.
void ControlModel::SetText(std::uint32_t handle, const std::string& utf8) {
  if (Widget* w = Live(handle)) {
    w->text = utf8;
    w->runs.clear();
    w->selection_start = w->selection_end = 0;
  }
}

std::string ControlModel::Text(std::uint32_t handle) {
  const Widget* w = Find(handle);
  return w == nullptr ? std::string() : w->text;
}

void ControlModel::SetVisible(std::uint32_t handle, bool visible) {
  if (Widget* w = Live(handle)) w->visible = visible;
}

void ControlModel::SetEnabled(std::uint32_t handle, bool enabled) {
  if (Widget* w = Live(handle)) w->enabled = enabled;
}

void ControlModel::SetCheck(std::uint32_t handle, int state) {
  // Check states are limited to 0, 1 and 2; for example, 5 becomes 2.
  if (Widget* w = Live(handle)) w->check = std::clamp(state, 0, 2);
}

// The program's own focus change: the toolkit moves the focus and the core
// reports it if it wants to.
void ControlModel::Focus(std::uint32_t handle) {
  // An unknown handle leaves the focus where it was.
  if (Live(handle) != nullptr) focus_ = handle;
}

std::uint32_t ControlModel::CreateFont(const FontRequest& font) {
  // The maximum is never handed out, so the counter cannot wrap.
  if (next_font_ == std::numeric_limits<std::uint32_t>::max()) return 0;
  fonts_.emplace(next_font_, font);
  // This counts creations; deleting a font does not lower it.
  ++fonts_created_;
  return next_font_++;
}

// Widgets that still hold this id keep it, and FindFont then returns null for it.
void ControlModel::DeleteFont(std::uint32_t font) { fonts_.erase(font); }

const FontRequest* ControlModel::FindFont(std::uint32_t font) const {
  auto it = fonts_.find(font);
  return it == fonts_.end() ? nullptr : &it->second;
}

void ControlModel::SetFont(std::uint32_t handle, std::uint32_t font) {
  if (Widget* w = Live(handle)) w->font = font;
}

void ControlModel::SetColours(std::uint32_t handle, std::uint32_t text_rgb, std::uint32_t back_rgb) {
  if (Widget* w = Live(handle)) {
    w->coloured = true;
    w->text_rgb = text_rgb & 0xFFFFFFu;
    w->back_rgb = back_rgb & 0xFFFFFFu;
  }
}

// An image whose pixels do not fill its size shows nothing.
void ControlModel::SetImage(std::uint32_t handle, const ControlImage& image) {
  Widget* w = Live(handle);
  if (w == nullptr) return;
  // The pixel count must equal width times height, computed in size_t. A 4x3 image with 12 pixels
  // is kept as 4x3; with 11 pixels the size becomes 0x0.
  const bool whole = image.width > 0 && image.height > 0 &&
                     image.argb.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  w->image_width = whole ? image.width : 0;
  w->image_height = whole ? image.height : 0;
}

// As a widget does, the position stays within the range.
void ControlModel::SetRange(std::uint32_t handle, std::int32_t low, std::int32_t high, std::int32_t page) {
  if (Widget* w = Live(handle)) {
    // Reversed bounds are swapped: (10, 0) gives 0 to 10, and a position of 15 is then clamped to
    // 10.
    w->low = std::min(low, high);
    w->high = std::max(low, high);
    // A negative page becomes 0, which TrackbarTarget treats as having no page, stepping a fifth
    // of the range instead.
    w->page = std::max(page, 0);
    w->position = std::clamp(w->position, w->low, w->high);
  }
}

void ControlModel::SetPosition(std::uint32_t handle, std::int32_t position) {
  if (Widget* w = Live(handle)) w->position = std::clamp(position, w->low, w->high);
}

std::int32_t ControlModel::Position(std::uint32_t handle) {
  const Widget* w = Find(handle);
  return w == nullptr ? 0 : w->position;
}

std::vector<std::string> ControlModel::FontFamilies() {
  // The source is asked at most once per SetFontFamilySource, and its list is sorted. Without a
  // source, the list stays empty and the call is still marked as asked.
  if (!families_asked_ && family_source_) {
    families_ = family_source_();
    std::sort(families_.begin(), families_.end());
  }
  families_asked_ = true;
  return families_;
}

}  // namespace arbor
