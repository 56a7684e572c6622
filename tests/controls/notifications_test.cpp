/*
 * Tests three pure functions with no host or runtime. NotificationCode maps a control kind and a
 * signal to the code that kind reports, or -1. NotificationRule reads a code back, given the kind
 * and a check state, as effects: focus, event, clear_text_changed and read_check. ScrollBarTarget
 * computes where a scroll bar moves to.
 */
#include "controls/notifications.h"

#include <gtest/gtest.h>

namespace arbor {
namespace {

using K = ControlKind;
using S = ControlSignal;

// The same signal gives different codes per kind: FocusIn is 6 for Radio, 0x100 for RichMemo, 4
// for ListBox and 3 for ComboBox. Pairs a kind does not report, such as GroupBox with Clicked,
// give -1.
TEST(ControlNotifications, EachClassSendsItsOwnCodes) {
  struct Case {
    K kind;
    S signal;
    std::int32_t code;
  } cases[] = {
      {K::PushButton, S::Clicked, 0},        {K::CheckBox, S::DoubleClicked, 5},
      {K::Radio, S::FocusIn, 6},             {K::ToggleButton, S::FocusOut, 7},
      {K::Edit, S::TextChanged, 0x300},      {K::RichMemo, S::FocusIn, 0x100},
      {K::Memo, S::FocusOut, 0x200},         {K::ListBox, S::SelectionChanged, 1},
      {K::ListBox, S::DoubleClicked, 2},     {K::ListBox, S::FocusIn, 4},
      {K::ListBox, S::FocusOut, 5},          {K::ComboBox, S::FocusIn, 3},
      {K::ListCombo, S::FocusOut, 4},        {K::EditCombo, S::TextChanged, 5},
      {K::ListCombo, S::TextChanged, -1},    {K::EditCombo, S::DoubleClicked, -1},
      {K::ComboBox, S::DoubleClicked, 2},    {K::Label, S::Clicked, 0},
      {K::PictureControl, S::DoubleClicked, 1}, {K::GroupBox, S::Clicked, -1},
      {K::Progress, S::Clicked, -1},         {K::Tabs, S::SelectionChanged, -1},
      {K::Edit, S::Clicked, -1},
  };
  // Enums are cast to int so a failure prints them as numbers.
  for (const Case& c : cases)
    EXPECT_EQ(NotificationCode(c.kind, c.signal), c.code)
        << "kind " << static_cast<int>(c.kind) << " signal " << static_cast<int>(c.signal);
}

TEST(ControlNotifications, CodesSetFocusEventsAndCheckStates) {
  // Focus codes only move the focus, whatever class sent them.
  for (std::int32_t code : {0x100, 3, 4, 6}) {
    const NotificationEffect e = NotificationRule(K::ListBox, code, 0);
    EXPECT_TRUE(e.focus) << code;
    EXPECT_FALSE(e.event) << code;
  }
  // A list box losing the focus sends 5, which counts as an event.
  EXPECT_TRUE(NotificationRule(K::ListBox, 5, 0).event);
  // 0x200 from an edit and 7 from a push button are the focus-out codes from the table above, and
  // neither counts as an event.
  EXPECT_FALSE(NotificationRule(K::Edit, 0x200, 0).event);
  EXPECT_FALSE(NotificationRule(K::PushButton, 7, 0).event);

  // A text change is an event and also clears the text-changed state; it reads no check state.
  const NotificationEffect change = NotificationRule(K::Edit, 0x300, 0);
  EXPECT_TRUE(change.event);
  EXPECT_TRUE(change.clear_text_changed);
  EXPECT_FALSE(change.read_check);

  // Radio buttons count only when left checked; check boxes always.
  EXPECT_FALSE(NotificationRule(K::Radio, 0, 0).event);
  // The third argument is the check state: a Radio left at 0 is no event, while a RadioGroup at 1
  // and a ThreeState at 2 are.
  EXPECT_TRUE(NotificationRule(K::RadioGroup, 0, 1).event);
  EXPECT_TRUE(NotificationRule(K::ThreeState, 0, 2).event);
  // After a click an IconButton has its check state read, but a PushButton does not.
  EXPECT_TRUE(NotificationRule(K::IconButton, 0, 0).read_check);
  EXPECT_FALSE(NotificationRule(K::PushButton, 0, 0).read_check);
}

// The arguments are range, page as a fraction of the range, current position, scroll type and the
// reported thumb position. With range 10000 and page 0.1, a line moves 100 and a page moves 1000.
// Results are clamped to 0..range: 9950 plus a line gives 10000, 30 minus a page gives 0, and a
// thumb at 20000 gives 10000. EndScroll keeps the current position, and a zero range stays at 0.
TEST(ControlNotifications, ScrollBarStepsAndClamps) {
  using T = ScrollType;
  struct Case {
    std::int32_t range;
    double page;
    std::int32_t current;
    T type;
    std::int32_t reported, expected;
  } cases[] = {
      {10000, 0.1, 5000, T::LineDown, 0, 5100},   {10000, 0.1, 5000, T::LineUp, 0, 4900},
      {10000, 0.1, 5000, T::PageDown, 0, 6000},   {10000, 0.1, 5000, T::PageUp, 0, 4000},
      {10000, 0.1, 9950, T::LineDown, 0, 10000},  {10000, 0.1, 30, T::PageUp, 0, 0},
      {10000, 0.1, 10, T::ThumbTrack, 777, 777},  {10000, 0.1, 10, T::ThumbPosition, 20000, 10000},
      {10000, 0.1, 10, T::Bottom, 0, 10000},      {10000, 0.1, 10, T::Top, 0, 0},
      {10000, 0.1, 10, T::EndScroll, 0, 10},      {100, 0.0001, 50, T::LineDown, 0, 51},  // at least 1
      {0, 0.1, 0, T::LineDown, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScrollBarTarget(c.range, c.page, c.current, c.type, c.reported), c.expected)
        << "type " << static_cast<int>(c.type) << " from " << c.current;
}

}  // namespace
}  // namespace arbor
