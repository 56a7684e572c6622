// The message box and the input dialog as GTK dialogs over the desktop
// host's window: their buttons, order, default and layout, what closing
// them answers, ticks after them, and the foreground. Needs an X display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/desktop/desktop_host.h"
#include "host/desktop/message_dialogs.h"
#include "support/scoped_language.h"
#include "system/message_box.h"
#include "x_client.h"

namespace arbor {
namespace {

// Scans every toplevel and keeps the last one whose title matches, so it returns null when none
// does; g_strcmp0 also copes with a window that has no title.
GtkWidget* Toplevel(const char* title) {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next)
    if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(w->data)), title) == 0) found = GTK_WIDGET(w->data);
  g_list_free(windows);
  return found;
}

// The open dialog: a shown GtkDialog.
GtkWidget* OpenDialog() {
  // When more than one dialog is mapped, the last one in the toplevel list wins; null until the
  // dialog under test is actually on screen.
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) found = GTK_WIDGET(w->data);
  g_list_free(windows);
  return found;
}

// Steps run one after another, each once the dialog is on the screen and
// 50 ms after the one before, from inside the dialog's own loop.
struct Steps {
  // The actions to run, each given the dialog found at the time it runs.
  std::vector<std::function<void(GtkWidget*)>> steps;
  // Index of the next step; the tests read it afterwards to learn how many steps ran.
  std::size_t next = 0;
};

// Timer callback that fires inside the dialog's own nested loop while ShowMessageBox or AskText
// blocks. While no dialog is mapped it keeps the timer alive without advancing, so no step can run
// before the dialog appears. After the last step it removes itself.
gboolean RunStep(gpointer data) {
  auto* s = static_cast<Steps*>(data);
  GtkWidget* dialog = OpenDialog();
  if (!dialog || s->next >= s->steps.size()) return s->next < s->steps.size() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  s->steps[s->next++](dialog);
  return s->next < s->steps.size() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// The timer keeps the address of `steps`, so the Steps object must outlive the timer or the timer
// must be removed first.
void Schedule(Steps& steps) { g_timeout_add(50, RunStep, &steps); }

// The button box is found as the parent of the button for `any_code`, so that response must have a
// button. Container order is the order shown on screen.
std::vector<GtkWidget*> ButtonsInOrder(GtkWidget* dialog, int any_code) {
  GtkWidget* box = gtk_widget_get_parent(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), any_code));
  std::vector<GtkWidget*> buttons;
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* c = children; c; c = c->next)
    if (GTK_IS_BUTTON(c->data)) buttons.push_back(GTK_WIDGET(c->data));
  g_list_free(children);
  return buttons;
}

// Emits "clicked" on the response's button, as a mouse click would, which ends the dialog's run
// with that response.
void Click(GtkWidget* dialog, int code) { gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), code))); }

class MessageDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GDK_BACKEND must be set before GTK opens its display, which happens in CreateMainWindow.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY)";
    setenv("GDK_BACKEND", "x11", 1);
    ASSERT_TRUE(host_.CreateMainWindow("Dialog test"));
  }

  DesktopHost host_;
};

TEST_F(MessageDialogsTest, MessageBoxButtonsInOrderWithTheDefaultAndTheLanguagesCancel) {
  // The Czech language changes only the cancel label (Storno); Yes and No keep their English
  // labels here.
  test::ScopedLanguage czech(kCzechRow);
  Steps steps;
  std::vector<std::string> labels;
  bool cancel_default = false, yes_default = true;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  std::string title;
  // Everything is read while the dialog is open. Clicking No then ends it, and ShowMessageBox must
  // return that code.
  steps.steps.push_back([&](GtkWidget* dialog) {
    for (GtkWidget* b : ButtonsInOrder(dialog, kButtonYes)) labels.push_back(gtk_button_get_label(GTK_BUTTON(b)));
    cancel_default = gtk_widget_has_default(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), kButtonCancel));
    yes_default = gtk_widget_has_default(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), kButtonYes));
    g_object_get(dialog, "message-type", &type, nullptr);
    title = gtk_window_get_title(GTK_WINDOW(dialog));
    Click(dialog, kButtonNo);
  });
  Schedule(steps);
  EXPECT_EQ(host_.ShowMessageBox(MakeMessageBoxRequest("Save?\rx", "Save the game?", 2, 3, 5)), kButtonNo);
  EXPECT_EQ(labels, (std::vector<std::string>{"Yes", "No", "Storno"}));
  EXPECT_TRUE(cancel_default);  // default 5 of three buttons: the third
  EXPECT_FALSE(yes_default);
  EXPECT_EQ(type, GTK_MESSAGE_QUESTION);
  // The title is the text before the carriage return in the request's caption.
  EXPECT_EQ(title, "Save?");
}

TEST_F(MessageDialogsTest, ClosingAMessageBoxGivesCancelOrOkOrNothing) {
  struct Case {
    int set;
    int answer;  // what closing gives; 0: the box stays, then Yes is pressed
  } cases[] = {{1, kButtonCancel}, {3, kButtonCancel}, {0, kButtonOk}, {4, 0}, {2, 0}};
  for (const Case& c : cases) {
    Steps steps;
    bool deletable = true;
    steps.steps.push_back([&](GtkWidget* dialog) {
      deletable = gtk_window_get_deletable(GTK_WINDOW(dialog));
      g_signal_emit_by_name(dialog, "close");  // what Escape does
    });
    // The second step tries a window-manager style close as well; it only runs when Escape left
    // the box open.
    steps.steps.push_back([](GtkWidget* dialog) { gtk_window_close(GTK_WINDOW(dialog)); });
    steps.steps.push_back([](GtkWidget* dialog) {
      Click(dialog, gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), kButtonYes) ? kButtonYes : kButtonIgnore);
    });
    Schedule(steps);
    const int code = host_.ShowMessageBox(MakeMessageBoxRequest("Close", "x", 0, c.set, 1));
    // Once the box is gone, RunStep finds no dialog and keeps its timer forever. It must be
    // removed here, before `steps` goes out of scope at the end of the iteration.
    g_source_remove_by_user_data(&steps);  // the steps left
    if (c.answer != 0) {
      EXPECT_EQ(code, c.answer) << "set " << c.set;
      // Escape alone ended the box, so neither later step ran.
      EXPECT_EQ(steps.next, 1u) << "set " << c.set;  // Escape closed it
      EXPECT_TRUE(deletable) << "set " << c.set;
    } else {
      EXPECT_EQ(code, c.set == 4 ? kButtonYes : kButtonIgnore) << "set " << c.set;
      EXPECT_FALSE(deletable) << "set " << c.set;
    }
  }
}

TEST_F(MessageDialogsTest, InputDialogLaidOutInDialogUnitsWithOkTheDefault) {
  InputDialogRequest request;
  request.title_utf8 = "Name";
  request.labels_utf8 = {"Who", "are", "you?"};
  request.text_utf8 = "Player 1";
  request.cancel_utf8 = "Storno";
  Steps steps;
  int start = -1, end = -1;
  bool ok_default = false;
  std::vector<std::string> labels;
  std::vector<GtkAllocation> places;
  DialogUnits du;
  steps.steps.push_back([&](GtkWidget* dialog) {
    du = MeasureDialogUnits(dialog);
    GtkWidget* entry = nullptr;
    GtkWidget* ok = nullptr;
    GtkWidget* fixed = nullptr;
    // The labels, entry and buttons sit in a GtkFixed inside the content area; the first fixed
    // found is used.
    GList* content = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))));
    for (GList* c = content; c; c = c->next)
      if (GTK_IS_FIXED(c->data)) fixed = GTK_WIDGET(c->data);
    g_list_free(content);
    ASSERT_NE(fixed, nullptr);
    GList* children = gtk_container_get_children(GTK_CONTAINER(fixed));
    for (GList* c = children; c; c = c->next) {
      GtkWidget* w = GTK_WIDGET(c->data);
      GtkAllocation a;
      gtk_widget_get_allocation(w, &a);
      places.push_back(a);
      if (GTK_IS_ENTRY(w)) entry = w;
      else if (GTK_IS_BUTTON(w)) labels.push_back(gtk_button_get_label(GTK_BUTTON(w)));
      else if (GTK_IS_LABEL(w)) labels.push_back(gtk_label_get_text(GTK_LABEL(w)));
      // The first button among the fixed's children is taken as OK.
      if (GTK_IS_BUTTON(w) && !ok) ok = w;
    }
    g_list_free(children);
    ASSERT_NE(entry, nullptr);
    gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end);
    ok_default = gtk_widget_has_default(ok);
    gtk_entry_set_text(GTK_ENTRY(entry), "Ann");
    // Activating the entry stands for Enter: the default response accepts, so AskText returns true
    // with "Ann".
    gtk_widget_activate(entry);  // Enter
  });
  Schedule(steps);
  std::string text;
  EXPECT_TRUE(host_.AskText(request, text));
  EXPECT_EQ(text, "Ann");
  EXPECT_EQ(start, 0);
  // "Player 1" is eight characters, so the whole text is selected.
  EXPECT_EQ(end, 8);  // the whole initial text selected
  EXPECT_TRUE(ok_default);
  EXPECT_EQ(labels, (std::vector<std::string>{"Who", "are", "you?", "OK", "Storno"}));
  // Five labels, then the entry ("Who", "are", "you?", entry, OK, Storno).
  ASSERT_EQ(places.size(), 6u);
  // Labels, entry and buttons where the template puts them.
  const GtkAllocation fixed_origin = places[0];
  // Template positions in dialog units. The first label at (4, 7) is the origin, so for OK the x
  // offset must be du.X(65) − du.X(4) and the y offset du.Y(61) − du.Y(7).
  const int want[][2] = {{4, 7}, {4, 16}, {4, 25}, {2, 42}, {65, 61}, {131, 61}};
  for (std::size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(places[i].x - fixed_origin.x, du.X(want[i][0]) - du.X(4)) << i;
    EXPECT_EQ(places[i].y - fixed_origin.y, du.Y(want[i][1]) - du.Y(7)) << i;
  }
  EXPECT_EQ(places[4].width, du.X(50));

  Steps cancel;
  // Closing the window cancels. AskText then returns false and must leave the caller's text alone.
  cancel.steps.push_back([](GtkWidget* dialog) { gtk_window_close(GTK_WINDOW(dialog)); });
  Schedule(cancel);
  text = "unchanged";
  EXPECT_FALSE(host_.AskText(request, text));
  EXPECT_EQ(text, "unchanged");
}

TEST_F(MessageDialogsTest, TicksGoOnFromTheCloseWithoutTheOnesMissed) {
  host_.StartTicks(10);
  Steps steps;
  // Sleeping 200 ms inside the dialog lets about twenty 10 ms ticks go by unseen.
  steps.steps.push_back([](GtkWidget*) { g_usleep(200000); });  // the user reads for a while
  steps.steps.push_back([](GtkWidget* dialog) { Click(dialog, kButtonOk); });
  Schedule(steps);
  EXPECT_EQ(host_.ShowMessageBox(MakeMessageBoxRequest("Wait", "x", 0, 0, 1)), kButtonOk);
  EXPECT_FALSE(host_.TimerPending());
  HostEvent e;
  const std::uint64_t before = host_.TickCount();
  while (host_.TickCount() == before) ASSERT_TRUE(host_.NextEvent(e, true));
  EXPECT_FALSE(host_.TimerPending());  // one tick, not the twenty missed
  host_.StopTicks();
}

// Lets the toolkit and the display catch up for a moment.
void Settle() {
  // The sync flushes requests to the X server. Then twenty rounds of draining events with 5 ms
  // pauses give about 100 ms for the window manager to respond.
  gdk_display_sync(gdk_display_get_default());
  for (int i = 0; i < 20; ++i) {
    while (gtk_events_pending()) gtk_main_iteration();
    g_usleep(5000);
  }
}

gboolean IsActive(GtkWidget* window) {
  // Polls up to 100 times at 10 ms, about a second, for the window manager to activate the window,
  // then reports the final state.
  for (int i = 0; i < 100 && !gtk_window_is_active(GTK_WINDOW(window)); ++i) {
    while (gtk_events_pending()) gtk_main_iteration();
    g_usleep(10000);
  }
  return gtk_window_is_active(GTK_WINDOW(window));
}

TEST(DesktopForeground, PresentsTheWindowAndGivesTheFrontBack) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY)";
  setenv("GDK_BACKEND", "x11", 1);
  ASSERT_TRUE(DesktopHost::DisplayAvailable());
  // The window in front before the player starts, as a window manager names it.
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(other), "Other");
  gtk_widget_show(other);
  Settle();
  test::XClient x;
  ASSERT_TRUE(x);
  const unsigned long id = x.WaitForWindow(getpid(), "Other");
  ASSERT_NE(id, 0u);
  x.Focus(id);
  ASSERT_TRUE(IsActive(other));
  GdkWindow* root = gdk_get_default_root_window();
  // Publishes the other window as active on the root, in 32-bit format with one item, as a window
  // manager would, so the host can find what was in front.
  gdk_property_change(root, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"), gdk_atom_intern_static_string("WINDOW"),
                      32, GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(&id), 1);
  gdk_display_sync(gdk_display_get_default());

  DesktopHost host;
  ASSERT_TRUE(host.CreateMainWindow("Player"));
  Settle();
  GtkWidget* player = Toplevel("Player");
  ASSERT_NE(x.WaitForWindow(getpid(), "Player"), 0u);
  // Creating the main window must not take the front by itself.
  EXPECT_FALSE(gtk_window_is_active(GTK_WINDOW(player)));
  host.PresentMainWindow();
  EXPECT_TRUE(IsActive(player));
  host.RestorePreviousForeground();
  EXPECT_TRUE(IsActive(other));
  // A window that is gone gets nothing, and nothing breaks.
  gtk_widget_destroy(other);
  host.PresentMainWindow();
  EXPECT_TRUE(IsActive(player));
  host.RestorePreviousForeground();
  // Removed so the hand-written active window does not outlive this test.
  gdk_property_delete(root, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

}  // namespace
}  // namespace arbor
