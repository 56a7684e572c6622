/*
 * Turns host events into the shared g_input state that the program's functions read. HandleInput
 * sends each event to a handler. The handlers set key flags and the count of held keys, push key
 * codes and code-page character bytes into their rings, record mouse buttons and the client-area
 * position, and reload the lock-key states. Alt+Enter and Pause are dealt with before any key code
 * is recorded. UpdateMousePosition converts the pointer's pixels into world units only while
 * mouse_read_this_tick is unset, and then sets it.
 */
#include "interp/input.h"

#include <string>

#include "graphics/screen.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "startup/locale.h"
#include "values/text.h"

namespace arbor {

InputState g_input;

namespace {

constexpr std::uint32_t kVkShift = 16, kVkControl = 17, kVkAlt = 18, kVkPause = 19, kVkCapsLock = 20;
constexpr std::uint32_t kVkEnter = 13, kVkClear = 12, kVkInsert = 45, kVkNumLock = 144, kVkScrollLock = 145;
// TranslateKeyCode gives this code for an extended Alt; KeyDown also uses it to spot a Control
// pushed just before it.
constexpr std::int32_t kRightAltCode = 165;

// Keys of the keypad without Num Lock arrive as the grey keys' codes, but
// not extended.
std::int32_t KeypadCode(std::uint32_t vk) {
  // Any other key gives -1, so the caller falls back to the virtual-key code; a non-extended 37
  // becomes 100.
  switch (vk) {
    case 33: return 105;  // Page Up: keypad 9
    case 34: return 99;   // Page Down: 3
    case 35: return 97;   // End: 1
    case 36: return 103;  // Home: 7
    case 37: return 100;  // left: 4
    case 38: return 104;  // up: 8
    case 39: return 102;  // right: 6
    case 40: return 98;   // down: 2
    case 45: return 96;   // Insert: 0
    case 46: return 110;  // Delete: decimal point
    default: return -1;
  }
}

void SetKey(std::int32_t code) {
  // The count rises only when the flag goes from false to true, so a repeated KeyDown for a held
  // key is not counted twice.
  if (!g_input.KeyDown[static_cast<std::size_t>(code)]) ++g_input.KeysDownCount;
  g_input.KeyDown[static_cast<std::size_t>(code)] = true;
}

void ReleaseKey(std::int32_t code) {
  // Releasing a key that is not held leaves the count alone, which keeps KeysDownCount equal to
  // the number of true flags.
  if (!g_input.KeyDown[static_cast<std::size_t>(code)]) return;
  g_input.KeyDown[static_cast<std::size_t>(code)] = false;
  --g_input.KeysDownCount;
}

void RefreshToggle(std::uint32_t vk) {
  Host* host = CurrentHost();
  if (!host) return;
  ToggleStates now = host->Toggles();
  // While the program's request for a toggle is pending, the host's reading does not overwrite
  // that toggle.
  auto refresh = [&](int which, bool& state, bool value) {
    if (!g_input.pending[static_cast<std::size_t>(which)]) state = value;
  };
  // Pending slots are 0 caps, 1 num, 2 scroll and 3 insert, the order that kPendingSlot maps the
  // toggle ids onto.
  if (vk == kVkCapsLock) refresh(0, g_input.toggles.caps_lock, now.caps_lock);
  if (vk == kVkNumLock) refresh(1, g_input.toggles.num_lock, now.num_lock);
  if (vk == kVkScrollLock) refresh(2, g_input.toggles.scroll_lock, now.scroll_lock);
  if (vk == kVkInsert) refresh(3, g_input.toggles.insert, now.insert);
}

void KeyDown(const HostEvent& e) {
  // The key is consumed here: no flag is set and nothing is pushed.
  if (e.alt && e.virtual_key == kVkEnter) {  // Alt+Enter: full screen
    if (Host* host = CurrentHost()) host->SetFullScreen(!host->FullScreen());
    return;
  }
  // Any key down, Pause included, only ends the pause.
  if (Paused) {  // the key that ends a pause is otherwise ignored
    Paused = false;
    return;
  }
  if (e.virtual_key == kVkPause) {
    Paused = true;
    return;
  }
  const std::int32_t code = TranslateKeyCode(e);
  // Codes outside 1..255 are dropped, which keeps every KeyDown index inside its 256 entries.
  if (code <= 0 || code > 255) return;
  RefreshToggle(e.virtual_key);
  // Some keyboard layouts send a Control just before right Alt.
  if (code == kRightAltCode && !g_input.KeyBuffer.Empty()) {
    // Steps back one slot with wrap-around: a write position of 0 gives 19.
    int last = (g_input.KeyBuffer.write + kRingSize - 1) % kRingSize;
    if (g_input.KeyBuffer.slots[static_cast<std::size_t>(last)] == static_cast<std::int32_t>(kVkControl)) {
      // Moving the write position back removes the Control from the ring, and ReleaseKey clears
      // its held flag.
      g_input.KeyBuffer.write = last;
      ReleaseKey(kVkControl);
    }
  }
  SetKey(code);
  g_input.KeyBuffer.Push(code);
}

void KeyUp(const HostEvent& e) {
  const std::int32_t code = TranslateKeyCode(e);
  // The same range check as on key down keeps the index in bounds.
  if (code > 0 && code <= 255) ReleaseKey(code);
}

// Characters reach the program as bytes of its code page.
void Character(char32_t c) {
  std::u16string wide;
  if (c > 0xFFFF) {
    // A code point above U+FFFF becomes a surrogate pair: U+1F600 gives 0xF600, so the pair is
    // 0xD83D, 0xDE00.
    c -= 0x10000;
    wide = {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
  } else {
    wide = {static_cast<char16_t>(c)};
  }
  Text text(wide);
  // Each element of the Text goes in as one byte; past 20 unread entries, the oldest are dropped.
  for (int i = 0; i < text.Length(); ++i) g_input.CharBuffer.Push(static_cast<std::uint8_t>(text.At(i)));
}

void MouseButton(const HostEvent& e) {
  const bool left = e.button == HostEvent::Button::Left;
  bool& down = left ? g_input.left_down : g_input.right_down;
  bool& click = left ? g_input.left_click : g_input.right_click;
  bool& twice = left ? g_input.left_double : g_input.right_double;
  switch (e.press) {
    // Click flags stay set until a program test takes them, and Up clears only the down flag, so a
    // click outlives its release.
    case HostEvent::Press::Down: down = click = true; break;
    case HostEvent::Press::Double: down = click = twice = true; break;
    case HostEvent::Press::Up: down = false; break;
  }
  g_input.client_x = e.x_px;
  g_input.client_y = e.y_px;
}

// Key-ups missed while the window was away could leave keys held, so every flag is cleared and the
// toggles are read again.
void FocusGained() {
  g_input.KeyDown.fill(false);
  g_input.KeysDownCount = 0;
  if (Host* host = CurrentHost()) g_input.toggles = host->Toggles();
}

}  // namespace

std::int32_t TranslateKeyCode(const HostEvent& key) {
  const std::uint32_t vk = key.virtual_key;
  if (vk == kVkEnter && key.extended) return 173;
  if (vk == kVkControl && key.extended) return 163;
  if (vk == kVkAlt && key.extended) return kRightAltCode;
  // A Shift with scan code 0x36 gets 161; any other Shift keeps 16.
  if (vk == kVkShift) return key.scan_code == 0x36 ? 161 : 16;
  if (vk == kVkClear) return 101;
  // Only non-extended navigation keys can be keypad keys.
  if (!key.extended) {
    std::int32_t keypad = KeypadCode(vk);
    if (keypad >= 0) return keypad;
  }
  return static_cast<std::int32_t>(vk);
}

void HandleInput(const HostEvent& e) {
  switch (e.type) {
    case HostEvent::Type::KeyDown: KeyDown(e); break;
    case HostEvent::Type::KeyUp: KeyUp(e); break;
    case HostEvent::Type::Character: Character(e.character); break;
    case HostEvent::Type::MouseButton: MouseButton(e); break;
    case HostEvent::Type::MouseMove:
      g_input.client_x = e.x_px;
      g_input.client_y = e.y_px;
      break;
    case HostEvent::Type::FocusGained: FocusGained(); break;
    case HostEvent::Type::Tick:
    // These events leave the input state unchanged.
    case HostEvent::Type::Close:
    case HostEvent::Type::Resize:
    case HostEvent::Type::Control: break;
  }
}

void UpdateMousePosition() {
  if (g_input.mouse_read_this_tick) return;
  g_input.mouse_read_this_tick = true;
  Host* host = CurrentHost();
  if (!host) return;
  host->PointerPosition(g_input.client_x, g_input.client_y);
  // The world's vertical axis grows upwards; one unit is 32 pixels of the
  // picture area before zooming.
  const ScreenState& s = g_screen;
  // With the world shown, the offset is removed, the result is divided by the zoom, and y is
  // flipped within the output height. With OffsetX 0, OffsetY 0, OutputHeight 480 and zoom 1,
  // pixel (64, 479) gives (2, 0).
  if (s.window_ready && s.OutputHeight > 0 && !s.world_hidden) {
    g_input.MouseX = (g_input.client_x - s.OffsetX) / s.ZoomFactor / 32.0;
    g_input.MouseY = (s.OffsetY + s.OutputHeight - g_input.client_y - 1) / s.ZoomFactor / 32.0;
  } else {
    // Without the world, the whole client area is used with no zoom.
    g_input.MouseX = g_input.client_x / 32.0;
    g_input.MouseY = (host->ClientHeight() - g_input.client_y - 1) / 32.0;
  }
}

}  // namespace arbor
