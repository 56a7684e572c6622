/*
 * Picks the presses held back from the widgets and keeps copies of them, oldest first, in a queue
 * of at most 64; Hold returns a serial, Take hands the copy back once by that serial, and Clear
 * frees what is left.
 */
#include "host/desktop/held_keys.h"

namespace arbor {

bool IsHeldKey(const GdkEventKey& key) {
  const bool control = (key.state & GDK_CONTROL_MASK) != 0;
  const bool alt = (key.state & GDK_MOD1_MASK) != 0;
  switch (key.keyval) {
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: case GDK_KEY_KP_Tab:
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter:
    case GDK_KEY_Escape: case GDK_KEY_F3:
    case GDK_KEY_Left: case GDK_KEY_Right: case GDK_KEY_Up: case GDK_KEY_Down:
    case GDK_KEY_KP_Left: case GDK_KEY_KP_Right: case GDK_KEY_KP_Up: case GDK_KEY_KP_Down:
      return true;
    // Only Control and Alt are checked, so Ctrl+Shift+F (keyval F) is held too, and Ctrl+Alt+F is
    // not.
    case GDK_KEY_f: case GDK_KEY_F:
      return control && !alt;
    default:
      return false;
  }
}

std::uint32_t HeldKeys::Hold(const GdkEventKey& key) {
  while (held_.size() >= kMostHeld) {
    gdk_event_free(held_.front().second);
    held_.pop_front();
  }
  // After 0xFFFFFFFF the counter wraps to 0 and is bumped to 1, keeping 0 free to mean not held.
  const std::uint32_t serial = next_serial_++;
  if (next_serial_ == 0) next_serial_ = 1;
  held_.emplace_back(serial, gdk_event_copy(reinterpret_cast<const GdkEvent*>(&key)));
  return serial;
}

GdkEvent* HeldKeys::Take(std::uint32_t serial) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->first != serial) continue;
    GdkEvent* event = it->second;
    held_.erase(it);
    return event;
  }
  return nullptr;
}

void HeldKeys::Clear() {
  for (auto& [serial, event] : held_) gdk_event_free(event);
  held_.clear();
}

}  // namespace arbor
