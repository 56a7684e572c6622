#include "host/desktop/key_map.h"

#include <gdk/gdkkeysyms.h>

namespace arbor::desktop {
namespace {

constexpr std::uint32_t kScanLeftShift = 0x2A, kScanRightShift = 0x36;
// Below this, the kernel's key codes are the PC keyboard's scan codes.
constexpr std::uint32_t kLastPcScanCode = 88;

struct Entry {
  std::uint32_t keyval;
  std::uint32_t code;
  bool extended;
};

// Keys named by their symbol, whatever the layout.
constexpr Entry kSymbolKeys[] = {
    {GDK_KEY_BackSpace, 8, false},
    {GDK_KEY_Tab, 9, false},
    {GDK_KEY_ISO_Left_Tab, 9, false},  // Shift+Tab
    {GDK_KEY_Clear, 12, false},
    {GDK_KEY_Return, 13, false},
    {GDK_KEY_Pause, 19, false},
    {GDK_KEY_Break, 3, true},  // Control+Pause
    {GDK_KEY_Caps_Lock, 20, false},
    {GDK_KEY_Shift_Lock, 20, false},
    {GDK_KEY_Escape, 27, false},
    {GDK_KEY_space, 32, false},
    {GDK_KEY_Prior, 33, true},
    {GDK_KEY_Next, 34, true},
    {GDK_KEY_End, 35, true},
    {GDK_KEY_Home, 36, true},
    {GDK_KEY_Left, 37, true},
    {GDK_KEY_Up, 38, true},
    {GDK_KEY_Right, 39, true},
    {GDK_KEY_Down, 40, true},
    {GDK_KEY_Begin, 12, true},
    {GDK_KEY_Print, 44, true},
    {GDK_KEY_Sys_Req, 44, true},  // Alt+Print
    {GDK_KEY_Insert, 45, true},
    {GDK_KEY_Delete, 46, true},
    {GDK_KEY_Super_L, 91, true},
    {GDK_KEY_Super_R, 92, true},
    {GDK_KEY_Menu, 93, true},
    {GDK_KEY_Num_Lock, 144, true},
    {GDK_KEY_Scroll_Lock, 145, false},
    {GDK_KEY_Shift_L, 16, false},
    {GDK_KEY_Shift_R, 16, false},
    {GDK_KEY_Control_L, 17, false},
    {GDK_KEY_Control_R, 17, true},
    {GDK_KEY_Alt_L, 18, false},
    {GDK_KEY_Meta_L, 18, false},  // Shift+Alt on many layouts
    {GDK_KEY_Alt_R, 18, true},
    {GDK_KEY_Meta_R, 18, true},
    {GDK_KEY_ISO_Level3_Shift, 18, true},  // AltGr
    // The keypad with Num Lock: its own codes.
    {GDK_KEY_KP_Multiply, 106, false},
    {GDK_KEY_KP_Add, 107, false},
    {GDK_KEY_KP_Separator, 108, false},
    {GDK_KEY_KP_Subtract, 109, false},
    {GDK_KEY_KP_Decimal, 110, false},
    {GDK_KEY_KP_Divide, 111, true},
    {GDK_KEY_KP_Enter, 13, true},
    // The keypad without Num Lock: the navigation codes, not extended (the
    // core tells them from the grey keys by that).
    {GDK_KEY_KP_Prior, 33, false},
    {GDK_KEY_KP_Next, 34, false},
    {GDK_KEY_KP_End, 35, false},
    {GDK_KEY_KP_Home, 36, false},
    {GDK_KEY_KP_Left, 37, false},
    {GDK_KEY_KP_Up, 38, false},
    {GDK_KEY_KP_Right, 39, false},
    {GDK_KEY_KP_Down, 40, false},
    {GDK_KEY_KP_Begin, 12, false},
    {GDK_KEY_KP_Insert, 45, false},
    {GDK_KEY_KP_Delete, 46, false},
};

// The printable keys by their unshifted US symbol.
constexpr Entry kPunctuation[] = {
    {';', 186, false}, {'=', 187, false},  {',', 188, false}, {'-', 189, false},
    {'.', 190, false}, {'/', 191, false},  {'`', 192, false}, {'[', 219, false},
    {'\\', 220, false}, {']', 221, false}, {'\'', 222, false},
};

// The main block by position (kernel key code), as on a US keyboard: for
// keys whose symbol names no Windows key.
std::uint32_t PositionCode(std::uint32_t evdev) {
  static constexpr std::uint8_t kUs[] = {
      0,    0,    '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  '0',  189,  187,  0,    0,    // 0..15
      'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  'O',  'P',  219,  221,  0,    0,                // 16..29
      'A',  'S',  'D',  'F',  'G',  'H',  'J',  'K',  'L',  186,  222,  192,  0,    220,              // 30..43
      'Z',  'X',  'C',  'V',  'B',  'N',  'M',  188,  190,  191,                                      // 44..53
  };
  if (evdev < sizeof kUs) return kUs[evdev];
  if (evdev == 86) return 226;  // the extra key beside left Shift
  return 0;
}

}  // namespace

bool IsKeypadKeyval(std::uint32_t keyval) { return keyval >= GDK_KEY_KP_Space && keyval <= GDK_KEY_KP_9; }

VirtualKey MapKey(std::uint32_t keyval, std::uint32_t base_keyval, std::uint32_t evdev_code) {
  VirtualKey key;
  if (evdev_code <= kLastPcScanCode) key.scan_code = evdev_code;
  if (keyval == GDK_KEY_Shift_L) key.scan_code = kScanLeftShift;
  if (keyval == GDK_KEY_Shift_R) key.scan_code = kScanRightShift;

  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) {
    key.code = 96 + (keyval - GDK_KEY_KP_0);
    return key;
  }
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) {
    key.code = 112 + (keyval - GDK_KEY_F1);
    return key;
  }
  for (const Entry& e : kSymbolKeys) {
    if (e.keyval == keyval) {
      key.code = e.code;
      key.extended = e.extended;
      // The decimal key of layouts with a decimal comma is still the decimal key.
      if (keyval == GDK_KEY_KP_Separator && evdev_code == 83) key.code = 110;
      return key;
    }
  }

  // The digit row gives the digits on every layout, also where the digits
  // need Shift.
  if (evdev_code >= 2 && evdev_code <= 11) {
    key.code = PositionCode(evdev_code);
    return key;
  }
  const std::uint32_t base = base_keyval != 0 ? base_keyval : keyval;
  if (base >= 'a' && base <= 'z') {
    key.code = base - 'a' + 'A';
    return key;
  }
  if ((base >= 'A' && base <= 'Z') || (base >= '0' && base <= '9')) {
    key.code = base;
    return key;
  }
  for (const Entry& e : kPunctuation) {
    if (e.keyval == base) {
      key.code = e.code;
      return key;
    }
  }
  key.code = PositionCode(evdev_code);
  return key;
}

}  // namespace arbor::desktop
