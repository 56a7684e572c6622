// Keyboard and mouse as the program sees them: key flags, the key and
// character rings, the lock keys, the mouse buttons, clicks and position.
// Host events only change this state; programs read it through functions.
#pragma once

#include <array>
#include <cstdint>

#include "host/host.h"

namespace arbor {

inline constexpr int kRingSize = 20;

// A ring of 20 entries; a new entry that would meet the read position drops
// the oldest.
template <class T>
struct InputRing {
  std::array<T, kRingSize> slots{};
  int read = 0;
  int write = 0;

  bool Empty() const { return read == write; }
  void Push(T value) {
    slots[static_cast<std::size_t>(write)] = value;
    write = (write + 1) % kRingSize;
    if (write == read) read = (read + 1) % kRingSize;
  }
  T Pop() {
    T value = slots[static_cast<std::size_t>(read)];
    read = (read + 1) % kRingSize;
    return value;
  }
  void Clear() { read = write; }
};

struct InputState {
  std::array<bool, 256> KeyDown{};
  int KeysDownCount = 0;
  InputRing<std::int32_t> KeyBuffer;
  InputRing<std::uint8_t> CharBuffer;  // bytes in the active code page
  ToggleStates toggles;
  ToggleStates wanted;           // states the program asked for
  std::array<bool, 4> pending{};  // by toggle: caps, num, scroll, insert
  bool left_down = false, left_click = false, left_double = false;
  bool right_down = false, right_click = false, right_double = false;
  int client_x = 0, client_y = 0;
  bool mouse_read_this_tick = false;
  double MouseX = 0, MouseY = 0;

  void Reset() { *this = InputState{}; }
};

extern InputState g_input;

// The player's key code of a key event: the virtual-key code, except the
// right-hand and keypad keys that get codes of their own.
std::int32_t TranslateKeyCode(const HostEvent& key);

// The input handler: what each event does to the state.
void HandleInput(const HostEvent& event);

// Reads the pointer again when this tick has not read it yet.
void UpdateMousePosition();

}  // namespace arbor
