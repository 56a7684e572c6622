/*
 * Maps a control's kind and a user action to the notification code its class sends, turns such a
 * code into its effects on the control, and computes a scroll bar's new position, with no state
 * kept between calls. NotificationCode first sorts the kind into a class and then asks that
 * class's table, where -1 means the class sends nothing for the signal. NotificationRule takes
 * such a code with the control's check state, and ScrollBarTarget works alone from a scroll
 * action.
 */
#include "controls/notifications.h"

#include <algorithm>
#include <cmath>


namespace arbor {
namespace {

enum class ControlClass { Button, Edit, ListBox, ComboBox, Static, Other };

// Sorts by the enum's numeric values, so the ranges 2 to 9, 14 to 16 and 17 to 19 hold only while
// ControlKind keeps that order; the four edit kinds are named one by one.
ControlClass ClassOf(ControlKind kind) {
  const int k = static_cast<int>(kind);
  if (k >= 2 && k <= 9) return ControlClass::Button;  // group boxes (12) send nothing
  if (kind == ControlKind::Edit || kind == ControlKind::Memo || kind == ControlKind::RichEdit ||
      kind == ControlKind::RichMemo)
    return ControlClass::Edit;
  if (kind == ControlKind::ListBox) return ControlClass::ListBox;
  if (k >= 14 && k <= 16) return ControlClass::ComboBox;
  if (k >= 17 && k <= 19) return ControlClass::Static;
  return ControlClass::Other;
}

std::int32_t ButtonCode(ControlSignal s) {
  switch (s) {
    case ControlSignal::Clicked: return kNotifyClicked;
    case ControlSignal::DoubleClicked: return kNotifyButtonDouble;
    case ControlSignal::FocusIn: return kNotifyButtonFocus;
    case ControlSignal::FocusOut: return kNotifyButtonBlur;
    default: return -1;
  }
}

std::int32_t EditCode(ControlSignal s) {
  switch (s) {
    case ControlSignal::TextChanged: return kNotifyEditChange;
    case ControlSignal::FocusIn: return kNotifyEditFocus;
    case ControlSignal::FocusOut: return kNotifyEditBlur;
    default: return -1;
  }
}

std::int32_t ListBoxCode(ControlSignal s) {
  switch (s) {
    case ControlSignal::SelectionChanged: return kNotifySelChange;
    case ControlSignal::DoubleClicked: return kNotifyListDouble;
    case ControlSignal::FocusIn: return kNotifyListFocus;
    case ControlSignal::FocusOut: return 5;
    default: return -1;
  }
}

std::int32_t ComboCode(ControlKind kind, ControlSignal s) {
  switch (s) {
    case ControlSignal::SelectionChanged: return kNotifySelChange;
    // Only ControlKind::ComboBox answers a double click; any other kind in this class returns -1.
    case ControlSignal::DoubleClicked: return kind == ControlKind::ComboBox ? kNotifyListDouble : -1;
    case ControlSignal::FocusIn: return kNotifyComboFocus;
    case ControlSignal::FocusOut: return 4;
    // A ListCombo sends nothing for a text change, and the other kinds of this class send 5.
    case ControlSignal::TextChanged: return kind == ControlKind::ListCombo ? -1 : 5;
    default: return -1;
  }
}

std::int32_t StaticCode(ControlSignal s) {
  switch (s) {
    case ControlSignal::Clicked: return kNotifyClicked;
    case ControlSignal::DoubleClicked: return 1;
    default: return -1;
  }
}

}  // namespace

std::int32_t NotificationCode(ControlKind kind, ControlSignal signal) {
  switch (ClassOf(kind)) {
    case ControlClass::Button: return ButtonCode(signal);
    case ControlClass::Edit: return EditCode(signal);
    case ControlClass::ListBox: return ListBoxCode(signal);
    case ControlClass::ComboBox: return ComboCode(kind, signal);
    case ControlClass::Static: return StaticCode(signal);
    case ControlClass::Other: return -1;
  }
  return -1;
}

NotificationEffect NotificationRule(ControlKind kind, std::int32_t code, int check) {
  NotificationEffect effect;
  // Codes 0x100, 3, 4 and 6 only move the focus and set nothing else.
  if (code == kNotifyEditFocus || code == 3 || code == 4 || code == 6) {
    effect.focus = true;
    return effect;
  }
  // Only codes 0, 1, 5 and 0x300 go on; any other, such as 2, 7 or 0x200, returns an effect with
  // every flag false.
  if (code != 0 && code != 1 && code != 5 && code != kNotifyEditChange) return effect;
  effect.clear_text_changed = code == kNotifyEditChange;
  const int k = static_cast<int>(kind);
  effect.read_check = k >= 4 && k <= 9;
  // A radio button's notification counts only when it leaves the button checked.
  const bool radio = kind == ControlKind::Radio || kind == ControlKind::RadioGroup;
  // With check 0 or 2 a radio raises no event, while any other kind raises one whatever its check
  // state.
  effect.event = !radio || check == 1;
  return effect;
}

// Works in 64 bits so that current plus or minus a step cannot overflow before the clamp. A page
// of 0.25 gives a line of 250 and a page step of 2500, so from 100 LineUp gives -150 and the
// result is 0.
std::int32_t ScrollBarTarget(std::int32_t range, double page, std::int32_t current, ScrollType type,
                             std::int32_t reported) {
  if (!(page >= 0)) page = 0;  // NaN too
  page = std::min(page, 1.0);
  // A line moves at least 1 even when the page is 0, while a page step of 0 leaves PageUp and
  // PageDown in place.
  const std::int64_t line = std::max<std::int64_t>(1, std::llround(page * 1000.0));
  const std::int64_t page_step = std::llround(page * 10000.0);
  std::int64_t target = current;
  switch (type) {
    case ScrollType::LineUp: target -= line; break;
    case ScrollType::LineDown: target += line; break;
    case ScrollType::PageUp: target -= page_step; break;
    case ScrollType::PageDown: target += page_step; break;
    case ScrollType::ThumbPosition:
    case ScrollType::ThumbTrack: target = reported; break;
    case ScrollType::Top: target = 0; break;
    case ScrollType::Bottom: target = range; break;
    case ScrollType::EndScroll: break;
  }
  // A negative range clamps to 0..0, so the result is then 0; EndScroll still pulls an
  // out-of-range current back into 0..range.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(target, 0, std::max(range, 0)));
}

}  // namespace arbor
