/*
 * Exercises the core's control table against a fake widget host, with no display. CreateControl
 * fills a record, places and centres its widget and links it into a ring behind window record 0.
 * Reports built as the host would send them go through HandleControlReport, which sets events and
 * check states on the records. Deleting the last control hands the window back to its world. The
 * fixture installs the fake host before the main window and any control exist, and it closes the
 * controls before removing the host.
 */
#include <gtest/gtest.h>

#include "controls/control_windows.h"
#include "controls/fake_controls.h"
#include "graphics/screen.h"
#include "interp/waits.h"
#include "startup/runtime.h"

namespace arbor {
namespace {

using K = ControlKind;

class WindowTableTest : public ::testing::Test {
 protected:
  // SetHost must come first so that the main window and every later control go to the fake host;
  // the 300 by 200 client area is what new controls are centred in.
  WindowTableTest() {
    SetHost(&host_);
    host_.CreateMainWindow("test");
    host_.SetClientSize(300, 200);
  }
  // The controls are closed while the fake host is still installed, so their widgets are destroyed
  // through it before the host pointer is cleared.
  ~WindowTableTest() override {
    CloseControls();
    SetHost(nullptr);
  }
  // Index 0 is the window record, the head of the ring; controls take later indices.
  WindowRecord& Record(std::int32_t index) { return g_controls.table[index]; }
  // Looks the widget up by the record's current handle, so it is only meaningful while that record
  // owns a live widget.
  test::FakeWidget& Widget(std::int32_t index) { return *fake().Find(Record(index).handle); }
  test::FakeControls& fake() { return host_.widgets; }
  // Builds the report the host would send for the control: its current handle, its own index as
  // the id, and the signal, value and scroll type given.
  void Report(std::int32_t index, ControlSignal signal, std::int32_t value = 0,
              ScrollType scroll = ScrollType::EndScroll) {
    HandleControlReport({Record(index).handle, index, signal, value, scroll});
  }

  Runtime runtime_;
  test::FakeWidgetHost host_;
};

TEST_F(WindowTableTest, ANewControlIsCentredAndTheWindowHoldsControls) {
  EXPECT_FALSE(fake().mode);
  const std::int32_t b = CreateControl(K::PushButton);
  EXPECT_EQ(b, 1);
  // Centred in the 300 by 200 client area: (300 − 80) / 2 = 110 and (200 − 24) / 2 = 88 for a push
  // button of 80 by 24.
  EXPECT_EQ(Record(b).x, 110);
  EXPECT_EQ(Record(b).y, 88);
  EXPECT_EQ(Widget(b).spec.x, 110);
  EXPECT_EQ(Widget(b).spec.width, 80);
  EXPECT_EQ(Widget(b).spec.id, b);
  // The host switches into control mode only when the first control appears; before that, mode was
  // off.
  EXPECT_TRUE(fake().mode);
  // While controls are shown the world is hidden, unless ShowWorldWithControls says otherwise.
  EXPECT_TRUE(g_screen.world_hidden);
  EXPECT_EQ(g_controls.current_control, b);
  EXPECT_EQ(g_controls.focus_control, b);  // the first control of its window
  EXPECT_EQ(fake().focused, Record(b).handle);

  // The ring keeps creation order behind the window.
  const std::int32_t e = CreateControl(K::Edit);
  // With b then e created, the ring runs 0 → b → e → 0, and the window's prev points at the newest
  // control.
  EXPECT_EQ(Record(0).next, b);
  EXPECT_EQ(Record(b).next, e);
  EXPECT_EQ(Record(e).next, 0);
  EXPECT_EQ(Record(0).prev, e);
  // A default edit is 128 wide, so its client area is 124.
  EXPECT_EQ(Record(e).client_width, 128 - 4);  // inside its sunken edge
  // Focus stays on the first control; the second one does not take it.
  EXPECT_EQ(g_controls.focus_control, b);

  // Deleting the last one gives the window back to its world.
  DeleteWindow(b);
  // One control is still left, so control mode stays on and the ring closes over the gap.
  EXPECT_TRUE(fake().mode);
  EXPECT_EQ(Record(0).next, e);
  DeleteWindow(e);
  EXPECT_FALSE(fake().mode);
  EXPECT_FALSE(g_screen.world_hidden);
  EXPECT_TRUE(fake().widgets.empty());
  // −1 marks no current window and no focused control once the last control is gone.
  EXPECT_EQ(g_controls.current_window, -1);
  EXPECT_EQ(g_controls.focus_control, -1);
}

TEST_F(WindowTableTest, ShowingTheWorldKeepsItVisibleWithControls) {
  ShowWorldWithControls(true);
  CreateControl(K::Label);
  // With the world kept visible, the host shows it next to the controls and the world is not
  // marked hidden.
  EXPECT_TRUE(fake().world);
  EXPECT_FALSE(g_screen.world_hidden);
  ShowWorldWithControls(false);
  EXPECT_FALSE(fake().world);
  EXPECT_TRUE(g_screen.world_hidden);
}

TEST_F(WindowTableTest, ClicksSetTheEventOfTheControlAndItsWindow) {
  const std::int32_t c = CreateControl(K::CheckBox);
  // The report's value is the check state after the click; here it is 1, checked.
  Report(c, ControlSignal::Clicked, 1);
  EXPECT_TRUE(Record(c).event);
  // A click also sets the event of the window record, so the program can poll the window as well
  // as the control.
  EXPECT_TRUE(Record(0).event);
  EXPECT_TRUE(Record(c).checked);
  Report(c, ControlSignal::Clicked, 0);
  EXPECT_FALSE(Record(c).checked);

  const std::int32_t t = CreateControl(K::ThreeState);
  // For a three-state box, value 2 means indeterminate, which is not counted as checked.
  Report(t, ControlSignal::Clicked, 2);
  EXPECT_TRUE(Record(t).indeterminate);
  EXPECT_FALSE(Record(t).checked);
}

TEST_F(WindowTableTest, RadioGroupsKeepOneCheckedButMayHaveNone) {
  const std::int32_t a = CreateControl(K::RadioGroup);
  const std::int32_t b = CreateControl(K::Radio);
  const std::int32_t c = CreateControl(K::Radio);
  CreateControl(K::PushButton);
  const std::int32_t d = CreateControl(K::RadioGroup);
  const std::int32_t e = CreateControl(K::Radio);
  // Any member finds its whole group: a RadioGroup starts it, the Radio controls after it join it,
  // and the push button ends it, so d starts a second group.
  EXPECT_EQ(RadioGroupOf(g_controls.table, c), (std::vector<std::int32_t>{a, b, c}));
  EXPECT_EQ(RadioGroupOf(g_controls.table, d), (std::vector<std::int32_t>{d, e}));

  // A checked radio in the second group shows that groups are independent.
  SetCheckState(d, 1);
  SetCheckState(a, 1);
  Report(b, ControlSignal::Clicked, 1);  // the user's click checks b
  EXPECT_TRUE(Record(b).checked);
  EXPECT_FALSE(Record(a).checked);
  // Unchecking a reaches its widget too, not only its record.
  EXPECT_EQ(Widget(a).check, 0);
  EXPECT_TRUE(Record(d).checked);  // another group
  EXPECT_TRUE(Record(b).event);

  // Unchecked by the program: none of the group is checked.
  SetCheckState(b, 0);
  for (std::int32_t i : {a, b, c}) EXPECT_FALSE(Record(i).checked);

  // A notification that leaves a radio button unchecked is no event.
  Record(c).event = false;
  Report(c, ControlSignal::Clicked, 0);
  EXPECT_FALSE(Record(c).event);
}

TEST_F(WindowTableTest, ReportsOfDeletedControlsAreDropped) {
  const std::int32_t a = CreateControl(K::PushButton);
  // The handle is kept so that a late report from the destroyed widget can be replayed.
  const std::uint32_t old_handle = Record(a).handle;
  DeleteWindow(a);
  HandleControlReport({old_handle, a, ControlSignal::Clicked, 0});  // no record: nothing
  const std::int32_t b = CreateControl(K::PushButton);
  ASSERT_EQ(b, a);  // the record is used again, with a new widget
  // The index matches again but the handle is the old one, so the report must still be dropped.
  HandleControlReport({old_handle, a, ControlSignal::Clicked, 0});
  EXPECT_FALSE(Record(b).event);
  // The handle is right but the ids 99 and −5 name no record, so both reports are dropped.
  HandleControlReport({Record(b).handle, 99, ControlSignal::Clicked, 0});
  HandleControlReport({Record(b).handle, -5, ControlSignal::Clicked, 0});
  EXPECT_FALSE(Record(b).event);
}

TEST_F(WindowTableTest, ScrollBarsMoveByTheirStepsAndClamp) {
  const std::int32_t s = CreateControl(K::ScrollBar);
  // The widget uses 0 to 10000 for the record's 0 to 1, and 1000 as its page.
  EXPECT_EQ(Widget(s).high, 10000);
  EXPECT_EQ(Widget(s).page, 1000);
  Report(s, ControlSignal::Scroll, 0, ScrollType::LineDown);
  // A line step moves by 0.01, which the widget shows as 0.01 × 10000 = 100.
  EXPECT_DOUBLE_EQ(Record(s).position, 0.01);
  EXPECT_EQ(Widget(s).position, 100);
  EXPECT_TRUE(Record(s).event);
  // Both events are cleared so that the next reports are judged alone.
  Record(s).event = Record(0).event = false;
  Report(s, ControlSignal::Scroll, 0, ScrollType::Top);
  Report(s, ControlSignal::Scroll, 0, ScrollType::LineUp);  // already at 0: unchanged, no event
  EXPECT_DOUBLE_EQ(Record(s).position, 0);
  EXPECT_EQ(Record(s).event, true);  // the move to the top was one
  Record(s).event = false;
  Report(s, ControlSignal::Scroll, 0, ScrollType::LineUp);
  EXPECT_FALSE(Record(s).event);

  const std::int32_t v = CreateControl(K::TrackbarVert);
  EXPECT_EQ(Widget(v).position, 100);
  // A thumb drag stores the reported value as it is in track_position and counts as an event.
  Report(v, ControlSignal::Scroll, 40, ScrollType::ThumbTrack);
  EXPECT_EQ(Record(v).track_position, 40);
  EXPECT_TRUE(Record(v).event);
}

TEST_F(WindowTableTest, TextsOfEditsReportTheProgramsOwnChanges) {
  const std::int32_t e = CreateControl(K::Memo);
  // The program gives CR LF line breaks; the widget gets LF only, and RecordText turns them back
  // into CR LF.
  SetRecordText(e, Text("one\r\ntwo"));
  EXPECT_EQ(Widget(e).text, "one\ntwo");
  EXPECT_EQ(RecordText(e), Text("one\r\ntwo"));
  // A program's change to an edit's text counts as an event, while a push button's caption below
  // does not.
  EXPECT_TRUE(Record(e).event);
  const std::int32_t b = CreateControl(K::PushButton);
  SetRecordText(b, Text("OK"));
  EXPECT_FALSE(Record(b).event);
}

TEST_F(WindowTableTest, AbsurdGeometryIsClamped) {
  const std::int32_t b = CreateControl(K::PushButton);
  // Values far beyond 16 bits are clamped to −32768 and 32767 when the widget is placed.
  Record(b).x = -2000000000;
  Record(b).width = 2000000000;
  PlaceRecord(b);
  EXPECT_EQ(Widget(b).spec.x, -32768);
  EXPECT_EQ(Widget(b).spec.width, 32767);
}

}  // namespace
}  // namespace arbor
