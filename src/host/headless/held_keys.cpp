// Keys held back for the player while it has controls, and the ones it
// gives back to the focused widget.
#include <algorithm>
#include <array>
#include <cstdint>

#include "host/headless/control_model.h"

namespace arbor {
namespace {

// Tab, Enter, Escape, the arrows, F (for Ctrl+F) and F3.
constexpr std::array<std::uint32_t, 9> kHeldKeys = {9, 13, 27, 37, 38, 39, 40, 70, 114};
// Serials the core never gives back are forgotten after this many newer ones.
constexpr std::size_t kMaxHeld = 1024;

bool TakesLines(ControlKind k) {
  return k == ControlKind::Memo || k == ControlKind::RichEdit || k == ControlKind::RichMemo;
}

}  // namespace

std::uint32_t ControlModel::HoldBackKey(std::uint32_t virtual_key) {
  if (widgets_.empty() || std::find(kHeldKeys.begin(), kHeldKeys.end(), virtual_key) == kHeldKeys.end()) return 0;
  const std::uint32_t serial = next_serial_++;
  if (next_serial_ == 0) next_serial_ = 1;
  held_keys_.emplace_back(serial, virtual_key);
  if (held_keys_.size() > kMaxHeld) held_keys_.pop_front();
  return serial;
}

// A key is given back once. Of the keys, the model's widgets take only
// Enter, in a multi-line edit with the focus.
void ControlModel::ReplayKey(std::uint32_t key_serial) {
  auto held = std::find_if(held_keys_.begin(), held_keys_.end(),
                           [&](const auto& entry) { return entry.first == key_serial; });
  if (key_serial == 0 || held == held_keys_.end()) return;
  const std::uint32_t virtual_key = held->second;
  held_keys_.erase(held);
  replayed_keys_.push_back(virtual_key);
  Widget* focused = Live(focus_);
  if (virtual_key == 13 && focused != nullptr && TakesLines(focused->spec.kind) && Reachable(*focused))
    TakeEnter(*focused);
}

}  // namespace arbor
