// The desktop host's window controls as real widgets: exact rectangles,
// reports of what the user did (and none of what the program set), and no
// toolkit warnings whatever sizes and texts come in. Needs an X display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/desktop/desktop_host.h"
#include "host/desktop/gtk_controls.h"

namespace arbor {
namespace {

using K = ControlKind;

// Counts toolkit warnings and criticals caught by CountWarning; SetUp resets it and TearDown
// expects it to still be zero.
int g_warnings = 0;

// Each caught message also fails the running test at once, naming its domain and text.
void CountWarning(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  ++g_warnings;
  ADD_FAILURE() << (domain ? domain : "") << ": " << message;
}

// Drives a real DesktopHost on the X display and reaches its controls as GtkControls, so tests can
// look inside the widgets.
class ControlsTest : public ::testing::Test {
 protected:
  // With no display the test is skipped; the X11 backend is set before the main window so that GTK
  // opens it there.
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY)";
    setenv("GDK_BACKEND", "x11", 1);
    ASSERT_TRUE(host_.CreateMainWindow("Controls test"));
    host_.SetClientSize(640, 480);
    // A reference dynamic_cast throws std::bad_cast if the host's controls are not GtkControls.
    controls_ = &dynamic_cast<GtkControls&>(host_.Controls());
    // Handlers cover warnings and criticals of each listed library domain; their ids are kept so
    // TearDown can remove them.
    for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject", "Pango", "GdkPixbuf"})
      handlers_.push_back({domain, g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                                                     CountWarning, nullptr)});
    g_warnings = 0;
    // Drains whatever the new window produced, so each test starts with an empty queue.
    Reports();
  }

  // Handlers are removed before the check, so later messages are not counted.
  void TearDown() override {
    for (auto& [domain, id] : handlers_) g_log_remove_handler(domain, id);
    EXPECT_EQ(g_warnings, 0);
  }

  // Lets the toolkit lay out and draw, then returns the reports that came.
  std::vector<ControlReport> Reports() {
    // Polls without blocking for 150 ms (150000 µs), pausing 5 ms between rounds, and keeps only
    // control reports.
    std::vector<ControlReport> out;
    const gint64 until = g_get_monotonic_time() + 150000;
    HostEvent e;
    while (g_get_monotonic_time() < until) {
      while (host_.NextEvent(e, false))
        if (e.type == HostEvent::Type::Control) out.push_back(e.control);
      g_usleep(5000);
    }
    return out;
  }

  // The id is the kind's number times ten, so a report's id tells which kind sent it.
  std::uint32_t Make(K kind, int x, int y, int width, int height) {
    ControlSpec spec;
    spec.kind = kind;
    spec.id = static_cast<int>(kind) * 10;
    spec.x = x, spec.y = y, spec.width = width, spec.height = height;
    return controls_->Create(spec);
  }

  // The host's widget is a GtkBin; the real button, entry or view is its child.
  GtkWidget* Content(std::uint32_t handle) { return gtk_bin_get_child(GTK_BIN(controls_->Widget(handle))); }

  // Every control made here has id 3; window 0 is the main window.
  std::uint32_t MakeIn(std::uint32_t window, K kind, int x, int y, int width, int height) {
    ControlSpec spec;
    spec.kind = kind;
    spec.id = 3;
    spec.parent = window;
    spec.x = x, spec.y = y, spec.width = width, spec.height = height;
    return controls_->Create(spec);
  }

  // The dialog gets id 9, which its close report must carry back.
  std::uint32_t MakeDialog(int x, int y, int width, int height) {
    WindowSpec spec;
    spec.id = 9;
    spec.x = x, spec.y = y, spec.width = width, spec.height = height;
    spec.caption_utf8 = "Dialog";
    return controls_->CreateWindow(spec);
  }

  // A key press as the X server would deliver it to `window`.
  void PressKey(GtkWindow* window, guint keyval, GdkModifierType state = GdkModifierType(0)) {
    // Finds a hardware keycode for the keyval and fails the test if the keymap has none.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval,
                                                  &keys, &count));
    GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
    // The event holds its own reference to the window, since gdk_event_free releases it.
    e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    e->key.send_event = TRUE;
    e->key.keyval = keyval;
    e->key.state = state;
    // The first keymap entry for the keyval is used.
    e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    // The keyboard of the default seat is set as the device, as on a real key event.
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    // gdk_event_put queues a copy, so the event can be freed right after.
    gdk_event_put(e);
    gdk_event_free(e);
  }

  // The key-down events that came, the control reports dropped.
  std::vector<HostEvent> KeyDowns() {
    // Polls for about 150 ms (30 rounds of 5 ms) and keeps only key-down events.
    std::vector<HostEvent> out;
    HostEvent e;
    for (int i = 0; i < 30; ++i, g_usleep(5000))
      while (host_.NextEvent(e, false))
        if (e.type == HostEvent::Type::KeyDown) out.push_back(e);
    return out;
  }

  DesktopHost host_;
  GtkControls* controls_ = nullptr;
  std::vector<std::pair<const char*, guint>> handlers_;
};

// The default rectangle of one kind, which the core gives a control it creates.
struct Size {
  K kind;
  int width, height;
};

const Size kDefaultSizes[] = {
    {K::PushButton, 80, 24},    {K::DefaultButton, 80, 24}, {K::IconButton, 40, 40},   {K::CheckBox, 128, 16},
    {K::ToggleButton, 80, 24},  {K::ThreeState, 128, 16},   {K::Radio, 128, 16},       {K::RadioGroup, 128, 16},
    {K::Edit, 128, 21},         {K::Memo, 160, 73},         {K::GroupBox, 192, 96},    {K::ListBox, 128, 192},
    {K::ComboBox, 128, 192},    {K::ListCombo, 128, 192},   {K::EditCombo, 128, 192},  {K::Label, 128, 16},
    {K::IconControl, 32, 32},   {K::PictureControl, 32, 32}, {K::RichEdit, 160, 73},   {K::RichMemo, 160, 73},
    {K::Progress, 202, 16},     {K::Trackbar, 128, 34},     {K::TrackbarVert, 42, 128}, {K::ListView, 256, 128},
    {K::ScrollBar, 256, 18},    {K::ScrollBarVert, 18, 256}, {K::Tabs, 256, 192},
};

// The control covers its rectangle, and the widget inside fits it: the
// compact style leaves no kind a minimum above its default size.
TEST_F(ControlsTest, EveryKindGetsExactlyItsDefaultRectangle) {
  // Every kind gets a text and an item, even kinds that have neither, at (5, 7).
  std::vector<std::uint32_t> handles;
  for (const Size& s : kDefaultSizes) {
    handles.push_back(Make(s.kind, 5, 7, s.width, s.height));
    ASSERT_NE(handles.back(), 0u);
    controls_->SetText(handles.back(), "Text");
    controls_->AddItem(handles.back(), "An item of a list");
  }
  // Gives GTK time to allocate sizes before they are read.
  Reports();
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const Size& s = kDefaultSizes[i];
    GtkAllocation outer, inner;
    gtk_widget_get_allocation(controls_->Widget(handles[i]), &outer);
    gtk_widget_get_allocation(Content(handles[i]), &inner);
    SCOPED_TRACE(static_cast<int>(s.kind));
    EXPECT_EQ(outer.x, 5);
    EXPECT_EQ(outer.y, 7);
    EXPECT_EQ(outer.width, s.width);
    EXPECT_EQ(outer.height, s.height);
    // Each inner widget must fill the full width, with nothing shrunk or overflowing.
    EXPECT_EQ(inner.width, s.width);
    // A closed drop-down list is its edit line; the height is the open list's.
    if (s.kind == K::ListCombo || s.kind == K::EditCombo) EXPECT_LE(inner.height, s.height);
    else EXPECT_EQ(inner.height, s.height);
  }
}

TEST_F(ControlsTest, PlacedControlGetsItsRectangle) {
  // Created at 10 by 10, then moved, so the rectangle read must come from Place.
  const std::uint32_t button = Make(K::PushButton, 0, 0, 10, 10);
  controls_->Place(button, 110, 88, 80, 24);
  Reports();
  GtkAllocation a;
  gtk_widget_get_allocation(controls_->Widget(button), &a);
  EXPECT_EQ(a.x, 110);
  EXPECT_EQ(a.y, 88);
  EXPECT_EQ(a.width, 80);
  EXPECT_EQ(a.height, 24);
}

// The check state set before the click and the value the click's report must carry.
struct Click {
  K kind;
  int before;
  int after;
};

TEST_F(ControlsTest, ClickReportsTheStateAfterIt) {
  // A check box toggles, three-state goes 0 → 1 → 2 → 0, a radio becomes checked, and buttons
  // without a check state report the value that was set.
  const Click kClicks[] = {
      {K::PushButton, 0, 0}, {K::CheckBox, 0, 1}, {K::CheckBox, 1, 0},   {K::ThreeState, 0, 1},
      {K::ThreeState, 1, 2}, {K::ThreeState, 2, 0}, {K::IconButton, 1, 1}, {K::ToggleButton, 2, 2},
      {K::ToggleButton, 0, 0}, {K::Radio, 0, 1},  {K::RadioGroup, 1, 1},
  };
  for (const Click& c : kClicks) {
    // Traced as kind × 10 + before, so two cases of the same kind can be told apart.
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.before);
    const std::uint32_t h = Make(c.kind, 10, 10, 128, 24);
    controls_->SetCheck(h, c.before);
    // Clicks the inner button as the user would, which unlike SetCheck must produce a report.
    gtk_button_clicked(GTK_BUTTON(Content(h)));
    const auto reports = Reports();
    // Exactly one report means SetCheck made none and the click made one.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].handle, h);
    EXPECT_EQ(reports[0].id, static_cast<int>(c.kind) * 10);
    EXPECT_EQ(reports[0].signal, ControlSignal::Clicked);
    EXPECT_EQ(reports[0].value, c.after);
    // Each control is destroyed so the next one stands alone at the same place.
    controls_->Destroy(h);
  }
}

TEST_F(ControlsTest, UserEditsAndMovesAreReported) {
  const std::uint32_t edit = Make(K::Edit, 0, 0, 128, 21);
  // Setting the entry's text directly bypasses the host, so it counts as a user edit.
  gtk_entry_set_text(GTK_ENTRY(Content(edit)), "typed");
  const std::uint32_t bar = Make(K::ScrollBar, 0, 40, 256, 18);
  controls_->SetRange(bar, 0, 100, 10);
  gboolean handled = FALSE;
  // A page step to 30 is reported as PageDown with the new value, and the bar then stands at 30.
  g_signal_emit_by_name(Content(bar), "change-value", GTK_SCROLL_PAGE_FORWARD, 30.0, &handled);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].signal, ControlSignal::TextChanged);
  EXPECT_EQ(controls_->Text(edit), "typed");
  // Reports come in the order the changes were made: the text first, then the scroll.
  EXPECT_EQ(reports[1].signal, ControlSignal::Scroll);
  EXPECT_EQ(reports[1].scroll, ScrollType::PageDown);
  EXPECT_EQ(reports[1].value, 30);
  EXPECT_EQ(controls_->Position(bar), 30);
}

// The core reports the program's own changes itself.
TEST_F(ControlsTest, ProgramChangesReportNothing) {
  // Every setter is applied to every kind, including kinds it does not fit; none of them may
  // report.
  for (const Size& s : kDefaultSizes) {
    const std::uint32_t h = Make(s.kind, 0, 0, s.width, s.height);
    controls_->SetText(h, "line one\nline two");
    controls_->SetCheck(h, 1);
    controls_->AddItem(h, "a");
    controls_->AddItem(h, "b");
    controls_->SelectItem(h, 1);
    controls_->SelectItem(h, -1);
    controls_->SetRange(h, 0, 50, 5);
    controls_->SetPosition(h, 25);
    controls_->ClearItems(h);
  }
  EXPECT_TRUE(Reports().empty());
  const std::uint32_t memo = Make(K::Memo, 0, 0, 160, 73);
  controls_->SetText(memo, "line one\nline two");
  // A memo keeps its line break as it was set.
  EXPECT_EQ(controls_->Text(memo), "line one\nline two");
  const std::uint32_t list = Make(K::ListBox, 0, 0, 128, 192);
  controls_->AddItem(list, "a");
  controls_->AddItem(list, "b");
  controls_->SelectItem(list, 1);
  EXPECT_EQ(controls_->ItemCount(list), 2);
  EXPECT_EQ(controls_->SelectedItem(list), 1);
}

// Sizes and texts as a program may give them: no warning, nothing broken.
TEST_F(ControlsTest, AbsurdSizesAndBadTextsAreSafe) {
  // The text is not valid UTF-8 and holds a zero byte; the second text is 40000 characters long.
  const std::string bad = std::string("caf\xC3") + "\xFF\xFE" + std::string(1, '\0') + "end";
  const std::string huge(40000, 'W');
  // Empty, 1 by 1 and both ends of the 16-bit range, all of which must be placed without a
  // warning.
  const int kSizes[][4] = {{0, 0, 0, 0}, {3, 3, 1, 1}, {-32768, -32768, 32767, 32767}, {32767, 32767, 32767, 32767}};
  for (const Size& s : kDefaultSizes)
    for (const auto& r : kSizes) {
      const std::uint32_t h = Make(s.kind, r[0], r[1], r[2], r[3]);
      controls_->SetText(h, bad);
      controls_->AddItem(h, bad);
      controls_->AddItem(h, huge);
      // The range is reversed and its page is wider than the span; the position below is far
      // outside it.
      controls_->SetRange(h, 10, -10, 1000);
      controls_->SetPosition(h, 1 << 30);
      controls_->SetImage(h, ControlImage{1, 1, {0xFF00FF00u}});
      // Ticks checked as the loop runs: Text must always give back valid UTF-8, whatever went in.
      controls_->SetImage(h, ControlImage{4, 4, {1, 2}});  // too few pixels: nothing shown
      const std::string text = controls_->Text(h);
      EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
    }
  Reports();
}

// What the program writes into a control, it reads back: captions of
// every button kind, labels, frames and edits.
TEST_F(ControlsTest, TextsComeBackAsSet) {
  // Kinds whose text is a caption or content; each must read back non-ASCII letters and a line
  // break unchanged.
  const K kinds[] = {K::PushButton, K::DefaultButton, K::CheckBox, K::ToggleButton, K::ThreeState, K::Radio,
                     K::RadioGroup, K::Edit, K::Memo, K::GroupBox, K::EditCombo, K::Label, K::RichEdit};
  for (K kind : kinds) {
    const std::uint32_t h = Make(kind, 0, 0, 128, 40);
    controls_->SetText(h, "Grüße\nzwei");
    EXPECT_EQ(controls_->Text(h), "Grüße\nzwei") << static_cast<int>(kind);
  }
}

TEST_F(ControlsTest, UnknownHandlesAreIgnored) {
  const std::uint32_t h = Make(K::Edit, 0, 0, 128, 21);
  // After Destroy, h is as unknown as 0 and 9999: calls do nothing, Text gives "" and SelectedItem
  // gives −1.
  controls_->Destroy(h);
  for (std::uint32_t unknown : {0u, h, 9999u}) {
    controls_->Place(unknown, 1, 1, 1, 1);
    controls_->SetText(unknown, "x");
    EXPECT_EQ(controls_->Text(unknown), "");
    controls_->SetFont(unknown, 1);
    controls_->SetColours(unknown, 0, 0);
    controls_->Focus(unknown);
    EXPECT_EQ(controls_->SelectedItem(unknown), -1);
    controls_->Destroy(unknown);
  }
  EXPECT_NE(Make(K::Edit, 0, 0, 128, 21), h);  // handles are not reused
}

TEST_F(ControlsTest, ReportOfADestroyedControlStillComesOut) {
  const std::uint32_t h = Make(K::CheckBox, 0, 0, 128, 16);
  // The click queues its report before the control is destroyed, and it must still come out with
  // the old handle.
  gtk_button_clicked(GTK_BUTTON(Content(h)));
  controls_->Destroy(h);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].handle, h);
}

// Controls keep a deleted font: it goes when the last of them does.
TEST_F(ControlsTest, FontsAndColoursOutliveTheirDeletion) {
  // The font is shared by a button and a combo and deleted while both still use it; TearDown's
  // warning count is what checks this.
  FontRequest request;
  request.face_utf8 = "Courier New";
  request.height_px = 20;
  request.bold = request.underline = true;
  const std::uint32_t font = controls_->CreateFont(request);
  ASSERT_NE(font, 0u);
  const std::uint32_t button = Make(K::PushButton, 0, 0, 80, 24);
  const std::uint32_t combo = Make(K::EditCombo, 100, 0, 128, 192);
  controls_->SetFont(button, font);
  controls_->SetFont(combo, font);
  controls_->SetColours(button, 0xFF0000, 0x00FF00);
  controls_->DeleteFont(font);
  controls_->SetText(button, "Still");
  Reports();
  controls_->Destroy(button);
  controls_->Destroy(combo);
  Reports();
}

// The program sees the key, and the edit with the focus types it.
TEST_F(ControlsTest, KeysReachTheFocusedEditAndTheProgram) {
  const std::uint32_t edit = Make(K::Edit, 0, 0, 128, 21);
  // The edit's toplevel is the main window, which must be presented for the key to reach a focused
  // widget.
  GtkWidget* window = gtk_widget_get_toplevel(controls_->Widget(edit));
  gtk_window_present(GTK_WINDOW(window));
  controls_->Focus(edit);
  Reports();
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_a,
                                                &keys, &count));
  // Sent as a key press from the X server, the same steps PressKey takes.
  GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
  e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  e->key.send_event = TRUE;
  e->key.keyval = GDK_KEY_a;
  e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gdk_event_put(e);
  gdk_event_free(e);
  bool key_seen = false;
  HostEvent event;
  // Polls up to 50 rounds of 5 ms, stopping as soon as a key-down has come.
  for (int i = 0; i < 50 && !key_seen; ++i, g_usleep(5000))
    while (host_.NextEvent(event, false)) key_seen |= event.type == HostEvent::Type::KeyDown;
  EXPECT_TRUE(key_seen);
  // The key reached the program and was also typed into the edit.
  EXPECT_EQ(controls_->Text(edit), "a");
}

TEST_F(ControlsTest, FontFamiliesAreSortedAndHaveTheLiberationFaces) {
  const auto families = controls_->FontFamilies();
  // The check for Liberation Sans needs that family installed on the machine.
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
  EXPECT_NE(std::find(families.begin(), families.end(), "Liberation Sans"), families.end());
}

// A widget of the find dialog by its label, or its entry.
struct Search {
  const char* label;
  GtkWidget* found;
};

// Walks depth first, including internal children, and stops as soon as one widget is found.
void SearchWidget(GtkWidget* widget, gpointer data) {
  auto* search = static_cast<Search*>(data);
  if (search->found) return;
  const bool entry = !search->label && GTK_IS_ENTRY(widget);
  const bool button = search->label && GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) &&
                      std::string(gtk_button_get_label(GTK_BUTTON(widget))) == search->label;
  if (entry || button) search->found = widget;
  else if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), SearchWidget, data);
}

// A null window finds nothing.
GtkWidget* FindPart(GtkWidget* window, const char* label) {
  Search search{label, nullptr};
  if (window) gtk_container_forall(GTK_CONTAINER(window), SearchWidget, &search);
  return search.found;
}

TEST_F(ControlsTest, DialogWindowStandsAtItsPlaceWithItsOwnControls) {
  const std::uint32_t dialog = MakeDialog(40, 30, 300, 200);
  ASSERT_NE(dialog, 0u);
  const std::uint32_t button = MakeIn(dialog, K::PushButton, 10, 12, 80, 24);
  ASSERT_NE(button, 0u);
  // A parent handle that names no window makes Create fail with 0.
  EXPECT_EQ(MakeIn(dialog + 1000, K::PushButton, 0, 0, 80, 24), 0u);  // no such window
  Reports();
  GtkWidget* window = GTK_WIDGET(controls_->Window(dialog));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(gtk_widget_get_toplevel(controls_->Widget(button)), window);
  // Dialogs are transient for the main window, Window(0).
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(window)), controls_->Window(0));
  GtkAllocation a;
  gtk_widget_get_allocation(controls_->Widget(button), &a);
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.y, 12);
  EXPECT_EQ(a.width, 80);
  EXPECT_EQ(gtk_widget_get_allocated_width(window), 300);
  EXPECT_EQ(gtk_widget_get_allocated_height(window), 200);
  int main_x = 0, main_y = 0, x = 0, y = 0;
  // Positions are measured from the main layer's bin window, so the dialog must stand at (40, 30)
  // from it.
  gdk_window_get_origin(gtk_layout_get_bin_window(GTK_LAYOUT(controls_->Layer())), &main_x, &main_y);
  gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
  EXPECT_EQ(x - main_x, 40);
  EXPECT_EQ(y - main_y, 30);
  EXPECT_EQ(controls_->Text(dialog), "Dialog");
  controls_->SetText(dialog, "Renamed");
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Renamed");
  controls_->SetWindowFrame(dialog, WindowFrame{});  // no sizing border: the program still sizes it
  controls_->Place(dialog, 50, 60, 200, 100);
  Reports();
  EXPECT_EQ(gtk_widget_get_allocated_width(window), 200);
  EXPECT_EQ(gtk_widget_get_allocated_height(window), 100);
}

TEST_F(ControlsTest, DialogCloseButtonAsksAndTheWindowStays) {
  // Close acts like the title bar's close button: it reports CloseRequested with the dialog's
  // handle and id, and the window stays shown.
  const std::uint32_t dialog = MakeDialog(0, 0, 200, 100);
  Reports();
  gtk_window_close(controls_->Window(dialog));
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].signal, ControlSignal::CloseRequested);
  EXPECT_EQ(reports[0].handle, dialog);
  EXPECT_EQ(reports[0].id, 9);
  ASSERT_NE(controls_->Window(dialog), nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(controls_->Window(dialog))));
}

TEST_F(ControlsTest, WindowsAreDisabledAndDestroyedWithTheirControls) {
  const std::uint32_t dialog = MakeDialog(0, 0, 200, 100);
  const std::uint32_t edit = MakeIn(dialog, K::Edit, 0, 0, 128, 21);
  const std::uint32_t main_edit = Make(K::Edit, 0, 0, 128, 21);
  // Disabling the main window must not reach a dialog's controls, and disabling the dialog
  // disables its edit.
  controls_->SetWindowEnabled(0, false);
  EXPECT_FALSE(gtk_widget_is_sensitive(controls_->Layer()));
  EXPECT_TRUE(gtk_widget_is_sensitive(controls_->Widget(edit)));
  controls_->SetWindowEnabled(0, true);
  EXPECT_TRUE(gtk_widget_is_sensitive(controls_->Layer()));
  controls_->SetWindowEnabled(dialog, false);
  EXPECT_FALSE(gtk_widget_is_sensitive(controls_->Widget(edit)));
  controls_->SetWindowFrame(dialog, WindowFrame{true, true, true, false});
  controls_->SetWindowTopmost(dialog, true);
  // A 2 by 2 icon with four pixels is complete and accepted.
  controls_->SetWindowIcon(dialog, ControlImage{2, 2, {0xFFFF0000u, 0, 0, 0xFF0000FFu}});
  controls_->SetWindowIcon(dialog, ControlImage{64, 64, {1}});  // too few pixels: no icon
  EXPECT_FALSE(controls_->WindowMinimised(dialog));
  // Destroying the dialog takes its controls with it, leaves the main window's edit, and reports
  // nothing.
  controls_->Destroy(dialog);
  EXPECT_EQ(controls_->Window(dialog), nullptr);
  EXPECT_EQ(controls_->Widget(edit), nullptr);
  EXPECT_EQ(controls_->Text(dialog), "");
  EXPECT_NE(controls_->Widget(main_edit), nullptr);
  EXPECT_TRUE(Reports().empty());
}

// The program sees a held key at once; GTK does not move the focus.
TEST_F(ControlsTest, HeldTabLeavesTheFocusInTheMainWindowAndInADialog) {
  const std::uint32_t dialog = MakeDialog(0, 0, 300, 100);
  for (std::uint32_t window : {0u, dialog}) {
    SCOPED_TRACE(window);
    // The same steps run in the main window and in the dialog, each with two edits stacked.
    const std::uint32_t first = MakeIn(window, K::Edit, 0, 0, 128, 21);
    MakeIn(window, K::Edit, 0, 30, 128, 21);
    gtk_window_present(controls_->Window(window));
    controls_->Focus(first);
    Reports();
    PressKey(controls_->Window(window), GDK_KEY_Tab);
    PressKey(controls_->Window(window), GDK_KEY_b);
    const auto keys = KeyDowns();
    ASSERT_EQ(keys.size(), 2u);
    // Tab is held back with a nonzero serial for the core to replay, while b has serial 0 and went
    // straight to the edit.
    EXPECT_NE(keys[0].key_serial, 0u);
    EXPECT_EQ(keys[1].key_serial, 0u);
    // Focus stays on the first edit, so GTK did not act on the held Tab.
    EXPECT_EQ(gtk_window_get_focus(controls_->Window(window)), Content(first));
    EXPECT_EQ(controls_->Text(first), "b");
  }
}

// The focused memo gets the Return only when the core gives it back.
TEST_F(ControlsTest, ReplayedReturnReachesTheFocusedMemo) {
  const std::uint32_t memo = Make(K::Memo, 0, 0, 160, 73);
  gtk_window_present(controls_->Window(0));
  controls_->Focus(memo);
  Reports();
  PressKey(controls_->Window(0), GDK_KEY_Return);
  const auto keys = KeyDowns();
  ASSERT_EQ(keys.size(), 1u);
  ASSERT_NE(keys[0].key_serial, 0u);
  // The held Return has not reached the memo yet.
  EXPECT_EQ(controls_->Text(memo), "");
  // A serial that was never handed out is ignored.
  controls_->ReplayKey(keys[0].key_serial + 1000);  // unknown: nothing
  controls_->ReplayKey(keys[0].key_serial);
  EXPECT_EQ(controls_->Text(memo), "\n");
  controls_->ReplayKey(keys[0].key_serial);  // given back once only
  EXPECT_EQ(controls_->Text(memo), "\n");
}

struct SelectionCase {
  K kind;
  const char* text;
  // Offsets are in characters, not bytes.
  int start, end;                  // as set
  int expect_start, expect_end;    // as read
};

TEST_F(ControlsTest, SelectionsCountCharactersAndAreClamped) {
  // Offsets count characters, so é counts as one; out-of-range ends are clamped, for example −4
  // and 99 in "héllo" become 0 and 5, reversed ends swap, and "ab\ncdé\nf" has 8 characters.
  const SelectionCase kCases[] = {
      {K::Edit, "héllo wörld", 1, 7, 1, 7},       {K::Edit, "héllo", -4, 99, 0, 5},
      {K::Edit, "héllo", 4, 1, 1, 4},             {K::ComboBox, "grüße", 2, 5, 2, 5},
      {K::EditCombo, "grüße", 0, 3, 0, 3},        {K::Memo, "ab\ncdé\nf", 2, 6, 2, 6},
      {K::RichEdit, "ab\ncdé\nf", -1, 1000, 0, 8}, {K::RichMemo, "x", 1, 1, 1, 1},
  };
  for (const SelectionCase& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.start));
    const std::uint32_t h = Make(c.kind, 0, 0, 160, 73);
    controls_->SetText(h, c.text);
    controls_->SetSelection(h, c.start, c.end);
    controls_->ScrollToSelection(h);
    int start = -1, end = -1;
    controls_->Selection(h, start, end);
    EXPECT_EQ(start, c.expect_start);
    EXPECT_EQ(end, c.expect_end);
  }
  int start = -1, end = -1;
  // A kind without a selection reads 0 and 0.
  controls_->Selection(Make(K::PushButton, 0, 0, 80, 24), start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  EXPECT_TRUE(Reports().empty());
}

// A character counts as bold when any of its tags has weight set to PANGO_WEIGHT_BOLD; only the
// list is freed, not the tags in it.
bool BoldAt(GtkTextBuffer* buffer, int offset) {
  GtkTextIter iter;
  gtk_text_buffer_get_iter_at_offset(buffer, &iter, offset);
  GSList* tags = gtk_text_iter_get_tags(&iter);
  bool bold = false;
  for (GSList* t = tags; t; t = t->next) {
    gboolean set = FALSE;
    int weight = 0;
    g_object_get(t->data, "weight-set", &set, "weight", &weight, nullptr);
    bold |= set && weight == PANGO_WEIGHT_BOLD;
  }
  g_slist_free(tags);
  return bold;
}

TEST_F(ControlsTest, RichTextRunsBecomeTags) {
  const std::uint32_t rich = Make(K::RichEdit, 0, 0, 160, 73);
  TextRun bold;
  // Offsets 6 to 10 cover "bold" in "plain bold".
  bold.start = 6, bold.end = 10, bold.bold = true;
  TextRun wild;
  // Offsets and a height far out of range must be clamped, not rejected, and this run must not
  // make the plain text bold.
  wild.start = -50, wild.end = 1 << 30, wild.height_px = 1 << 30, wild.coloured = true, wild.rgb = 0xFFFF0000u;
  controls_->SetRichText(rich, "plain bold", {wild, bold});
  // A rich edit's content is a scrolled bin that holds the text view.
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(Content(rich)))));
  EXPECT_EQ(controls_->Text(rich), "plain bold");
  EXPECT_FALSE(BoldAt(buffer, 2));
  EXPECT_TRUE(BoldAt(buffer, 6));
  EXPECT_TRUE(BoldAt(buffer, 9));
  controls_->SetRichText(rich, "again", {});  // the old looks go
  EXPECT_FALSE(BoldAt(buffer, 3));
  // No tags remain in the table, so the old ones were removed, not just taken off the text.
  EXPECT_EQ(gtk_text_tag_table_get_size(gtk_text_buffer_get_tag_table(buffer)), 0);
  const std::uint32_t memo = Make(K::Memo, 0, 0, 160, 73);  // not a rich edit: nothing
  controls_->SetRichText(memo, "plain", {bold});
  EXPECT_EQ(controls_->Text(memo), "");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ControlsTest, ItemsAreInsertedRemovedAndReadByIndex) {
  // Each kind that holds items: an index below 0 inserts at the front and one past the end
  // appends.
  for (K kind : {K::ListBox, K::ComboBox, K::ListCombo, K::EditCombo, K::ListView, K::Tabs}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::uint32_t h = Make(kind, 0, 0, 256, 192);
    controls_->AddItem(h, "b");
    controls_->InsertItem(h, -3, "a");
    controls_->InsertItem(h, 99, "c");
    ASSERT_EQ(controls_->ItemCount(h), 3);
    EXPECT_EQ(controls_->ItemText(h, 0), "a");
    EXPECT_EQ(controls_->ItemText(h, 1), "b");
    EXPECT_EQ(controls_->ItemText(h, 2), "c");
    // Reading outside the items gives an empty text.
    EXPECT_EQ(controls_->ItemText(h, 3), "");
    EXPECT_EQ(controls_->ItemText(h, -1), "");
    controls_->RemoveItem(h, 1);
    // Removing at 5 or −1 is ignored, so only b goes.
    controls_->RemoveItem(h, 5);
    controls_->RemoveItem(h, -1);
    ASSERT_EQ(controls_->ItemCount(h), 2);
    EXPECT_EQ(controls_->ItemText(h, 1), "c");
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ControlsTest, FindDialogReportsTheTextAndItsOptions) {
  // The first flag turns match case on: after only Whole word is switched on, the report holds
  // both bits.
  ASSERT_TRUE(controls_->ShowFind(FindRequest{"needle", true, false}, 5, 77));
  // A second find dialog is refused while one is open.
  EXPECT_FALSE(controls_->ShowFind(FindRequest{}, 6, 78));  // one at a time
  GtkWidget* window = controls_->FindWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(FindPart(window, nullptr))), "needle");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(FindPart(window, "Whole word")), TRUE);
  // Find next reports the options change, then the search with the text, options, id and handle
  // given to ShowFind, then the dialog's closing.
  gtk_button_clicked(GTK_BUTTON(FindPart(window, "Find next")));
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 3u);
  const std::int32_t both = kFindMatchCase | kFindWholeWord;
  EXPECT_EQ(reports[0].signal, ControlSignal::FindOptions);
  EXPECT_EQ(reports[0].value, both);
  EXPECT_EQ(reports[1].signal, ControlSignal::FindNext);
  EXPECT_EQ(reports[1].text, "needle");
  EXPECT_EQ(reports[1].value, both);
  EXPECT_EQ(reports[1].id, 5);
  EXPECT_EQ(reports[1].handle, 77u);
  EXPECT_EQ(reports[2].signal, ControlSignal::FindClosed);
  EXPECT_EQ(controls_->FindWindow(), nullptr);

  ASSERT_TRUE(controls_->ShowFind(FindRequest{std::string(300, 'x'), false, false}, 5, 77));
  // A text of 300 characters is cut to 127 in the entry.
  EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(FindPart(controls_->FindWindow(), nullptr)))).size(), 127u);
  gtk_button_clicked(GTK_BUTTON(FindPart(controls_->FindWindow(), "Cancel")));
  const auto cancelled = Reports();
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].signal, ControlSignal::FindClosed);

  ASSERT_TRUE(controls_->ShowFind(FindRequest{}, 5, 77));
  // Closing by the window manager reports FindClosed too.
  gtk_window_close(GTK_WINDOW(controls_->FindWindow()));
  ASSERT_EQ(Reports().size(), 1u);
  ASSERT_TRUE(controls_->ShowFind(FindRequest{}, 5, 77));
  // Closing by the program reports nothing.
  controls_->CloseFind();
  EXPECT_EQ(controls_->FindWindow(), nullptr);
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace arbor
