// Key presses kept back from the widgets while the player has controls:
// the keys it moves the focus with. The program sees each at once; the
// widget with the focus gets it only when the core gives it back.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <deque>
#include <utility>

namespace arbor {

// Whether a press is one the player decides about first: Tab (with or
// without Shift), Enter, Escape, the arrows, Ctrl+F and F3.
bool IsHeldKey(const GdkEventKey& key);

class HeldKeys {
 public:
  HeldKeys() = default;
  ~HeldKeys() { Clear(); }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;

  // Keeps a copy of the press; its serial, never 0. The oldest goes when
  // too many wait.
  std::uint32_t Hold(const GdkEventKey& key);
  // The kept press, now the caller's to free; nullptr for an unknown serial.
  GdkEvent* Take(std::uint32_t serial);
  void Clear();

 private:
  static constexpr std::size_t kMostHeld = 64;
  std::uint32_t next_serial_ = 1;
  std::deque<std::pair<std::uint32_t, GdkEvent*>> held_;  // oldest first
};

}  // namespace arbor
