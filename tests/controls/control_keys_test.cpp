#include <gtest/gtest.h>

#include "controls/control_find.h"
#include "controls/control_focus.h"
#include "controls/control_windows.h"
#include "controls/fake_controls.h"
#include "interp/input.h"
#include "interp/waits.h"
#include "startup/runtime.h"

namespace arbor {
namespace {

using K = ControlKind;

class ControlKeysTest : public ::testing::Test {
 protected:
  ControlKeysTest() {
    SetHost(&host_);
    host_.CreateMainWindow("test");
    host_.SetClientSize(400, 300);
  }
  ~ControlKeysTest() override {
    CloseControls();
    SetHost(nullptr);
  }
  WindowRecord& Record(std::int32_t index) { return g_controls.table[index]; }
  test::FakeControls& fake() { return host_.widgets; }
  // A key press as the pump gives it to the controls: held back by the
  // host when `serial` is not 0.
  void Press(std::uint32_t vk, std::uint32_t serial = 0) {
    HostEvent e;
    e.type = HostEvent::Type::KeyDown;
    e.virtual_key = vk;
    e.key_serial = serial;
    HandleControlEvent(e);
  }
  void Hold(std::uint32_t vk, bool down) { g_input.KeyDown[vk] = down; }
  std::int32_t Focus() const { return g_controls.focus_control; }

  Runtime runtime_;
  test::FakeWidgetHost host_;
};

TEST_F(ControlKeysTest, TabWalksTheRingBothWaysAndRadioGroupsTakeItAtTheirChoice) {
  const std::int32_t edit = CreateControl(K::Edit);
  CreateControl(K::Label);  // no tab stop
  const std::int32_t a = CreateControl(K::RadioGroup);
  const std::int32_t b = CreateControl(K::Radio);
  const std::int32_t c = CreateControl(K::Radio);
  const std::int32_t ok = CreateControl(K::PushButton);
  SetCheckState(b, 1);
  ASSERT_EQ(Focus(), edit);
  Press(9);
  EXPECT_EQ(Focus(), b);  // the group's checked button
  Press(9);
  EXPECT_EQ(Focus(), ok);
  Press(9);
  EXPECT_EQ(Focus(), edit);  // round the ring
  Hold(16, true);
  Press(9);
  EXPECT_EQ(Focus(), ok);
  Press(9);
  EXPECT_EQ(Focus(), b);
  SetFocusControl(c);
  Press(9);  // backwards from a plain radio button: before its group
  EXPECT_EQ(Focus(), edit);
  Hold(16, false);
  // A disabled button is passed by; a disabled edit still takes the focus.
  Record(ok).disabled = true;
  Record(edit).disabled = true;
  SetFocusControl(b);
  Press(9);
  EXPECT_EQ(Focus(), edit);
  // With nothing checked a group takes the focus at its first button.
  SetCheckState(b, 0);
  Press(9);
  EXPECT_EQ(Focus(), a);
}

TEST_F(ControlKeysTest, ArrowsMoveThroughRunsAndGroupsWrappingAndSkippingDisabled) {
  const std::int32_t a = CreateControl(K::RadioGroup);
  const std::int32_t b = CreateControl(K::Radio);
  const std::int32_t c = CreateControl(K::Radio);
  const std::int32_t one = CreateControl(K::PushButton);
  const std::int32_t two = CreateControl(K::DefaultButton);
  const std::int32_t three = CreateControl(K::ToggleButton);
  EXPECT_EQ(RunOf(g_controls.table, b), (std::vector<std::int32_t>{a, b, c}));
  EXPECT_EQ(RunOf(g_controls.table, two), (std::vector<std::int32_t>{one, two, three}));

  SetFocusControl(a);
  Press(40);  // down: the next one, checked
  EXPECT_EQ(Focus(), b);
  EXPECT_TRUE(Record(b).checked);
  Record(c).disabled = true;
  Press(39);  // right: c is disabled, round to a
  EXPECT_EQ(Focus(), a);
  EXPECT_TRUE(Record(a).checked);
  EXPECT_FALSE(Record(b).checked);
  Press(38);  // up from the first wraps to the last enabled
  EXPECT_EQ(Focus(), b);

  SetFocusControl(one);
  Press(37);  // left from the first button: the last of the run
  EXPECT_EQ(Focus(), three);
  EXPECT_FALSE(Record(three).checked);  // buttons only take the focus
  Record(one).disabled = Record(two).disabled = true;
  Press(39);  // nothing else can be reached: nothing moves
  EXPECT_EQ(Focus(), three);
}

TEST_F(ControlKeysTest, EnterPressesTheFocusedOrTheDefaultButtonAndEscapeSetsTheWindowsEvent) {
  const std::int32_t edit = CreateControl(K::Edit);
  const std::int32_t memo = CreateControl(K::Memo);
  const std::int32_t plain = CreateControl(K::PushButton);
  const std::int32_t def = CreateControl(K::DefaultButton);
  SetFocusControl(edit);
  Press(13, 7);
  EXPECT_TRUE(Record(def).event);  // the default button, pressed
  EXPECT_EQ(Focus(), def);
  EXPECT_TRUE(fake().replayed.empty());
  SetFocusControl(plain);
  Press(13, 8);
  EXPECT_TRUE(Record(plain).event);
  SetFocusControl(memo);
  Press(13, 9);  // a new line in the memo: the key goes to it
  EXPECT_EQ(fake().replayed, (std::vector<std::uint32_t>{9}));
  Record(def).disabled = true;
  SetFocusControl(edit);
  Record(def).event = false;
  Press(13, 10);  // no enabled default button: the edit gets the key
  EXPECT_FALSE(Record(def).event);
  EXPECT_EQ(fake().replayed.back(), 10u);

  Record(0).event = false;
  Press(27, 11);
  EXPECT_TRUE(Record(0).event);
  Press(38, 12);  // up in a one-line edit is swallowed
  EXPECT_EQ(fake().replayed.back(), 10u);
}

TEST_F(ControlKeysTest, ADialogDisablesItsParentUntilItGoes) {
  CreateControl(K::PushButton);
  const std::int32_t dialog = CreateDialogWindow();
  EXPECT_EQ(Record(dialog).x, 16);
  EXPECT_EQ(Record(dialog).width, 400 - 32);
  EXPECT_EQ(Record(dialog).height, 300 - 32);
  EXPECT_TRUE(Record(0).disabled);
  EXPECT_FALSE(fake().main_enabled);
  EXPECT_EQ(g_controls.current_window, dialog);
  const std::int32_t inner = CreateControl(K::Edit);
  EXPECT_EQ(Record(inner).parent, dialog);
  EXPECT_EQ(fake().Find(Record(inner).handle)->spec.parent, Record(dialog).handle);
  EXPECT_EQ(Focus(), inner);
  // The user's close button is an event of the dialog; it stays.
  HandleControlReport({Record(dialog).handle, dialog, ControlSignal::CloseRequested});
  EXPECT_TRUE(Record(dialog).event);
  DeleteWindow(dialog);
  EXPECT_FALSE(g_controls.table.Valid(inner));
  EXPECT_FALSE(Record(0).disabled);
  EXPECT_TRUE(fake().main_enabled);
  EXPECT_EQ(g_controls.current_window, 0);
  EXPECT_TRUE(fake().mode);  // the main window keeps its button
}

TEST_F(ControlKeysTest, PositionsCountLineBreaksAsTwo) {
  const Text text("ab\r\ncd\r\n\r\nef");
  struct Case {
    std::int32_t windows, widget;
  } cases[] = {{0, 0}, {2, 2}, {4, 3}, {6, 5}, {8, 6}, {10, 7}, {12, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(ToWidgetPosition(text, c.windows), c.widget) << c.windows;
    EXPECT_EQ(FromWidgetPosition(text, c.widget), c.windows) << c.widget;
  }
  EXPECT_EQ(FromWidgetPosition(text, 100), text.Length());
  EXPECT_EQ(FindInText(Text("a Cat cat"), Text("cat"), 0, true, false), 6);
  EXPECT_EQ(FindInText(Text("a Cat cat"), Text("cat"), 0, false, false), 2);
  EXPECT_EQ(FindInText(Text("concat cat"), Text("cat"), 0, false, true), 7);
  EXPECT_EQ(FindInText(Text("cat"), Text("cat"), 1, false, false), -1);
}

TEST_F(ControlKeysTest, FindAndFindAgainSelectTheMatchInARichEdit) {
  const std::int32_t rich = CreateControl(K::RichEdit);
  SetRecordText(rich, Text("one two\r\none two"));
  Hold(17, true);
  Press(70);
  Hold(17, false);
  EXPECT_TRUE(fake().find_shown);
  EXPECT_TRUE(FindDialogOpen());
  const std::uint32_t h = Record(rich).handle;
  ControlReport next{h, rich, ControlSignal::FindNext, kFindMatchCase};
  next.text = "two";
  HandleControlReport(next);
  EXPECT_FALSE(FindDialogOpen());
  EXPECT_EQ(fake().Find(h)->sel_start, 4);
  EXPECT_EQ(fake().Find(h)->sel_end, 7);
  Press(114);  // again: the second one, after the line break
  EXPECT_EQ(fake().Find(h)->sel_start, 12);
  EXPECT_EQ(g_controls.find_text, Text("two"));
  EXPECT_TRUE(g_controls.find_match_case);
}

}  // namespace
}  // namespace arbor
