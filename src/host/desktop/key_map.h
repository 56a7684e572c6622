// The keys of the desktop as Windows virtual-key codes, which is what the
// core expects. Pure functions of numbers, so they are tested without a
// display.
#pragma once

#include <cstdint>

namespace arbor::desktop {

struct VirtualKey {
  std::uint32_t code = 0;  // 0: no virtual-key code (the key is ignored)
  bool extended = false;   // the grey keys, right Control and Alt, keypad Enter and /
  std::uint32_t scan_code = 0;
};

// `keyval`: the key's symbol as the event has it (the keypad's symbols follow
// Num Lock). `base_keyval`: the key's symbol without Shift, Caps Lock and
// AltGr, which names the printable keys (0: use `keyval`). `evdev_code`:
// the kernel's code of the key (the X key code minus 8), which places keys
// whose symbols name no Windows key (non-Latin letters, dead keys).
VirtualKey MapKey(std::uint32_t keyval, std::uint32_t base_keyval, std::uint32_t evdev_code);

// Whether the symbol is one of the numeric keypad's.
bool IsKeypadKeyval(std::uint32_t keyval);

}  // namespace arbor::desktop
