// The desktop host in this process, fed with the toolkit's events as the
// display would deliver them: what comes out of its queue, and the lock
// keys a program sets, which stay with the program. Needs an X display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <vector>

#include "host/desktop/desktop_host.h"

// In the sanitizer build: whole allocation stacks (GLib has no frame
// pointers), so that tests/desktop/lsan.supp can name the toolkit's frames.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace arbor {
namespace {

using Type = HostEvent::Type;

class DesktopHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY)";
    setenv("GDK_BACKEND", "x11", 1);
    ASSERT_TRUE(host_.CreateMainWindow("Host test"));
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
      if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(w->data)), "Host test") == 0) window_ = GTK_WIDGET(w->data);
    g_list_free(windows);
    ASSERT_NE(window_, nullptr);
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(window_))));
    area_ = gtk_bin_get_child(GTK_BIN(children->data));  // the world under the controls, above the status bar
    status_ = GTK_WIDGET(g_list_last(children)->data);
    g_list_free(children);
    keymap_ = gdk_keymap_get_for_display(gdk_display_get_default());
    ASSERT_FALSE(gdk_keymap_get_caps_lock_state(keymap_)) << "the test display has Caps Lock on";
    ASSERT_FALSE(gdk_keymap_get_num_lock_state(keymap_)) << "the test display has Num Lock on";
    Events();  // whatever the window's appearance brought
  }

  GdkDevice* Device(bool keyboard) const {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    return keyboard ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat);
  }

  void Put(GdkEvent* e, bool keyboard) {
    gdk_event_set_device(e, Device(keyboard));
    gdk_event_put(e);
    gdk_event_free(e);
  }

  // A key as the display sends it: `state` holds the modifiers and locks
  // before the key.
  void Key(guint keyval, guint state = 0, bool press = true) {
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(keymap_, keyval, &keys, &count)) << keyval;
    GdkEvent* e = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
    e->key.send_event = TRUE;
    e->key.time = GDK_CURRENT_TIME;
    e->key.keyval = keyval;
    e->key.state = state;
    e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    e->key.group = static_cast<guint8>(keys[0].group);
    g_free(keys);
    Put(e, true);
  }

  void Button(GdkEventType type, guint button, double x, double y) {
    GdkEvent* e = gdk_event_new(type);
    e->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area_)));
    e->button.send_event = TRUE;
    e->button.time = GDK_CURRENT_TIME;
    e->button.button = button;
    e->button.x = x;
    e->button.y = y;
    Put(e, false);
  }

  void Motion(double x, double y) {
    GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
    e->motion.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area_)));
    e->motion.send_event = TRUE;
    e->motion.time = GDK_CURRENT_TIME;
    e->motion.x = x;
    e->motion.y = y;
    Put(e, false);
  }

  // Everything queued, without waiting; ticks are left out.
  std::vector<HostEvent> Events() {
    std::vector<HostEvent> events;
    HostEvent e;
    while (host_.NextEvent(e, false))
      if (e.type != Type::Tick) events.push_back(e);
    return events;
  }

  // The keys and characters that have come, written as "K65 K-65 C'a'":
  // K a key down (x: extended), K- a key up, C a character.
  std::string Typed() {
    std::string s;
    for (const HostEvent& e : Events()) {
      if (!s.empty()) s += ' ';
      if (e.type == Type::KeyDown || e.type == Type::KeyUp) {
        s += e.type == Type::KeyDown ? "K" : "K-";
        s += std::to_string(e.virtual_key);
        if (e.extended) s += 'x';
      } else if (e.type == Type::Character && e.character < 0x20) {
        s += 'C';
        s += std::to_string(e.character);
      } else if (e.type == Type::Character) {
        s += "C'";
        s += static_cast<char>(e.character);
        s += '\'';
      } else {
        s += '?';
      }
    }
    return s;
  }

  DesktopHost host_;
  GtkWidget* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  GtkWidget* status_ = nullptr;
  GdkKeymap* keymap_ = nullptr;
};

TEST_F(DesktopHostTest, KeysTypeCharactersAndTheProgramsLockStatesStayWithIt) {
  Key(GDK_KEY_a);
  Key(GDK_KEY_a, 0, false);
  Key(GDK_KEY_Return);
  Key(GDK_KEY_Left);
  Key(GDK_KEY_a, GDK_CONTROL_MASK);
  EXPECT_EQ(Typed(), "K65 C'a' K-65 K13 C13 K37x K65 C1");

  // The program turns Caps Lock and Num Lock on: letters come in upper case
  // and the keypad gives digits, while the keyboard keeps its own states.
  ToggleStates wanted = host_.Toggles();
  wanted.caps_lock = wanted.num_lock = true;
  host_.SetToggles(wanted);
  Key(GDK_KEY_a);
  Key(GDK_KEY_KP_Left);
  EXPECT_EQ(Typed(), "K65 C'A' K100 C'4'");
  EXPECT_TRUE(host_.Toggles().caps_lock);
  EXPECT_TRUE(host_.Toggles().num_lock);
  EXPECT_FALSE(gdk_keymap_get_caps_lock_state(keymap_));
  EXPECT_FALSE(gdk_keymap_get_num_lock_state(keymap_));

  // The user presses Caps Lock twice: from then on the keyboard's state
  // counts, and it changes at each press.
  Key(GDK_KEY_Caps_Lock);
  EXPECT_EQ(Typed(), "K20");
  EXPECT_TRUE(host_.Toggles().caps_lock);
  Key(GDK_KEY_Caps_Lock, GDK_LOCK_MASK);
  Key(GDK_KEY_a);
  EXPECT_EQ(Typed(), "K20 K65 C'a'");
  EXPECT_FALSE(host_.Toggles().caps_lock);
  EXPECT_TRUE(host_.Toggles().num_lock);

  // Insert is the player's own state; a key that repeats changes it once.
  const bool insert = host_.Toggles().insert;
  Key(GDK_KEY_Insert);
  Key(GDK_KEY_Insert);
  EXPECT_EQ(Typed(), "K45x K45x");
  EXPECT_EQ(host_.Toggles().insert, !insert);
  Key(GDK_KEY_Insert, 0, false);
  Key(GDK_KEY_Insert);
  EXPECT_EQ(Typed(), "K-45x K45x");
  EXPECT_EQ(host_.Toggles().insert, insert);
}

TEST_F(DesktopHostTest, MouseButtonsPositionsAndTheCloseButton) {
  Motion(30.7, 40.2);
  Motion(31.5, 41.5);  // moves that nobody has read come as the latest
  Button(GDK_BUTTON_PRESS, 1, 31, 41);
  Button(GDK_BUTTON_RELEASE, 1, 31, 41);
  Button(GDK_BUTTON_PRESS, 1, 31, 41);
  Button(GDK_2BUTTON_PRESS, 1, 31, 41);
  Button(GDK_BUTTON_PRESS, 3, 5, 6);
  Button(GDK_BUTTON_PRESS, 2, 5, 6);  // the middle button is not the program's
  std::vector<HostEvent> events = Events();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].type, Type::MouseMove);
  EXPECT_EQ(events[0].x_px, 31);
  EXPECT_EQ(events[0].y_px, 41);
  const HostEvent::Press presses[] = {HostEvent::Press::Down, HostEvent::Press::Up, HostEvent::Press::Down,
                                      HostEvent::Press::Double, HostEvent::Press::Down};
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(events[i].type, Type::MouseButton) << i;
    EXPECT_EQ(events[i].press, presses[i - 1]) << i;
    EXPECT_EQ(events[i].button, i < 5 ? HostEvent::Button::Left : HostEvent::Button::Right) << i;
  }
  int x = 0, y = 0;
  host_.PointerPosition(x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);

  // The close button asks; the window stays until the program has ended.
  GdkEvent* close = gdk_event_new(GDK_DELETE);
  close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
  close->any.send_event = TRUE;
  gdk_event_put(close);
  gdk_event_free(close);
  events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, Type::Close);
  EXPECT_TRUE(gtk_widget_get_visible(window_));
}

TEST_F(DesktopHostTest, TicksComeWhileWaitingAndTheStatusBarFollowsItsText) {
  EXPECT_EQ(host_.ClientWidth(), 480);
  EXPECT_EQ(host_.ClientHeight(), 320);
  host_.StartTicks(2);
  HostEvent e;
  while (host_.TickCount() < 3) ASSERT_TRUE(host_.NextEvent(e, true));
  host_.StopTicks();
  EXPECT_FALSE(host_.TimerPending());

  EXPECT_FALSE(gtk_widget_get_visible(status_));
  host_.SetStatusText("Ready", true);
  EXPECT_TRUE(gtk_widget_get_visible(status_));
  host_.SetFullScreen(true);
  EXPECT_FALSE(gtk_widget_get_visible(status_));
  host_.SetFullScreen(false);
  EXPECT_TRUE(gtk_widget_get_visible(status_));
  host_.SetStatusText("", false);
  EXPECT_FALSE(gtk_widget_get_visible(status_));
}

}  // namespace
}  // namespace arbor
