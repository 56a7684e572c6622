// What a user's action on a control does to the window table, as pure
// functions: the notification code each class sends, what a notification
// sets, and where a scroll bar moves.
#pragma once

#include <cstdint>

#include "host/controls.h"

namespace arbor {

// Notification codes of the control classes.
inline constexpr std::int32_t kNotifyClicked = 0;        // buttons and labels
inline constexpr std::int32_t kNotifySelChange = 1;      // lists; a label's double click
inline constexpr std::int32_t kNotifyListDouble = 2;     // lists and combo boxes
inline constexpr std::int32_t kNotifyComboFocus = 3;
inline constexpr std::int32_t kNotifyListFocus = 4;      // also a combo box losing the focus
inline constexpr std::int32_t kNotifyButtonDouble = 5;   // also a list losing the focus, a combo's edit
inline constexpr std::int32_t kNotifyButtonFocus = 6;
inline constexpr std::int32_t kNotifyButtonBlur = 7;
inline constexpr std::int32_t kNotifyEditFocus = 0x100;
inline constexpr std::int32_t kNotifyEditBlur = 0x200;
inline constexpr std::int32_t kNotifyEditChange = 0x300;

// The code a control of this kind sends for a user action; -1 when its
// class sends none.
std::int32_t NotificationCode(ControlKind kind, ControlSignal signal);

struct NotificationEffect {
  bool focus = false;               // the control becomes the focus control
  bool event = false;               // its event flag and its window's are set
  bool clear_text_changed = false;
  bool read_check = false;          // checked and indeterminate follow the check state
};

// What a notification code does to a control of this kind whose check
// state (0, 1, 2) is `check`.
NotificationEffect NotificationRule(ControlKind kind, std::int32_t code, int check);

// A scroll bar with `range`, page fraction `page` and position `current`
// after the user's action: the new position, clamped to 0..range.
std::int32_t ScrollBarTarget(std::int32_t range, double page, std::int32_t current, ScrollType type,
                             std::int32_t reported);

}  // namespace arbor
