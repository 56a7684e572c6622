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

int g_warnings = 0;

void CountWarning(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  ++g_warnings;
  ADD_FAILURE() << (domain ? domain : "") << ": " << message;
}

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY)";
    setenv("GDK_BACKEND", "x11", 1);
    ASSERT_TRUE(host_.CreateMainWindow("Controls test"));
    host_.SetClientSize(640, 480);
    controls_ = &dynamic_cast<GtkControls&>(host_.Controls());
    for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject", "Pango", "GdkPixbuf"})
      handlers_.push_back({domain, g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                                                     CountWarning, nullptr)});
    g_warnings = 0;
    Reports();
  }

  void TearDown() override {
    for (auto& [domain, id] : handlers_) g_log_remove_handler(domain, id);
    EXPECT_EQ(g_warnings, 0);
  }

  // Lets the toolkit lay out and draw, then returns the reports that came.
  std::vector<ControlReport> Reports() {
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

  std::uint32_t Make(K kind, int x, int y, int width, int height) {
    ControlSpec spec;
    spec.kind = kind;
    spec.id = static_cast<int>(kind) * 10;
    spec.x = x, spec.y = y, spec.width = width, spec.height = height;
    return controls_->Create(spec);
  }

  GtkWidget* Content(std::uint32_t handle) { return gtk_bin_get_child(GTK_BIN(controls_->Widget(handle))); }

  DesktopHost host_;
  GtkControls* controls_ = nullptr;
  std::vector<std::pair<const char*, guint>> handlers_;
};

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
  std::vector<std::uint32_t> handles;
  for (const Size& s : kDefaultSizes) {
    handles.push_back(Make(s.kind, 5, 7, s.width, s.height));
    ASSERT_NE(handles.back(), 0u);
    controls_->SetText(handles.back(), "Text");
    controls_->AddItem(handles.back(), "An item of a list");
  }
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
    EXPECT_EQ(inner.width, s.width);
    // A closed drop-down list is its edit line; the height is the open list's.
    if (s.kind == K::ListCombo || s.kind == K::EditCombo) EXPECT_LE(inner.height, s.height);
    else EXPECT_EQ(inner.height, s.height);
  }
}

TEST_F(ControlsTest, PlacedControlGetsItsRectangle) {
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

struct Click {
  K kind;
  int before;
  int after;
};

TEST_F(ControlsTest, ClickReportsTheStateAfterIt) {
  const Click kClicks[] = {
      {K::PushButton, 0, 0}, {K::CheckBox, 0, 1}, {K::CheckBox, 1, 0},   {K::ThreeState, 0, 1},
      {K::ThreeState, 1, 2}, {K::ThreeState, 2, 0}, {K::IconButton, 1, 1}, {K::ToggleButton, 2, 2},
      {K::ToggleButton, 0, 0}, {K::Radio, 0, 1},  {K::RadioGroup, 1, 1},
  };
  for (const Click& c : kClicks) {
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.before);
    const std::uint32_t h = Make(c.kind, 10, 10, 128, 24);
    controls_->SetCheck(h, c.before);
    gtk_button_clicked(GTK_BUTTON(Content(h)));
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].handle, h);
    EXPECT_EQ(reports[0].id, static_cast<int>(c.kind) * 10);
    EXPECT_EQ(reports[0].signal, ControlSignal::Clicked);
    EXPECT_EQ(reports[0].value, c.after);
    controls_->Destroy(h);
  }
}

TEST_F(ControlsTest, UserEditsAndMovesAreReported) {
  const std::uint32_t edit = Make(K::Edit, 0, 0, 128, 21);
  gtk_entry_set_text(GTK_ENTRY(Content(edit)), "typed");
  const std::uint32_t bar = Make(K::ScrollBar, 0, 40, 256, 18);
  controls_->SetRange(bar, 0, 100, 10);
  gboolean handled = FALSE;
  g_signal_emit_by_name(Content(bar), "change-value", GTK_SCROLL_PAGE_FORWARD, 30.0, &handled);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].signal, ControlSignal::TextChanged);
  EXPECT_EQ(controls_->Text(edit), "typed");
  EXPECT_EQ(reports[1].signal, ControlSignal::Scroll);
  EXPECT_EQ(reports[1].scroll, ScrollType::PageDown);
  EXPECT_EQ(reports[1].value, 30);
  EXPECT_EQ(controls_->Position(bar), 30);
}

// The core reports the program's own changes itself.
TEST_F(ControlsTest, ProgramChangesReportNothing) {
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
  const std::string bad = std::string("caf\xC3") + "\xFF\xFE" + std::string(1, '\0') + "end";
  const std::string huge(40000, 'W');
  const int kSizes[][4] = {{0, 0, 0, 0}, {3, 3, 1, 1}, {-32768, -32768, 32767, 32767}, {32767, 32767, 32767, 32767}};
  for (const Size& s : kDefaultSizes)
    for (const auto& r : kSizes) {
      const std::uint32_t h = Make(s.kind, r[0], r[1], r[2], r[3]);
      controls_->SetText(h, bad);
      controls_->AddItem(h, bad);
      controls_->AddItem(h, huge);
      controls_->SetRange(h, 10, -10, 1000);
      controls_->SetPosition(h, 1 << 30);
      controls_->SetImage(h, ControlImage{1, 1, {0xFF00FF00u}});
      controls_->SetImage(h, ControlImage{4, 4, {1, 2}});  // too few pixels: nothing shown
      const std::string text = controls_->Text(h);
      EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
    }
  Reports();
}

// What the program writes into a control, it reads back: captions of
// every button kind, labels, frames and edits.
TEST_F(ControlsTest, TextsComeBackAsSet) {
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
  gtk_button_clicked(GTK_BUTTON(Content(h)));
  controls_->Destroy(h);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].handle, h);
}

// Controls keep a deleted font: it goes when the last of them does.
TEST_F(ControlsTest, FontsAndColoursOutliveTheirDeletion) {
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
  GtkWidget* window = gtk_widget_get_toplevel(controls_->Widget(edit));
  gtk_window_present(GTK_WINDOW(window));
  controls_->Focus(edit);
  Reports();
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_a,
                                                &keys, &count));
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
  for (int i = 0; i < 50 && !key_seen; ++i, g_usleep(5000))
    while (host_.NextEvent(event, false)) key_seen |= event.type == HostEvent::Type::KeyDown;
  EXPECT_TRUE(key_seen);
  EXPECT_EQ(controls_->Text(edit), "a");
}

TEST_F(ControlsTest, FontFamiliesAreSortedAndHaveTheLiberationFaces) {
  const auto families = controls_->FontFamilies();
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
  EXPECT_NE(std::find(families.begin(), families.end(), "Liberation Sans"), families.end());
}

}  // namespace
}  // namespace arbor
