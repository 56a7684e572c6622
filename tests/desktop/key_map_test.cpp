// The desktop's keys as Windows virtual-key codes, and what the core then
// makes of them. No display needed: key symbols are plain numbers.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "host/desktop/key_map.h"
#include "interp/input.h"

namespace arbor {
namespace {

using desktop::MapKey;

// Kernel key codes of a PC keyboard.
constexpr std::uint32_t kEvEsc = 1, kEv1 = 2, kEv2 = 3, kEv3 = 4, kEvEqual = 13, kEvQ = 16, kEvA = 30,
                        kEvSemicolon = 39, kEvM = 50, kEvKp4 = 75, kEvKpDot = 83, kEvLess = 86, kEvMute = 113;

TEST(DesktopKeyMap, KeysOfEveryLayoutGetTheirWindowsCodes) {
  struct Case {
    const char* name;
    std::uint32_t keyval, base, evdev;
    std::uint32_t code;
    bool extended;
  };
  const Case cases[] = {
      // Letters by their symbol, whatever the case and the layout's order.
      {"a", 'a', 'a', kEvA, 65, false},
      {"Shift+a", 'A', 'a', kEvA, 65, false},
      {"French a on the Q key", 'a', 'a', kEvQ, 65, false},
      {"French m beside L", 'm', 'm', kEvSemicolon, 77, false},
      {"Cyrillic ef on the A key", GDK_KEY_Cyrillic_ef, GDK_KEY_Cyrillic_ef, kEvA, 65, false},
      // The digit row gives digits also where they need Shift.
      {"1", '1', '1', kEv1, 49, false},
      {"French & on the 1 key", GDK_KEY_ampersand, GDK_KEY_ampersand, kEv1, 49, false},
      {"Czech e-caron on the 2 key", GDK_KEY_ecaron, GDK_KEY_ecaron, kEv2, 50, false},
      {"Shift+3 typing #", '#', '3', kEv3, 51, false},
      // Punctuation by its unshifted symbol, else by its place.
      {";", ';', ';', kEvSemicolon, 186, false},
      {"Shift+; typing :", ':', ';', kEvSemicolon, 186, false},
      {"French , on the M key", ',', ',', kEvM, 188, false},
      {"Czech dead acute on the = key", GDK_KEY_dead_acute, GDK_KEY_dead_acute, kEvEqual, 187, false},
      {"the key beside left Shift", GDK_KEY_less, GDK_KEY_less, kEvLess, 226, false},
      {"F1", GDK_KEY_F1, 0, 59, 112, false},
      {"F12", GDK_KEY_F12, 0, 88, 123, false},
      {"Escape", GDK_KEY_Escape, 0, kEvEsc, 27, false},
      {"Tab", GDK_KEY_Tab, 0, 15, 9, false},
      {"Shift+Tab", GDK_KEY_ISO_Left_Tab, 0, 15, 9, false},
      {"BackSpace", GDK_KEY_BackSpace, 0, 14, 8, false},
      {"Return", GDK_KEY_Return, 0, 28, 13, false},
      {"space", ' ', ' ', 57, 32, false},
      {"Pause", GDK_KEY_Pause, 0, 119, 19, false},
      {"Caps Lock", GDK_KEY_Caps_Lock, 0, 58, 20, false},
      {"Scroll Lock", GDK_KEY_Scroll_Lock, 0, 70, 145, false},
      {"Num Lock", GDK_KEY_Num_Lock, 0, 69, 144, true},
      {"Print", GDK_KEY_Print, 0, 99, 44, true},
      {"left Windows key", GDK_KEY_Super_L, 0, 125, 91, true},
      {"right Windows key", GDK_KEY_Super_R, 0, 126, 92, true},
      {"Menu", GDK_KEY_Menu, 0, 127, 93, true},
      // Modifiers: the right-hand ones are extended.
      {"left Shift", GDK_KEY_Shift_L, 0, 42, 16, false},
      {"right Shift", GDK_KEY_Shift_R, 0, 54, 16, false},
      {"left Control", GDK_KEY_Control_L, 0, 29, 17, false},
      {"right Control", GDK_KEY_Control_R, 0, 97, 17, true},
      {"left Alt", GDK_KEY_Alt_L, 0, 56, 18, false},
      {"right Alt", GDK_KEY_Alt_R, 0, 100, 18, true},
      {"AltGr", GDK_KEY_ISO_Level3_Shift, 0, 100, 18, true},
      // The grey keys are extended.
      {"Insert", GDK_KEY_Insert, 0, 110, 45, true},
      {"Delete", GDK_KEY_Delete, 0, 111, 46, true},
      {"Home", GDK_KEY_Home, 0, 102, 36, true},
      {"End", GDK_KEY_End, 0, 107, 35, true},
      {"Page Up", GDK_KEY_Page_Up, 0, 104, 33, true},
      {"Page Down", GDK_KEY_Page_Down, 0, 109, 34, true},
      {"Left", GDK_KEY_Left, 0, 105, 37, true},
      {"Up", GDK_KEY_Up, 0, 103, 38, true},
      {"Right", GDK_KEY_Right, 0, 106, 39, true},
      {"Down", GDK_KEY_Down, 0, 108, 40, true},
      // The keypad with Num Lock.
      {"keypad 0", GDK_KEY_KP_0, 0, 82, 96, false},
      {"keypad 4", GDK_KEY_KP_4, 0, kEvKp4, 100, false},
      {"keypad 9", GDK_KEY_KP_9, 0, 73, 105, false},
      {"keypad *", GDK_KEY_KP_Multiply, 0, 55, 106, false},
      {"keypad +", GDK_KEY_KP_Add, 0, 78, 107, false},
      {"keypad -", GDK_KEY_KP_Subtract, 0, 74, 109, false},
      {"keypad .", GDK_KEY_KP_Decimal, 0, kEvKpDot, 110, false},
      {"keypad decimal comma", GDK_KEY_KP_Separator, 0, kEvKpDot, 110, false},
      {"keypad /", GDK_KEY_KP_Divide, 0, 98, 111, true},
      {"keypad Enter", GDK_KEY_KP_Enter, 0, 96, 13, true},
      // The keypad without Num Lock: navigation codes, not extended.
      {"keypad 4 as Left", GDK_KEY_KP_Left, 0, kEvKp4, 37, false},
      {"keypad 5", GDK_KEY_KP_Begin, 0, 76, 12, false},
      {"keypad 0 as Insert", GDK_KEY_KP_Insert, 0, 82, 45, false},
      {"keypad . as Delete", GDK_KEY_KP_Delete, 0, kEvKpDot, 46, false},
      // No Windows key: ignored.
      {"mute", GDK_KEY_AudioMute, 0, kEvMute, 0, false},
  };
  for (const Case& c : cases) {
    desktop::VirtualKey key = MapKey(c.keyval, c.base, c.evdev);
    EXPECT_EQ(key.code, c.code) << c.name;
    EXPECT_EQ(key.extended, c.extended) << c.name;
  }
  EXPECT_EQ(MapKey(GDK_KEY_Shift_R, 0, 54).scan_code, 0x36u);
  EXPECT_EQ(MapKey(GDK_KEY_Shift_L, 0, 42).scan_code, 0x2Au);
}

// What reaches the program: the core's key codes from the desktop's keys,
// for the right-hand keys and the keypad with and without Num Lock.
TEST(DesktopKeyMap, TheCoreGivesTheKeypadAndRightHandKeysTheirOwnCodes) {
  struct Case {
    std::uint32_t keyval, evdev;
    std::int32_t code;
  };
  const Case cases[] = {
      {GDK_KEY_KP_Home, 71, 103},   {GDK_KEY_KP_Up, 72, 104},     {GDK_KEY_KP_Page_Up, 73, 105},
      {GDK_KEY_KP_Left, 75, 100},   {GDK_KEY_KP_Begin, 76, 101},  {GDK_KEY_KP_Right, 77, 102},
      {GDK_KEY_KP_End, 79, 97},     {GDK_KEY_KP_Down, 80, 98},    {GDK_KEY_KP_Page_Down, 81, 99},
      {GDK_KEY_KP_Insert, 82, 96},  {GDK_KEY_KP_Delete, 83, 110}, {GDK_KEY_KP_7, 71, 103},
      {GDK_KEY_KP_Decimal, 83, 110}, {GDK_KEY_Left, 105, 37},     {GDK_KEY_Home, 102, 36},
      {GDK_KEY_Insert, 110, 45},    {GDK_KEY_KP_Enter, 96, 173},  {GDK_KEY_Return, 28, 13},
      {GDK_KEY_Control_R, 97, 163}, {GDK_KEY_Alt_R, 100, 165},    {GDK_KEY_Shift_R, 54, 161},
      {GDK_KEY_Shift_L, 42, 16},
  };
  for (const Case& c : cases) {
    desktop::VirtualKey key = MapKey(c.keyval, 0, c.evdev);
    HostEvent e;
    e.type = HostEvent::Type::KeyDown;
    e.virtual_key = key.code;
    e.extended = key.extended;
    e.scan_code = key.scan_code;
    EXPECT_EQ(TranslateKeyCode(e), c.code) << std::hex << c.keyval;
  }
}

}  // namespace
}  // namespace arbor
