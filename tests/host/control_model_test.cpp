// The headless controls: the state the core gives them, and what a scripted
// user's actions change and report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/headless/control_model.h"
#include "host/headless/headless_host.h"

namespace arbor {
namespace {

using Kind = ControlKind;
using Signal = ControlSignal;
using Act = ControlAction::Kind;

// Builds a 20 by 10 control of the given kind and id under parent, where 0 means the main window.
// It returns Create's handle, which is 0 when the request is refused, as the handle test below
// relies on.
std::uint32_t Make(Controls& controls, Kind kind, std::int32_t id, std::uint32_t parent = 0) {
  ControlSpec spec;
  spec.kind = kind;
  spec.id = id;
  spec.parent = parent;
  spec.width = 20;
  spec.height = 10;
  return controls.Create(spec);
}

// Makes a 200 by 100 dialog at 5,6 captioned "Options"; the dialog test reads these values back.
std::uint32_t Window(Controls& controls, std::int32_t id, std::uint32_t parent = 0) {
  WindowSpec spec;
  spec.id = id;
  spec.parent = parent;
  spec.x = 5;
  spec.y = 6;
  spec.width = 200;
  spec.height = 100;
  spec.caption_utf8 = "Options";
  return controls.CreateWindow(spec);
}

// The scroll type only matters for Scroll actions, and the table test compares it only for those.
ControlAction Action(Act kind, std::int32_t id, std::int32_t value = 0, ScrollType scroll = ScrollType::EndScroll) {
  ControlAction a;
  a.kind = kind;
  a.id = id;
  a.value = value;
  a.scroll = scroll;
  return a;
}

// What the action leaves: a button's check, a list's selection, a bar's
// position.
std::int32_t State(const ControlModel::Widget& w) {
  // Check boxes, radios, three-state boxes, toggle and push buttons all fall to the default and
  // report their check.
  switch (w.spec.kind) {
    case Kind::ListBox: return w.selected;
    case Kind::Trackbar:
    case Kind::ScrollBar: return w.position;
    default: return w.check;
  }
}

// Each case starts a fresh model with one control of id 7, items a, b, c, and range 0..10 with
// page 3. For example, a three-state box at 1 clicks to 2, while a toggle button at 1 stays 1.
// Selecting index 3 of three items reports and keeps -1. A trackbar at 5 pages to 2 or 8, clamps
// page-up from 1 to 0, and clamps thumb 99 to 10. A scroll bar reports 99 but keeps 5.
TEST(ControlModel, ActionsChangeTheWidgetAndReportAsAToolkitWould) {
  struct Case {
    const char* what;
    Kind kind;
    std::int32_t before;  // check state or position
    ControlAction action;
    std::vector<std::pair<Signal, std::int32_t>> reports;
    std::int32_t after;
  };
  using S = ScrollType;
  const Case cases[] = {
      {"check box on", Kind::CheckBox, 0, Action(Act::Click, 7), {{Signal::Clicked, 1}}, 1},
      {"check box off", Kind::CheckBox, 1, Action(Act::Click, 7), {{Signal::Clicked, 0}}, 0},
      {"three states", Kind::ThreeState, 1, Action(Act::Click, 7), {{Signal::Clicked, 2}}, 2},
      {"radio", Kind::Radio, 0, Action(Act::Click, 7), {{Signal::Clicked, 1}}, 1},
      {"toggle keeps", Kind::ToggleButton, 1, Action(Act::Click, 7), {{Signal::Clicked, 1}}, 1},
      {"check line", Kind::CheckBox, 0, Action(Act::Check, 7, 2), {{Signal::Clicked, 2}}, 2},
      {"double", Kind::ListBox, -1, Action(Act::Double, 7), {{Signal::DoubleClicked, 0}}, -1},
      {"select", Kind::ListBox, -1, Action(Act::Select, 7, 2), {{Signal::SelectionChanged, 2}}, 2},
      {"select past the items", Kind::ListBox, -1, Action(Act::Select, 7, 3), {{Signal::SelectionChanged, -1}}, -1},
      {"select none", Kind::ListBox, -1, Action(Act::Select, 7, -1), {{Signal::SelectionChanged, -1}}, -1},
      // A trackbar 0..10, page 3, moves itself within its range.
      {"track line up", Kind::Trackbar, 5, Action(Act::Scroll, 7, 0, S::LineUp), {{Signal::Scroll, 4}}, 4},
      {"track line down", Kind::Trackbar, 5, Action(Act::Scroll, 7, 0, S::LineDown), {{Signal::Scroll, 6}}, 6},
      {"track page up", Kind::Trackbar, 5, Action(Act::Scroll, 7, 0, S::PageUp), {{Signal::Scroll, 2}}, 2},
      {"track page down", Kind::Trackbar, 5, Action(Act::Scroll, 7, 0, S::PageDown), {{Signal::Scroll, 8}}, 8},
      {"track page past low", Kind::Trackbar, 1, Action(Act::Scroll, 7, 0, S::PageUp), {{Signal::Scroll, 0}}, 0},
      {"track top", Kind::Trackbar, 5, Action(Act::Scroll, 7, 0, S::Top), {{Signal::Scroll, 0}}, 0},
      {"track bottom", Kind::Trackbar, 5, Action(Act::Scroll, 7, 0, S::Bottom), {{Signal::Scroll, 10}}, 10},
      {"track thumb", Kind::Trackbar, 5, Action(Act::Scroll, 7, 7, S::ThumbTrack), {{Signal::Scroll, 7}}, 7},
      {"track thumb past high", Kind::Trackbar, 5, Action(Act::Scroll, 7, 99, S::ThumbPosition),
       {{Signal::Scroll, 10}}, 10},
      {"track end", Kind::Trackbar, 5, Action(Act::Scroll, 7, 0, S::EndScroll), {{Signal::Scroll, 5}}, 5},
      // A scroll bar reports and leaves its thumb to the core.
      {"bar line", Kind::ScrollBar, 5, Action(Act::Scroll, 7, 0, S::LineUp), {{Signal::Scroll, 5}}, 5},
      {"bar thumb", Kind::ScrollBar, 5, Action(Act::Scroll, 7, 99, S::ThumbTrack), {{Signal::Scroll, 99}}, 5},
      // What the kind cannot take does nothing.
      {"select a button", Kind::PushButton, 0, Action(Act::Select, 7, 1), {}, 0},
      {"check a list", Kind::ListBox, -1, Action(Act::Check, 7, 1), {}, -1},
      {"scroll a button", Kind::CheckBox, 0, Action(Act::Scroll, 7, 0, S::LineDown), {}, 0},
  };
  // The same before value goes to the position, check and selection setters, so it lands in
  // whichever field the kind uses.
  for (const Case& c : cases) {
    ControlModel model;
    const std::uint32_t h = Make(model, c.kind, 7);
    for (const char* item : {"a", "b", "c"}) model.AddItem(h, item);
    model.SetRange(h, 0, 10, 3);
    model.SetPosition(h, c.before);
    model.SetCheck(h, c.before);
    model.SelectItem(h, c.before);
    // Act returns its reports at once as a vector; nothing is queued.
    const std::vector<ControlReport> reports = model.Act(c.action);
    ASSERT_EQ(reports.size(), c.reports.size()) << c.what;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].handle, h) << c.what;
      EXPECT_EQ(reports[i].id, 7) << c.what;
      EXPECT_EQ(reports[i].signal, c.reports[i].first) << c.what;
      EXPECT_EQ(reports[i].value, c.reports[i].second) << c.what;
      if (c.action.kind == Act::Scroll) {
        EXPECT_EQ(reports[i].scroll, c.action.scroll) << c.what;
      }
    }
    // The after value is read from the field State picks for the kind, not from the report.
    EXPECT_EQ(State(*model.Find(h)), c.after) << c.what;
  }
}

// Without a page size a trackbar pages by a fifth of its range.
TEST(ControlModel, TrackbarWithoutAPagePagesByAFifth) {
  // With page 0 and the full int32 range, a fifth of the range added to 2147483000 passes the
  // int32 maximum. The report must stop at the top instead of wrapping. For the range 0..100, a
  // fifth is 20, so page-up from 50 gives 30.
  ControlModel model;
  const std::uint32_t h = Make(model, Kind::TrackbarVert, 1);
  // Written as -2147483647 - 1 because 2147483648 does not fit an int, so negating that literal
  // would not give an int value.
  model.SetRange(h, -2147483647 - 1, 2147483647, 0);
  model.SetPosition(h, 2147483000);
  const std::vector<ControlReport> r = model.Act(Action(Act::Scroll, 1, 0, ScrollType::PageDown));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].value, 2147483647);  // no overflow past the end
  model.SetRange(h, 0, 100, 0);
  model.SetPosition(h, 50);
  EXPECT_EQ(model.Act(Action(Act::Scroll, 1, 0, ScrollType::PageUp))[0].value, 30);
}

// A memo takes a text of about 100000 bytes with multi-byte UTF-8 and a # and keeps it byte for
// byte. The memo gives one TextChanged report for its own handle.
TEST(ControlModel, TextActionsKeepTheTextWhole) {
  ControlModel model;
  const std::uint32_t edit = Make(model, Kind::Memo, 3);
  const std::uint32_t button = Make(model, Kind::PushButton, 4);
  model.SetText(button, "OK");
  std::string text(100000, 'x');
  text += "\nŽluťoučký kůň # 🐎";
  ControlAction a = Action(Act::Text, 3);
  a.text = text;
  const std::vector<ControlReport> r = model.Act(a);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].signal, Signal::TextChanged);
  EXPECT_EQ(r[0].handle, edit);
  EXPECT_EQ(model.Text(edit), text);
  // The same Text action aimed at the push button gives no report and leaves its "OK".
  a.id = 4;  // a button cannot be typed into
  EXPECT_TRUE(model.Act(a).empty());
  EXPECT_EQ(model.Text(button), "OK");
}

// The first focus has nothing to lose, so it reports only FocusIn. Moving the focus reports
// FocusOut for the old control before FocusIn for the new one. Focusing the holder again or a
// label reports nothing and leaves b focused. After b is destroyed, focusing a reports only
// FocusIn, so destroying the focused control clears the focus.
TEST(ControlModel, FocusMovesWithAFocusOutBeforeTheFocusIn) {
  ControlModel model;
  const std::uint32_t a = Make(model, Kind::Edit, 1);
  const std::uint32_t b = Make(model, Kind::ListBox, 2);
  Make(model, Kind::Label, 3);
  auto focus = [&](std::int32_t id) {
    std::vector<std::pair<Signal, std::uint32_t>> out;
    for (const ControlReport& r : model.Act(Action(Act::Focus, id))) out.emplace_back(r.signal, r.handle);
    return out;
  };
  using Reports = std::vector<std::pair<Signal, std::uint32_t>>;
  EXPECT_EQ(focus(1), (Reports{{Signal::FocusIn, a}}));
  EXPECT_EQ(focus(2), (Reports{{Signal::FocusOut, a}, {Signal::FocusIn, b}}));
  EXPECT_EQ(focus(2), Reports{});  // it has it already
  EXPECT_EQ(focus(3), Reports{});  // a label takes no focus
  EXPECT_EQ(model.Focused(), b);
  model.Destroy(b);
  EXPECT_EQ(focus(1), (Reports{{Signal::FocusIn, a}}));  // nothing left to lose it
}

// An action reaches the newest live control with its id, and only one the
// user can reach.
TEST(ControlModel, ActionsOnNoReachableControlDoNothing) {
  // Two check boxes share id 4. The first two clicks both reach the newer one, so its check
  // toggles twice, and the click after Destroy reaches the older one.
  ControlModel model;
  const std::uint32_t old_button = Make(model, Kind::CheckBox, 4);
  const std::uint32_t new_button = Make(model, Kind::CheckBox, 4);
  const std::uint32_t dialog = Window(model, 5);
  Make(model, Kind::CheckBox, 6, dialog);
  const ControlAction click = Action(Act::Click, 4);
  ASSERT_EQ(model.Act(click).size(), 1u);
  EXPECT_EQ(model.Act(click)[0].handle, new_button);
  model.Destroy(new_button);
  EXPECT_EQ(model.Act(click)[0].handle, old_button);
  // Disabling or hiding the older box makes the id unreachable, so these clicks give no report and
  // leave its check alone.
  model.SetEnabled(old_button, false);
  EXPECT_TRUE(model.Act(click).empty());
  model.SetEnabled(old_button, true);
  model.SetVisible(old_button, false);
  EXPECT_TRUE(model.Act(click).empty());
  EXPECT_EQ(model.Find(old_button)->check, 1);  // from the one click that reached it
  EXPECT_TRUE(model.Act(Action(Act::Click, 99)).empty());
  // Id 6 is in a visible dialog, so it is reachable until the dialog is hidden.
  EXPECT_EQ(model.Act(Action(Act::Click, 6)).size(), 1u);
  model.SetVisible(dialog, false);
  EXPECT_TRUE(model.Act(Action(Act::Click, 6)).empty());
  model.Destroy(dialog);  // takes its controls
  EXPECT_EQ(model.FindById(6), nullptr);
}

// A new control gets a handle above the destroyed one rather than reusing it. Create refuses a
// kind cast from 29, the main window and dialog kinds, an edit as parent, and the unknown parent
// 999, returning 0 for each.
TEST(ControlModel, HandlesAreNeverReusedAndBadRequestsMakeNothing) {
  ControlModel model;
  const std::uint32_t first = Make(model, Kind::Edit, 1);
  model.Destroy(first);
  const std::uint32_t second = Make(model, Kind::Edit, 1);
  EXPECT_GT(second, first);
  EXPECT_EQ(Make(model, static_cast<Kind>(29), 2), 0u);
  EXPECT_EQ(Make(model, Kind::MainWindow, 2), 0u);
  EXPECT_EQ(Make(model, Kind::Dialog, 2), 0u);  // windows come from CreateWindow
  EXPECT_EQ(Make(model, Kind::Edit, 2, second), 0u);  // an edit holds no controls
  EXPECT_EQ(Make(model, Kind::Edit, 2, 999), 0u);
  // Calls on unknown handles are ignored.
  model.SetText(999, "x");
  model.AddItem(999, "x");
  EXPECT_EQ(model.Text(999), "");
  EXPECT_EQ(model.ItemCount(999), 0);
  EXPECT_EQ(model.SelectedItem(999), -1);
}

// CreateFont gives distinct handles and FindFont returns the stored request. After DeleteFont the
// handle finds nothing. FontsCreated counts every font ever made (2), while LiveFonts counts those
// not deleted (1).
TEST(ControlModel, FontsAreCountedAndForgotten) {
  ControlModel model;
  FontRequest big;
  big.height_px = 30;
  const std::uint32_t a = model.CreateFont(big);
  const std::uint32_t b = model.CreateFont(FontRequest{});
  EXPECT_NE(a, b);
  EXPECT_EQ(model.FindFont(a)->height_px, 30);
  model.DeleteFont(a);
  EXPECT_EQ(model.FindFont(a), nullptr);
  EXPECT_EQ(model.FontsCreated(), 2u);
  EXPECT_EQ(model.LiveFonts(), 1u);
}

// With no source set, the family list is empty. Once set, the source is asked a single time, its
// names come back sorted, and a second FontFamilies call uses the kept list.
TEST(ControlModel, FontFamiliesComeFromTheirSourceOnceSorted) {
  ControlModel model;
  EXPECT_TRUE(model.FontFamilies().empty());
  int asked = 0;
  model.SetFontFamilySource([&] {
    ++asked;
    return std::vector<std::string>{"Serif", "Monospace", "Sans"};
  });
  EXPECT_EQ(model.FontFamilies(), (std::vector<std::string>{"Monospace", "Sans", "Serif"}));
  model.FontFamilies();
  EXPECT_EQ(asked, 1);
}

// CreateWindow makes a Dialog-kind widget that keeps its spec, with the caption serving as its
// text. Maximised and minimised are kept independently, so both can be true at once.
TEST(ControlModel, DialogWindowsHoldControlsAndKeepWhatTheyAreTold) {
  ControlModel model;
  const std::uint32_t dialog = Window(model, 5);
  ASSERT_NE(dialog, 0u);
  // w is a reference into the model, so the later setters show through it without another Find.
  const ControlModel::Widget& w = *model.Find(dialog);
  EXPECT_EQ(w.spec.kind, Kind::Dialog);
  EXPECT_EQ(w.spec.x, 5);
  EXPECT_EQ(w.spec.height, 100);
  EXPECT_EQ(model.Text(dialog), "Options");
  model.SetText(dialog, "Settings");
  EXPECT_EQ(model.Text(dialog), "Settings");
  model.SetWindowFrame(dialog, WindowFrame{true, false, true, false});
  model.SetWindowTopmost(dialog, true);
  model.SetWindowMaximised(dialog, true);
  model.SetWindowMinimised(dialog, true);
  EXPECT_TRUE(w.frame.resizable && w.frame.maximise_box && !w.frame.close_box);
  EXPECT_TRUE(w.topmost);
  EXPECT_TRUE(model.WindowMaximised(dialog));
  EXPECT_TRUE(model.WindowMinimised(dialog));
  model.SetWindowMinimised(dialog, false);
  EXPECT_FALSE(model.WindowMinimised(dialog));
  // A 2 by 3 icon needs 6 pixels. The following call with 5 pixels is refused and clears the icon,
  // leaving width 0.
  model.SetWindowIcon(dialog, ControlImage{2, 3, std::vector<std::uint32_t>(6)});
  EXPECT_EQ(w.icon_width, 2);
  model.SetWindowIcon(dialog, ControlImage{2, 3, std::vector<std::uint32_t>(5)});  // short of its size
  EXPECT_EQ(w.icon_width, 0);
  // Window 0 is the main window.
  model.SetWindowMaximised(0, true);
  EXPECT_TRUE(model.WindowMaximised(0));
  model.SetWindowEnabled(0, false);
  EXPECT_FALSE(model.MainWindowEnabled());

  // Dialogs and nested windows can hold controls; a button cannot hold a window, and parent 999 is
  // unknown.
  const std::uint32_t button = Make(model, Kind::PushButton, 6, dialog);
  const std::uint32_t inner = Window(model, 7, dialog);
  const std::uint32_t inner_edit = Make(model, Kind::Edit, 8, inner);
  EXPECT_NE(button, 0u);
  EXPECT_NE(inner_edit, 0u);
  EXPECT_EQ(Window(model, 9, button), 0u);  // a button holds no windows
  EXPECT_EQ(Window(model, 9, 999), 0u);
  // The window setters ignore handles that are not windows.
  model.SetWindowMaximised(button, true);  // not a window
  EXPECT_FALSE(model.WindowMaximised(button));
  // Destroying the dialog takes its nested window and that window's edit with it.
  model.Destroy(dialog);
  for (std::uint32_t gone : {dialog, button, inner, inner_edit}) EXPECT_EQ(model.Find(gone), nullptr) << gone;
}

// A dialog's controls are in another window: the main window's picture
// shows only its own.
TEST(ControlModel, ThePictureShowsOnlyTheMainWindowsControls) {
  // The 4 by 4 button belongs to the dialog, so painting the main window's 10 by 10 picture leaves
  // every pixel at its starting 7.
  ControlModel model;
  const std::uint32_t dialog = Window(model, 1);
  ControlSpec spec;
  spec.kind = Kind::PushButton;
  spec.parent = dialog;
  spec.width = 4;
  spec.height = 4;
  model.Create(spec);
  std::vector<std::uint32_t> pixels(100, 7u);
  model.Paint(pixels, 10, 10);
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == 7u; }));
}

// While a window is disabled (a modal dialog over it), the user reaches
// nothing in it; a dialog's close button only asks.
TEST(ControlModel, DisabledWindowsTakeNoActions) {
  // With the main window disabled, its check box with id 1 takes no click or focus, while the
  // dialog's box with id 3 still clicks to check 1. Close on the dialog only reports
  // CloseRequested and leaves it alive. Disabling the dialog blocks both clicks and close, and the
  // check stays 1. A frame with every flag false has no close button, so Close does nothing.
  // Re-enabling the main window makes id 1 clickable again.
  ControlModel model;
  Make(model, Kind::CheckBox, 1);
  const std::uint32_t dialog = Window(model, 2);
  const std::uint32_t in_dialog = Make(model, Kind::CheckBox, 3, dialog);
  model.SetWindowEnabled(0, false);
  EXPECT_TRUE(model.Act(Action(Act::Click, 1)).empty());
  EXPECT_TRUE(model.Act(Action(Act::Focus, 1)).empty());
  ASSERT_EQ(model.Act(Action(Act::Click, 3)).size(), 1u);
  std::vector<ControlReport> r = model.Act(Action(Act::Close, 2));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].signal, Signal::CloseRequested);
  EXPECT_EQ(r[0].handle, dialog);
  EXPECT_NE(model.Find(dialog), nullptr);  // it stays
  EXPECT_TRUE(model.Act(Action(Act::Close, 3)).empty());  // a check box has no close button
  model.SetWindowEnabled(dialog, false);
  EXPECT_TRUE(model.Act(Action(Act::Click, 3)).empty());
  EXPECT_TRUE(model.Act(Action(Act::Close, 2)).empty());
  EXPECT_EQ(model.Find(in_dialog)->check, 1);
  model.SetWindowEnabled(dialog, true);
  model.SetWindowFrame(dialog, WindowFrame{false, false, false, false});
  EXPECT_TRUE(model.Act(Action(Act::Close, 2)).empty());  // no close button to click
  model.SetWindowEnabled(0, true);
  EXPECT_EQ(model.Act(Action(Act::Click, 1)).size(), 1u);
}

// Selections count characters, not bytes. In "ků\n🐎ab" the 6 characters take 1+2+1+4+1+1 = 10
// bytes. Reversed ends are swapped, negatives clamp to 0 and ends past the text clamp to 6, so
// {99,-1} becomes 0..6.
TEST(ControlModel, SelectionsCountCharactersAndStayInTheText) {
  struct Case {
    std::int32_t start, end;
    std::int32_t want_start, want_end;
  };
  const Case cases[] = {
      {1, 3, 1, 3}, {3, 1, 1, 3}, {-5, 2, 0, 2}, {2, 99, 2, 6}, {99, -1, 0, 6}, {6, 6, 6, 6},
  };
  ControlModel model;
  const std::uint32_t edit = Make(model, Kind::Memo, 1);
  model.SetText(edit, "ků\n🐎ab");  // 6 characters, 10 bytes
  for (const Case& c : cases) {
    model.SetSelection(edit, c.start, c.end);
    std::int32_t start = -1, end = -1;
    model.Selection(edit, start, end);
    EXPECT_EQ(start, c.want_start) << c.start << "," << c.end;
    EXPECT_EQ(end, c.want_end) << c.start << "," << c.end;
  }
  // SetText puts the selection back at 0.
  model.SetText(edit, "new");
  EXPECT_EQ(model.Find(edit)->selection_end, 0);
  // A typed text leaves the caret after its last character: "čaj" is 3 characters although č takes
  // 2 bytes.
  ControlAction typed = Action(Act::Text, 1);
  typed.text = "čaj";
  model.Act(typed);
  EXPECT_EQ(model.Find(edit)->selection_start, 3);
  EXPECT_EQ(model.Find(edit)->selection_end, 3);
  // Only the known handle is counted; 999 is ignored, and Selection on it reports 0,0.
  model.ScrollToSelection(edit);
  model.ScrollToSelection(999);
  EXPECT_EQ(model.ScrollsToSelection(), 1u);
  std::int32_t start = -1, end = -1;
  model.Selection(999, start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
}

// "žlutý" is 5 characters. The bold run 0..2 is kept as given and run 3..50 is cut to end at 5.
// Run 7..9, which lies outside, and the backwards run 3..1 are dropped, leaving two runs. A plain
// SetText then clears them.
TEST(ControlModel, RichTextKeepsItsRunsWithinTheText) {
  ControlModel model;
  const std::uint32_t rich = Make(model, Kind::RichEdit, 1);
  TextRun bold{0, 2};
  bold.bold = true;
  TextRun past{3, 50};
  TextRun outside{7, 9};
  TextRun backwards{3, 1};
  model.SetSelection(rich, 0, 0);
  model.SetRichText(rich, "žlutý", {bold, past, outside, backwards});
  EXPECT_EQ(model.Text(rich), "žlutý");
  const std::vector<TextRun>& runs = model.Find(rich)->runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].bold);
  EXPECT_EQ(runs[1].start, 3);
  EXPECT_EQ(runs[1].end, 5);
  model.SetText(rich, "plain");
  EXPECT_TRUE(model.Find(rich)->runs.empty());
}

// The selection follows item b. An insert at or before index 1 moves it to 2, while a later insert
// leaves it at 1. Index 99 appends and -4 inserts at the front. Removing index 0 moves it to 0,
// and removing b itself leaves -1. Removing index 3 or -1 changes nothing.
TEST(ControlModel, InsertedAndRemovedItemsKeepTheSelectionOnItsItem) {
  struct Case {
    const char* what;
    bool insert;
    std::int32_t index;
    std::vector<std::string> items;
    std::int32_t selected;
  };
  // Each starts from a, b, c with b selected.
  const Case cases[] = {
      {"insert before", true, 0, {"x", "a", "b", "c"}, 2},
      {"insert at the selection", true, 1, {"a", "x", "b", "c"}, 2},
      {"insert after", true, 2, {"a", "b", "x", "c"}, 1},
      {"insert past the end", true, 99, {"a", "b", "c", "x"}, 1},
      {"insert before the start", true, -4, {"x", "a", "b", "c"}, 2},
      {"remove before", false, 0, {"b", "c"}, 0},
      {"remove the selected", false, 1, {"a", "c"}, -1},
      {"remove after", false, 2, {"a", "b"}, 1},
      {"remove past the end", false, 3, {"a", "b", "c"}, 1},
      {"remove before the start", false, -1, {"a", "b", "c"}, 1},
  };
  for (const Case& c : cases) {
    ControlModel model;
    const std::uint32_t list = Make(model, Kind::ListBox, 1);
    for (const char* item : {"a", "b", "c"}) model.AddItem(list, item);
    model.SelectItem(list, 1);
    if (c.insert) model.InsertItem(list, c.index, "x");
    else model.RemoveItem(list, c.index);
    EXPECT_EQ(model.Find(list)->items, c.items) << c.what;
    EXPECT_EQ(model.SelectedItem(list), c.selected) << c.what;
  }
  ControlModel model;
  const std::uint32_t list = Make(model, Kind::ListBox, 1);
  model.AddItem(list, "a");
  EXPECT_EQ(model.ItemText(list, 0), "a");
  // ItemText gives an empty string for an index outside the items or an unknown handle.
  EXPECT_EQ(model.ItemText(list, 1), "");
  EXPECT_EQ(model.ItemText(list, -1), "");
  EXPECT_EQ(model.ItemText(999, 0), "");
}

// A replayed Enter (13) into a focused Memo, RichEdit or RichMemo replaces the selected "cd" with
// a newline. That gives "ab\nef" with the caret at 3, after "ab\n", plus one TextChanged sent to
// the listener. A single-line Edit, a Tab (9) or an unfocused memo leave the text as it was.
TEST(ControlModel, ReplayedEnterBreaksTheLineOfAMultiLineEdit) {
  struct Case {
    Kind kind;
    std::uint32_t key;
    bool focused;
    std::string after;  // "ab|cd|ef" selected from 2 to 4
  };
  const Case cases[] = {
      {Kind::Memo, 13, true, "ab\nef"},    {Kind::RichEdit, 13, true, "ab\nef"},
      {Kind::RichMemo, 13, true, "ab\nef"}, {Kind::Edit, 13, true, "abcdef"},
      {Kind::Memo, 9, true, "abcdef"},     {Kind::Memo, 13, false, "abcdef"},
  };
  for (const Case& c : cases) {
    ControlModel model;
    std::vector<ControlReport> reports;
    model.SetReportListener([&](const ControlReport& r) { reports.push_back(r); });
    const std::uint32_t edit = Make(model, c.kind, 4);
    model.SetText(edit, "abcdef");
    model.SetSelection(edit, 2, 4);
    if (c.focused) model.Focus(edit);
    const std::uint32_t serial = model.HoldBackKey(c.key);
    model.ReplayKey(serial);
    // Each serial is given back only once, and serial+1 was never held, so neither of these calls
    // adds a second replay.
    model.ReplayKey(serial);  // given back once only
    model.ReplayKey(serial + 1);
    EXPECT_EQ(model.Text(edit), c.after) << static_cast<int>(c.kind);
    // The replayed key is recorded even when the text does not change.
    EXPECT_EQ(model.ReplayedKeys(), std::vector<std::uint32_t>{c.key}) << static_cast<int>(c.kind);
    const bool changed = c.after != "abcdef";
    ASSERT_EQ(reports.size(), changed ? 1u : 0u) << static_cast<int>(c.kind);
    if (!changed) continue;
    EXPECT_EQ(reports[0].signal, Signal::TextChanged);
    EXPECT_EQ(reports[0].handle, edit);
    std::int32_t start = 0, end = 0;
    model.Selection(edit, start, end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 3);
  }
}

// The Find action and cancel are ignored until ShowFind opens the dialog. A second ShowFind while
// it is open returns false and keeps id 42 with handle 77. A Find whose value matches the options
// the dialog opened with reports only FindNext. Changed options add FindOptions first. Every
// action ends with FindClosed, and only FindNext carries the text. After it, OpenFind is null and
// repeats do nothing.
TEST(ControlModel, TheFindDialogReportsWhatTheUserDidAndGoes) {
  struct Case {
    const char* what;
    ControlAction action;
    std::vector<std::pair<Signal, std::int32_t>> reports;
  };
  ControlAction same = Action(Act::Find, 0, kFindMatchCase);
  same.text = "kůň";
  ControlAction changed = same;
  changed.value = kFindWholeWord;
  const Case cases[] = {
      {"same options", same, {{Signal::FindNext, kFindMatchCase}, {Signal::FindClosed, 0}}},
      {"new options", changed,
       {{Signal::FindOptions, kFindWholeWord}, {Signal::FindNext, kFindWholeWord}, {Signal::FindClosed, 0}}},
      {"cancel", Action(Act::FindCancel, 0), {{Signal::FindClosed, 0}}},
  };
  for (const Case& c : cases) {
    ControlModel model;
    EXPECT_TRUE(model.Act(c.action).empty()) << c.what;  // no dialog yet
    ASSERT_TRUE(model.ShowFind(FindRequest{"old", true, false}, 42, 77)) << c.what;
    EXPECT_FALSE(model.ShowFind(FindRequest{}, 43, 78)) << c.what;
    EXPECT_EQ(model.OpenFind()->id, 42) << c.what;
    const std::vector<ControlReport> reports = model.Act(c.action);
    ASSERT_EQ(reports.size(), c.reports.size()) << c.what;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].signal, c.reports[i].first) << c.what;
      EXPECT_EQ(reports[i].value, c.reports[i].second) << c.what;
      EXPECT_EQ(reports[i].id, 42) << c.what;
      EXPECT_EQ(reports[i].handle, 77u) << c.what;
      EXPECT_EQ(reports[i].text, reports[i].signal == Signal::FindNext ? "kůň" : "") << c.what;
    }
    EXPECT_EQ(model.OpenFind(), nullptr) << c.what;
    EXPECT_TRUE(model.Act(c.action).empty()) << c.what;
  }
  ControlModel model;
  model.ShowFind(FindRequest{}, 1, 2);
  // CloseFind closes without any action, so a cancel then finds no dialog and ShowFind may open
  // one again.
  model.CloseFind();
  EXPECT_TRUE(model.Act(Action(Act::FindCancel, 0)).empty());
  EXPECT_TRUE(model.ShowFind(FindRequest{}, 1, 2));
}

// The host applies control lines at their tick, in the script's order with
// the other events.
TEST(HeadlessControls, ScriptedActionsArriveAtTheirTickInOrder) {
  // The lines are out of tick order, the quoted # stays in the text, and the trailing # starts a
  // comment. The control line for id 8 names no control and yields no event.
  std::vector<ScriptedEvent> script;
  std::string error;
  ASSERT_TRUE(ParseInputScript("2 control 5 text \"x # y\"  # typed\n1 control 4 click\n1 key 65\n"
                               "1 control 8 click\n",
                               script, error))
      << error;
  // The controls are made after the host but before any event is pulled, so the scripted lines
  // find them when their tick comes round.
  HeadlessHost host(3, script);
  const std::uint32_t box = Make(host.Controls(), Kind::CheckBox, 4);
  const std::uint32_t edit = Make(host.Controls(), Kind::Edit, 5);
  std::vector<std::string> seen;
  HostEvent e;
  while (host.NextEvent(e, true) && e.type != HostEvent::Type::Close) {
    if (e.type == HostEvent::Type::Tick) seen.push_back("tick");
    if (e.type == HostEvent::Type::KeyDown) seen.push_back("key");
    if (e.type == HostEvent::Type::Control)
      seen.push_back("control " + std::to_string(e.control.handle) + " " +
                     std::to_string(static_cast<int>(e.control.signal)) + " " + std::to_string(e.control.value));
  }
  // Signals are shown as their numeric values, with Clicked at 0 and TextChanged at 2. The tick 1
  // events keep script order, the click before the key, and come ahead of the first Tick. In this
  // run three Tick events come before Close.
  const std::string clicked = "control " + std::to_string(box) + " 0 1";
  const std::string typed = "control " + std::to_string(edit) + " 2 0";
  EXPECT_EQ(seen, (std::vector<std::string>{clicked, "key", "tick", typed, "tick", "tick"}));
  EXPECT_EQ(host.Controls().Text(edit), "x # y");
}

// SetControlMode fills the client pixels with the face colour 0x123456, and resizing the client
// keeps the fill. In ScreenPixels, rows are 50 pixels wide. The button's edge at (10,5) and
// (17,10) is 0x404040, while its inside at (11,6) and the pixel just past it at (18,11) show the
// face. The inside of the coloured button takes the colour given as SetColours' last argument.
// Once the button is hidden, its edge shows the face.
TEST(HeadlessControls, TheFaceAndTheControlsShowInTheScreenshot) {
  HeadlessHost host;
  host.SetClientSize(40, 30);
  ControlSpec spec;
  spec.kind = Kind::PushButton;
  spec.x = 10;
  spec.y = 5;
  spec.width = 8;
  spec.height = 6;
  const std::uint32_t button = host.Controls().Create(spec);
  spec.x = 35;  // partly outside
  const std::uint32_t coloured = host.Controls().Create(spec);
  host.Controls().SetColours(coloured, 0, 0x00FF00);
  host.Controls().SetControlMode(true, false, 0x123456);
  EXPECT_EQ(host.ClientPixels()[0], 0x123456u);
  host.SetClientSize(50, 30);  // a larger window shows the face too
  const std::vector<std::uint32_t>& client = host.ClientPixels();
  EXPECT_TRUE(std::all_of(client.begin(), client.end(), [](std::uint32_t p) { return p == 0x123456u; }));
  std::vector<std::uint32_t> shown = host.ScreenPixels();
  auto at = [&](int x, int y) { return shown[static_cast<std::size_t>(y) * 50 + static_cast<std::size_t>(x)]; };
  EXPECT_EQ(at(10, 5), 0x404040u);
  EXPECT_EQ(at(17, 10), 0x404040u);
  EXPECT_EQ(at(11, 6), 0x123456u);
  EXPECT_EQ(at(18, 11), 0x123456u);  // outside
  EXPECT_EQ(at(36, 6), 0x00FF00u);
  host.Controls().SetVisible(button, false);
  shown = host.ScreenPixels();
  EXPECT_EQ(at(10, 5), 0x123456u);
}

// Keys are held back only while there are controls, and only the keys that
// move the focus; one given back to a focused memo edits it, and its report
// joins the queue.
TEST(HeadlessControls, FocusKeysAreHeldBackWhileThereAreControls) {
  std::string keys;
  // The list gives 11 key-down lines, plus an extended 38 and a key-up of 13, so 13 keys in tick
  // 1.
  for (int vk : {9, 13, 27, 37, 38, 39, 40, 70, 114, 65, 16}) keys += "1 key " + std::to_string(vk) + "\n";
  keys += "1 key ext 38\n1 key 13 up\n";
  std::vector<ScriptedEvent> script;
  std::string error;
  ASSERT_TRUE(ParseInputScript(keys + "2 key 13\n3 key 13\n", script, error)) << error;
  // Collects key serials from events up to the next Tick, so each call reads one tick's events.
  auto serials = [](HeadlessHost& host) {
    std::vector<std::uint32_t> out;
    HostEvent e;
    while (host.NextEvent(e, true) && e.type != HostEvent::Type::Tick) out.push_back(e.key_serial);
    return out;
  };
  {
    HeadlessHost host(0, script);
    const std::vector<std::uint32_t> none = serials(host);
    // With no controls, no key is held back and every serial is 0.
    ASSERT_EQ(none.size(), 13u);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](std::uint32_t s) { return s == 0; }));
  }
  HeadlessHost host(0, script);
  const std::uint32_t memo = Make(host.Controls(), Kind::Memo, 1);
  const std::vector<std::uint32_t> held = serials(host);
  ASSERT_EQ(held.size(), 13u);
  for (std::size_t i = 0; i < held.size(); ++i) {
    // The first nine keys and the extended 38 are held with distinct serials. Keys 65 and 16, and
    // the key-up of 13, are not held.
    const bool holds = i < 9 || i == 11;
    EXPECT_EQ(held[i] != 0, holds) << i;
    for (std::size_t j = 0; j < i && holds; ++j) {
      EXPECT_NE(held[i], held[j]) << i;
    }
  }
  host.Controls().Focus(memo);
  // The held Enter from tick 2 is given back to the focused empty memo, which becomes "\n". Its
  // TextChanged report then comes out as the very next host event.
  host.Controls().ReplayKey(serials(host).at(0));
  HostEvent e;
  ASSERT_TRUE(host.NextEvent(e, false));
  EXPECT_EQ(e.type, HostEvent::Type::Control);
  EXPECT_EQ(e.control.signal, Signal::TextChanged);
  EXPECT_EQ(host.Controls().Text(memo), "\n");
  host.Controls().Destroy(memo);
  // With the memo gone there are no controls, so tick 3's Enter is not held and the one replay
  // stays the only one recorded.
  EXPECT_EQ(serials(host), std::vector<std::uint32_t>{0});
  EXPECT_EQ(host.ControlState().ReplayedKeys(), std::vector<std::uint32_t>{13});
}

}  // namespace
}  // namespace arbor
