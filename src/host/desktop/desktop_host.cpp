#include "host/desktop/desktop_host.h"

#include "host/desktop/file_chooser.h"
#include "host/desktop/gtk_controls.h"
#include "host/desktop/message_dialogs.h"
#include "host/desktop/print_dialog.h"
#include "host/desktop/scene_layer_view.h"
#include "host/fonts/text_render.h"
#include "host/picture/picture_scaler.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

#include "host/desktop/key_map.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>  // last: it brings Xlib's macros
#endif

namespace arbor {
namespace {

constexpr int kDefaultWidth = 480, kDefaultHeight = 320;
// A program that has fallen this many periods behind skips the ticks it
// missed instead of getting them in a burst.
constexpr std::int64_t kMaxLagPeriods = 4;
// Bounds one drain of the toolkit's queue, so that a source that is always
// ready cannot keep the program from running.
constexpr int kMaxIterations = 1000;

constexpr std::uint32_t kVkCapsLock = 20, kVkInsert = 45, kVkNumLock = 144, kVkScrollLock = 145;
enum Lock { kCaps, kNum, kScroll, kLockCount };

// The modifier X servers give Num Lock; the toolkit does not name it.
constexpr guint kNumLockMask = GDK_MOD2_MASK;

bool Toolkit() {
  static const bool ok = [] {
    // The player's number and text conversions assume the C locale.
    gtk_disable_setlocale();
    g_set_prgname("arbor");
    return gtk_init_check(nullptr, nullptr) != FALSE;
  }();
  return ok;
}

int Pixel(double coordinate) { return static_cast<int>(std::floor(coordinate)); }

// Whether a window manager acts on full-screen requests; without one (a
// bare X session) the player makes the window cover its monitor itself.
bool ManagerDoesFullScreen(GtkWidget* window) {
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(window)))
    return gdk_x11_screen_supports_net_wm_hint(gtk_widget_get_screen(window),
                                               gdk_atom_intern_static_string("_NET_WM_STATE_FULLSCREEN"));
#endif
  return true;
}

// The window the window manager names as active (_NET_ACTIVE_WINDOW); 0
// when there is none or no manager says.
unsigned long ActiveWindow() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return 0;
  GdkAtom type = GDK_NONE;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  unsigned long active = 0;
  if (gdk_property_get(gdk_get_default_root_window(), gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"),
                       gdk_atom_intern_static_string("WINDOW"), 0, 1, FALSE, &type, &format, &length, &data) &&
      data && format == 32 && length >= static_cast<gint>(sizeof(unsigned long)))
    active = *reinterpret_cast<unsigned long*>(data);  // 32-bit items come as longs
  g_free(data);
  return active;
#else
  return 0;
#endif
}

}  // namespace

struct DesktopHost::Impl {
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  GtkWidget* status = nullptr;
  GtkIMContext* im = nullptr;
  GdkKeymap* keymap = nullptr;
  gulong keymap_handler = 0;
  bool destroying = false;

  std::deque<HostEvent> queue;
  GtkControls controls{[this](const ControlReport& report) {
    HostEvent e;
    e.type = HostEvent::Type::Control;
    e.control = report;
    queue.push_back(e);
  }};

  GSource* timer = nullptr;  // wakes a blocked wait at the tick deadline
  bool ticking = false;
  std::int64_t period_us = 0;
  std::int64_t deadline_us = 0;
  std::uint64_t ticks = 0;

  bool full_screen = false;
  bool covering = false;  // full screen made by the player, with the place to go back to
  GdkRectangle before_full_screen{};
  bool status_wanted = false;
  int width = kDefaultWidth, height = kDefaultHeight;
  int pointer_x = 0, pointer_y = 0;

  // Lock keys. `wanted`: a state the program set and the keyboard does not
  // have, kept here until the user presses the key. `pressed`: the state a
  // press of the key leads to, until the keyboard reports it (the X server
  // releases Caps Lock only when the key goes up; the program, as on
  // Windows, sees the change at the press).
  std::array<std::optional<bool>, kLockCount> wanted;
  std::array<std::optional<bool>, kLockCount> pressed;
  bool insert = false;
  bool insert_down = false;

  void Push(const HostEvent& e) {
    // Moves that nobody has read yet only need their latest position.
    if (e.type == HostEvent::Type::MouseMove && !queue.empty() &&
        queue.back().type == HostEvent::Type::MouseMove) {
      queue.back() = e;
      return;
    }
    queue.push_back(e);
  }

  void PushCharacter(char32_t c) {
    // A Caps Lock the program set, which the keyboard does not have.
    if (wanted[kCaps] && *wanted[kCaps] != Actual(kCaps)) {
      if (g_unichar_isupper(c)) c = g_unichar_tolower(c);
      else if (g_unichar_islower(c)) c = g_unichar_toupper(c);
    }
    HostEvent e;
    e.type = HostEvent::Type::Character;
    e.character = c;
    Push(e);
  }

  bool RealLock(int lock) const {
    if (!keymap) return false;
    switch (lock) {
      case kCaps: return gdk_keymap_get_caps_lock_state(keymap);
      case kNum: return gdk_keymap_get_num_lock_state(keymap);
      default: return gdk_keymap_get_scroll_lock_state(keymap);
    }
  }
  bool Actual(int lock) const { return pressed[lock] ? *pressed[lock] : RealLock(lock); }
  bool Effective(int lock) const { return wanted[lock] ? *wanted[lock] : Actual(lock); }

  void LockPressed(int lock, bool was_on) {
    wanted[lock].reset();
    pressed[lock] = !was_on;
  }

  // The picture area's size: what the program asked for, or what the user
  // made of it since. The status bar takes its room below it, so the
  // window grows or shrinks by the bar's height as the bar comes and goes.
  int wanted_width = 0, wanted_height = 0;
  void FitWindow() {
    GdkWindow* gdk_window = window ? gtk_widget_get_window(window) : nullptr;
    if (!gdk_window || full_screen || wanted_width <= 0 ||
        (gdk_window_get_state(gdk_window) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)))
      return;
    int bar_height = 0;
    if (status && gtk_widget_get_visible(status)) gtk_widget_get_preferred_height(status, nullptr, &bar_height);
    gtk_window_resize(GTK_WINDOW(window), wanted_width, wanted_height + bar_height);
  }

  void ShowStatus() {
    if (!status) return;
    const bool shown = status_wanted && !full_screen;
    if (shown == gtk_widget_get_visible(status)) return;
    gtk_widget_set_visible(status, shown);
    FitWindow();
  }

  void ApplyFullScreen() {
    if (!window) return;
    GtkWindow* w = GTK_WINDOW(window);
    if (ManagerDoesFullScreen(window)) {
      if (full_screen) gtk_window_fullscreen(w);
      else gtk_window_unfullscreen(w);
    } else if (full_screen && !covering) {
      GdkRectangle& r = before_full_screen;
      gtk_window_get_position(w, &r.x, &r.y);
      gtk_window_get_size(w, &r.width, &r.height);
      GdkRectangle monitor;
      gdk_monitor_get_geometry(
          gdk_display_get_monitor_at_window(gtk_widget_get_display(window), gtk_widget_get_window(window)),
          &monitor);
      gtk_window_move(w, monitor.x, monitor.y);
      gtk_window_resize(w, monitor.width, monitor.height);
      covering = true;
    } else if (!full_screen && covering) {
      gtk_window_move(w, before_full_screen.x, before_full_screen.y);
      gtk_window_resize(w, before_full_screen.width, before_full_screen.height);
      covering = false;
    }
  }

  bool TickDue(std::int64_t now_us) const { return ticking && now_us >= deadline_us; }

  // A modal dialog: the window shows what it was given before the dialog
  // covers it; while it is open the program stands still, and afterwards
  // its ticks go on from now instead of catching up on the ones missed.
  void BeforeDialog() { Drain(); }
  void AfterDialog() {
    Drain();
    if (ticking) deadline_us = g_get_monotonic_time() + period_us;
  }
  GtkWindow* Parent() const { return window ? GTK_WINDOW(window) : nullptr; }

  unsigned long previous_foreground = 0;  // an X window id; 0: none known

  void Drain() {
    for (int i = 0; i < kMaxIterations && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
  }

  // `serial`: the press is held back from the widgets (GtkControls::HoldKey).
  void KeyEvent(GdkEventKey* event, std::uint32_t serial);
  void Characters(GdkEventKey* key, guint base_keyval);
  void Destroy();

  // The picture area as last shown: the client area's pixels, repainted
  // from here whenever the toolkit asks.
  cairo_surface_t* picture = nullptr;
  PictureScaler scaler;  // the world's picture into `picture`, at its zoom
  void ResizePicture(int new_width, int new_height);
  void ReleasePicture();
  // The 3D scene's last frame, over the picture.
  SceneLayerView layer;
  void RepaintArea(const cairo_rectangle_int_t& r) const {
    if (area && r.width > 0 && r.height > 0) gtk_widget_queue_draw_area(area, r.x, r.y, r.width, r.height);
  }
};

namespace {

using Impl = DesktopHost::Impl;

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  HostEvent e;
  e.type = HostEvent::Type::Close;
  static_cast<Impl*>(data)->Push(e);
  return TRUE;  // the program decides when the window goes
}

void OnDestroy(GtkWidget*, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (impl->destroying) return;
  // Destroyed from outside: for the program that is a close. The controls
  // still exist here (the window's children go after this handler).
  impl->controls.Detach();
  impl->window = impl->area = impl->status = nullptr;
  impl->covering = false;
  HostEvent e;
  e.type = HostEvent::Type::Close;
  impl->Push(e);
}

// F12 keeps what the window shows as a PNG in the user's pictures folder
// (the program still gets the key: some use it).
void SaveScreenshot(cairo_surface_t* picture, const SceneLayerView& layer) {
  if (!picture) return;
  const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
  if (!folder) folder = g_get_home_dir();
  GDateTime* now = g_date_time_new_now_local();
  gchar* stamp = g_date_time_format(now, "%Y%m%d-%H%M%S");
  const std::string base = std::string(folder) + "/arbor-" + stamp;
  g_free(stamp);
  g_date_time_unref(now);
  std::string path = base + ".png";
  for (int n = 2; g_file_test(path.c_str(), G_FILE_TEST_EXISTS) && n < 1000; ++n)
    path = base + "-" + std::to_string(n) + ".png";
  cairo_surface_t* shown = layer.Over(picture);
  // Written under a hidden name and renamed, so that a viewer watching the
  // folder never opens a half-written file.
  const std::string partial = std::string(folder) + "/.arbor-screenshot.partial";
  if (cairo_surface_write_to_png(shown, partial.c_str()) == CAIRO_STATUS_SUCCESS &&
      std::rename(partial.c_str(), path.c_str()) == 0) {
    std::fprintf(stderr, "arbor: the window's picture is saved as %s\n", path.c_str());
  } else {
    std::remove(partial.c_str());
    std::fprintf(stderr, "arbor: cannot save the window's picture as %s\n", path.c_str());
  }
  cairo_surface_destroy(shown);
}

// The main window's keys and the dialog windows' alike.
gboolean OnKey(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (event->type == GDK_KEY_PRESS && event->keyval == GDK_KEY_F12) SaveScreenshot(impl->picture, impl->layer);
  const std::uint32_t serial = impl->controls.HoldKey(*event);
  impl->KeyEvent(event, serial);
  // A held key reaches the focused control only through ReplayKey: no
  // toolkit focus move on Tab.
  if (serial != 0) return TRUE;
  // A control with the focus gets the key too (typing in an edit); the
  // world gets no toolkit key handling (focus moves, mnemonics).
  return impl->controls.HasFocus(GTK_WINDOW(window)) ? FALSE : TRUE;
}

void OnCommit(GtkIMContext*, const gchar* text, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  for (const gchar* p = text; p && *p; p = g_utf8_next_char(p)) impl->PushCharacter(g_utf8_get_char(p));
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  impl->pressed.fill(std::nullopt);  // the keyboard's own states count again
  if (impl->im) gtk_im_context_focus_in(impl->im);
  HostEvent e;
  e.type = HostEvent::Type::FocusGained;
  impl->Push(e);
  return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (impl->im) gtk_im_context_focus_out(impl->im);
  return FALSE;
}

void OnKeymapState(GdkKeymap*, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  for (int lock = 0; lock < kLockCount; ++lock)
    if (impl->pressed[lock] && *impl->pressed[lock] == impl->RealLock(lock)) impl->pressed[lock].reset();
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
    impl->full_screen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    impl->ShowStatus();
  }
  return FALSE;
}

gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button != GDK_BUTTON_PRIMARY && event->button != GDK_BUTTON_SECONDARY) return FALSE;
  HostEvent e;
  e.type = HostEvent::Type::MouseButton;
  e.button = event->button == GDK_BUTTON_PRIMARY ? HostEvent::Button::Left : HostEvent::Button::Right;
  switch (event->type) {
    case GDK_BUTTON_PRESS: e.press = HostEvent::Press::Down; break;
    case GDK_2BUTTON_PRESS: e.press = HostEvent::Press::Double; break;
    case GDK_BUTTON_RELEASE: e.press = HostEvent::Press::Up; break;
    default: return TRUE;  // a third click is a plain press, which has come already
  }
  auto* impl = static_cast<Impl*>(data);
  e.x_px = impl->pointer_x = Pixel(event->x);
  e.y_px = impl->pointer_y = Pixel(event->y);
  impl->Push(e);
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  HostEvent e;
  e.type = HostEvent::Type::MouseMove;
  e.x_px = impl->pointer_x = Pixel(event->x);
  e.y_px = impl->pointer_y = Pixel(event->y);
  impl->Push(e);
  return TRUE;
}

gboolean OnCrossing(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  impl->pointer_x = Pixel(event->x);
  impl->pointer_y = Pixel(event->y);
  return FALSE;
}

// The controls' layer passes on what happens where no control is.
gboolean OnLayerButton(GtkWidget* w, GdkEventButton* event, gpointer data) {
  return static_cast<Impl*>(data)->controls.OnLayer(event->window) ? OnButton(w, event, data) : FALSE;
}
gboolean OnLayerMotion(GtkWidget* w, GdkEventMotion* event, gpointer data) {
  return static_cast<Impl*>(data)->controls.OnLayer(event->window) ? OnMotion(w, event, data) : FALSE;
}

void OnSize(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (impl->picture && allocation->width == impl->width && allocation->height == impl->height) return;
  impl->ResizePicture(allocation->width, allocation->height);
  if (impl->wanted_width > 0) {
    impl->wanted_width = allocation->width;
    impl->wanted_height = allocation->height;
  }
  HostEvent e;
  e.type = HostEvent::Type::Resize;
  impl->Push(e);
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  std::uint32_t face = 0;
  if (impl->controls.FaceShown(face)) {
    cairo_set_source_rgb(cr, (face >> 16 & 255) / 255.0, (face >> 8 & 255) / 255.0, (face & 255) / 255.0);
  } else if (impl->picture) {
    cairo_set_source_surface(cr, impl->picture, 0, 0);
  } else {
    cairo_set_source_rgb(cr, 0, 0, 0);
  }
  cairo_paint(cr);
  // The 3D frame covers the picture as a window of its own would.
  impl->layer.Paint(cr);
  return TRUE;
}

// The timer source only wakes the loop; NextEvent turns the deadline into
// a tick.
gboolean TimerDispatch(GSource* source, GSourceFunc, gpointer) {
  g_source_set_ready_time(source, -1);
  return G_SOURCE_CONTINUE;
}

GSourceFuncs kTimerFuncs = {nullptr, nullptr, TimerDispatch, nullptr, nullptr, nullptr};

}  // namespace

void DesktopHost::Impl::KeyEvent(GdkEventKey* event, std::uint32_t serial) {
  const bool press = event->type == GDK_KEY_PRESS;
  GdkEventKey key = *event;
  // A Num Lock the program set, which the keyboard does not have: the
  // keypad reads as it would with it.
  if (desktop::IsKeypadKeyval(key.keyval) && wanted[kNum] && *wanted[kNum] != Actual(kNum)) {
    const auto state = static_cast<GdkModifierType>(key.state ^ kNumLockMask);
    guint keyval = 0;
    if (gdk_keymap_translate_keyboard_state(keymap, key.hardware_keycode, state, key.group, &keyval, nullptr,
                                            nullptr, nullptr)) {
      key.keyval = keyval;
      key.state = state;
    }
  }
  guint base = 0;
  gdk_keymap_translate_keyboard_state(keymap, key.hardware_keycode,
                                      static_cast<GdkModifierType>(key.state & kNumLockMask), key.group, &base,
                                      nullptr, nullptr, nullptr);
  const std::uint32_t evdev = key.hardware_keycode >= 8 ? key.hardware_keycode - 8u : 0u;
  const desktop::VirtualKey vk = desktop::MapKey(key.keyval, base, evdev);

  if (vk.code != 0) {
    HostEvent e;
    e.type = press ? HostEvent::Type::KeyDown : HostEvent::Type::KeyUp;
    e.virtual_key = vk.code;
    e.extended = vk.extended;
    e.scan_code = vk.scan_code;
    e.key_serial = press ? serial : 0;
    // As Windows' system keys: Alt itself and every key while Alt is held.
    e.alt = (key.state & GDK_MOD1_MASK) != 0 || key.keyval == GDK_KEY_Alt_L || key.keyval == GDK_KEY_Alt_R ||
            key.keyval == GDK_KEY_Meta_L || key.keyval == GDK_KEY_Meta_R;
    Push(e);
  }
  if (!press) {
    if (vk.code == kVkInsert) insert_down = false;
    if (im) gtk_im_context_filter_keypress(im, &key);
    return;
  }
  switch (vk.code) {
    case kVkCapsLock: LockPressed(kCaps, (key.state & GDK_LOCK_MASK) != 0); break;
    case kVkNumLock: LockPressed(kNum, (key.state & kNumLockMask) != 0); break;
    case kVkScrollLock: LockPressed(kScroll, Actual(kScroll)); break;
    case kVkInsert:
      if (!insert_down) insert = !insert;  // not again while the key repeats
      insert_down = true;
      break;
  }
  Characters(&key, base);
}

// The characters a key press types, after its key: what the input method
// commits, and the control characters Windows gives for Enter, Backspace,
// Tab, Escape and Control with a letter; with Alt, the key's character.
void DesktopHost::Impl::Characters(GdkEventKey* key, guint base_keyval) {
  const bool control = (key->state & GDK_CONTROL_MASK) != 0;
  const bool alt = (key->state & GDK_MOD1_MASK) != 0;
  if (control || alt) {
    if (control && !alt && base_keyval >= 'a' && base_keyval <= 'z') PushCharacter(base_keyval - 'a' + 1);
    if (alt && !control) {
      gunichar c = gdk_keyval_to_unicode(key->keyval);
      if (c >= 0x20 && c != 0x7F) PushCharacter(c);
    }
    return;
  }
  if (im && gtk_im_context_filter_keypress(im, key)) return;
  gunichar c = gdk_keyval_to_unicode(key->keyval);
  if (c == 8 || c == 9 || c == 13 || c == 27) PushCharacter(c);
}

void DesktopHost::Impl::Destroy() {
  const bool had_window = window != nullptr;
  controls.Detach();
  if (window) {
    destroying = true;
    gtk_widget_destroy(window);
    destroying = false;
    window = area = status = nullptr;
    covering = false;
  }
  if (im) {
    g_signal_handlers_disconnect_by_data(im, this);
    gtk_im_context_set_client_window(im, nullptr);
    g_object_unref(im);
    im = nullptr;
  }
  if (keymap_handler != 0) g_signal_handler_disconnect(keymap, keymap_handler);
  keymap_handler = 0;
  keymap = nullptr;
  ReleasePicture();
  layer.Hide();
  if (had_window) Drain();  // the window leaves the screen now, not when the process ends
}

DesktopHost::DesktopHost() : impl_(std::make_unique<Impl>()) {
  music_stream_.music = &music_;
  music_.SetOutput(&music_stream_);
}

DesktopHost::~DesktopHost() {
  StopTicks();
  impl_->Destroy();
}

bool DesktopHost::DisplayAvailable() { return Toolkit(); }

arbor::Controls& DesktopHost::Controls() { return impl_->controls; }

std::string DesktopHost::LibraryVersions() {
  return "GTK " + std::to_string(gtk_get_major_version()) + "." + std::to_string(gtk_get_minor_version()) + "." +
         std::to_string(gtk_get_micro_version()) + ", " + SdlAudio::Version();
}

bool DesktopHost::CreateMainWindow(const std::string& caption_utf8) {
  if (!Toolkit()) return false;
  Impl& m = *impl_;
  if (m.window) return true;
  m.previous_foreground = ActiveWindow();
  m.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!m.window) return false;
  gtk_window_set_title(GTK_WINDOW(m.window), caption_utf8.c_str());
  gtk_window_set_default_size(GTK_WINDOW(m.window), kDefaultWidth, kDefaultHeight);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  m.area = gtk_drawing_area_new();
  gtk_widget_set_hexpand(m.area, TRUE);
  gtk_widget_set_vexpand(m.area, TRUE);
  gtk_widget_add_events(m.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  m.status = gtk_statusbar_new();
  // Controls stand in a layer over the world's picture.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), m.area);
  m.controls.Attach(GTK_OVERLAY(overlay), m.area);
  gtk_box_pack_start(GTK_BOX(box), overlay, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(box), m.status, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(m.window), box);
  gtk_widget_set_no_show_all(m.status, TRUE);  // shown only with a text

  Impl* self = &m;
  g_signal_connect(m.window, "delete-event", G_CALLBACK(OnDelete), self);
  g_signal_connect(m.window, "destroy", G_CALLBACK(OnDestroy), self);
  g_signal_connect(m.window, "key-press-event", G_CALLBACK(OnKey), self);
  g_signal_connect(m.window, "key-release-event", G_CALLBACK(OnKey), self);
  m.controls.SetKeyHandler([self](GtkWidget* w, GdkEventKey* e) { return OnKey(w, e, self); });
  g_signal_connect(m.window, "focus-in-event", G_CALLBACK(OnFocusIn), self);
  g_signal_connect(m.window, "focus-out-event", G_CALLBACK(OnFocusOut), self);
  g_signal_connect(m.window, "window-state-event", G_CALLBACK(OnWindowState), self);
  g_signal_connect(m.controls.Layer(), "button-press-event", G_CALLBACK(OnLayerButton), self);
  g_signal_connect(m.controls.Layer(), "button-release-event", G_CALLBACK(OnLayerButton), self);
  g_signal_connect(m.controls.Layer(), "motion-notify-event", G_CALLBACK(OnLayerMotion), self);
  g_signal_connect(m.area, "button-press-event", G_CALLBACK(OnButton), self);
  g_signal_connect(m.area, "button-release-event", G_CALLBACK(OnButton), self);
  g_signal_connect(m.area, "motion-notify-event", G_CALLBACK(OnMotion), self);
  g_signal_connect(m.area, "enter-notify-event", G_CALLBACK(OnCrossing), self);
  g_signal_connect(m.area, "leave-notify-event", G_CALLBACK(OnCrossing), self);
  g_signal_connect(m.area, "size-allocate", G_CALLBACK(OnSize), self);
  g_signal_connect(m.area, "draw", G_CALLBACK(OnDraw), self);

  // The simple input method composes dead keys and answers at once, so a
  // key's characters follow the key in the queue.
  m.im = gtk_im_context_simple_new();
  g_signal_connect(m.im, "commit", G_CALLBACK(OnCommit), self);

  m.keymap = gdk_keymap_get_for_display(gtk_widget_get_display(m.window));
  m.keymap_handler = g_signal_connect(m.keymap, "state-changed", G_CALLBACK(OnKeymapState), self);

  m.ShowStatus();
  gtk_widget_show_all(m.window);
  gtk_im_context_set_client_window(m.im, gtk_widget_get_window(m.window));
  if (m.full_screen) m.ApplyFullScreen();
  m.Drain();
  return true;
}

void DesktopHost::SetCaption(const std::string& caption_utf8) {
  if (impl_->window) gtk_window_set_title(GTK_WINDOW(impl_->window), caption_utf8.c_str());
}

void DesktopHost::SetStatusText(const std::string& text_utf8, bool visible) {
  Impl& m = *impl_;
  m.status_wanted = visible;
  if (!m.status) return;
  GtkStatusbar* bar = GTK_STATUSBAR(m.status);
  const guint context = gtk_statusbar_get_context_id(bar, "program");
  gtk_statusbar_remove_all(bar, context);
  gtk_statusbar_push(bar, context, text_utf8.c_str());
  m.ShowStatus();
}

int DesktopHost::ClientWidth() const { return impl_->width; }
int DesktopHost::ClientHeight() const { return impl_->height; }

// Full screen is a window at the desktop's size; the screen mode stays as
// the user has it.
void DesktopHost::SetFullScreen(bool on) {
  Impl& m = *impl_;
  m.full_screen = on;
  m.ShowStatus();
  m.ApplyFullScreen();
}

bool DesktopHost::FullScreen() const { return impl_->full_screen; }

void DesktopHost::DestroyMainWindow() { impl_->Destroy(); }

void DesktopHost::PointerPosition(int& x_px, int& y_px) const {
  x_px = impl_->pointer_x;
  y_px = impl_->pointer_y;
}

void DesktopHost::MovePointer(int x_px, int y_px) {
  Impl& m = *impl_;
  m.pointer_x = x_px;
  m.pointer_y = y_px;
  GdkWindow* w = m.area ? gtk_widget_get_window(m.area) : nullptr;
  if (!w) return;
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(w, &origin_x, &origin_y);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(w)));
  if (pointer) gdk_device_warp(pointer, gdk_window_get_screen(w), origin_x + x_px, origin_y + y_px);
}

ToggleStates DesktopHost::Toggles() const {
  const Impl& m = *impl_;
  ToggleStates t;
  t.caps_lock = m.Effective(kCaps);
  t.num_lock = m.Effective(kNum);
  t.scroll_lock = m.Effective(kScroll);
  t.insert = m.insert;
  return t;
}

// The program's wishes stay with the program: the keyboard's own lock
// states are never changed.
void DesktopHost::SetToggles(const ToggleStates& states) {
  Impl& m = *impl_;
  const bool want[kLockCount] = {states.caps_lock, states.num_lock, states.scroll_lock};
  for (int lock = 0; lock < kLockCount; ++lock) {
    if (want[lock] == m.Actual(lock)) m.wanted[lock].reset();
    else m.wanted[lock] = want[lock];
  }
  m.insert = states.insert;
}

void DesktopHost::StartTicks(std::uint32_t period_ms) {
  Impl& m = *impl_;
  StopTicks();
  m.period_us = std::int64_t{period_ms} * 1000;
  m.deadline_us = g_get_monotonic_time() + m.period_us;
  m.ticking = true;
  m.timer = g_source_new(&kTimerFuncs, sizeof(GSource));
  g_source_set_ready_time(m.timer, -1);
  g_source_attach(m.timer, nullptr);
}

void DesktopHost::StopTicks() {
  Impl& m = *impl_;
  m.ticking = false;
  if (m.timer) {
    g_source_destroy(m.timer);
    g_source_unref(m.timer);
    m.timer = nullptr;
  }
}

bool DesktopHost::TimerPending() { return impl_->TickDue(g_get_monotonic_time()); }

bool DesktopHost::NextEvent(HostEvent& event, bool wait) {
  Impl& m = *impl_;
  m.Drain();
  for (;;) {
    if (!m.queue.empty()) {
      event = m.queue.front();
      m.queue.pop_front();
      return true;
    }
    // As with Windows' timer, a tick comes when nothing else is waiting.
    const std::int64_t now = g_get_monotonic_time();
    if (m.TickDue(now)) {
      ++m.ticks;
      m.deadline_us += m.period_us;  // from the deadline, not from now: no drift
      if (now - m.deadline_us > kMaxLagPeriods * m.period_us) m.deadline_us = now + m.period_us;
      event = HostEvent{};
      event.type = HostEvent::Type::Tick;
      return true;
    }
    if (!wait) return false;
    if (m.ticking) g_source_set_ready_time(m.timer, m.deadline_us);
    g_main_context_iteration(nullptr, TRUE);
  }
}

std::uint64_t DesktopHost::TickCount() const { return impl_->ticks; }

// Expose events repaint from the kept picture; input joins the queue for
// later; the timer source stays asleep until NextEvent wakes it.
void DesktopHost::KeepPainted() {
  impl_->Drain();
  for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

bool DesktopHost::ChooseFile(const FileDialogRequest& request, std::string& path) {
  impl_->BeforeDialog();
  const bool chosen = RunFileChooser(impl_->Parent(), request, path);
  impl_->AfterDialog();
  return chosen;
}

int DesktopHost::ShowMessageBox(const MessageBoxRequest& request) {
  if (!Toolkit()) return request.DefaultCode();
  impl_->BeforeDialog();
  const int code = RunMessageBox(impl_->Parent(), request);
  impl_->AfterDialog();
  return code;
}

bool DesktopHost::AskText(const InputDialogRequest& request, std::string& text_utf8) {
  if (!Toolkit()) return Host::AskText(request, text_utf8);
  impl_->BeforeDialog();
  const bool accepted = RunInputDialog(impl_->Parent(), request, text_utf8);
  impl_->AfterDialog();
  return accepted;
}

void DesktopHost::PresentMainWindow() {
  Impl& m = *impl_;
  // A window the program hid stays hidden: coming to the front does not
  // show it.
  if (!m.window || !gtk_widget_get_visible(m.window)) return;
  gtk_window_deiconify(GTK_WINDOW(m.window));
  gtk_window_present(GTK_WINDOW(m.window));
  m.Drain();
}

void DesktopHost::RestorePreviousForeground() {
#ifdef GDK_WINDOWING_X11
  Impl& m = *impl_;
  GdkDisplay* display = gdk_display_get_default();
  if (m.previous_foreground == 0 || !display || !GDK_IS_X11_DISPLAY(display)) return;
  // Null when that window is gone.
  GdkWindow* previous = gdk_x11_window_foreign_new_for_display(display, m.previous_foreground);
  if (!previous) return;
  gdk_window_focus(previous, GDK_CURRENT_TIME);
  g_object_unref(previous);
  m.Drain();
#endif
}

bool DesktopHost::PrintPicture(const PrintRequest& request) {
  return RunPrintDialog(impl_->window ? GTK_WINDOW(impl_->window) : nullptr, request);
}

}  // namespace arbor

// ---- The picture area ----

namespace arbor {

void DesktopHost::Impl::ReleasePicture() {
  if (picture) cairo_surface_destroy(picture);
  picture = nullptr;
}

void DesktopHost::Impl::ResizePicture(int new_width, int new_height) {
  ReleasePicture();
  width = std::max(new_width, 1);
  height = std::max(new_height, 1);
  picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) ReleasePicture();  // painted black
}

// The picture is scaled straight into the window's surface.
void DesktopHost::ShowPicture(const PictureFrame& frame, std::span<const PictureRect> rects) {
  Impl& m = *impl_;
  if (!m.picture || !m.area || rects.empty()) return;
  cairo_surface_flush(m.picture);
  const PixelTarget target{reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(m.picture)), m.width,
                           m.height, cairo_image_surface_get_stride(m.picture) / 4};
  for (const PictureRect& rect : rects) {
    const ClientArea a = m.scaler.Draw(frame, rect, target);
    if (a.Empty()) continue;
    cairo_surface_mark_dirty_rectangle(m.picture, a.x1, a.y1, a.x2 - a.x1, a.y2 - a.y1);
    gtk_widget_queue_draw_area(m.area, a.x1, a.y1, a.x2 - a.x1, a.y2 - a.y1);
  }
}

void DesktopHost::ClearClient() {
  Impl& m = *impl_;
  if (!m.picture || !m.area) return;
  cairo_t* cr = cairo_create(m.picture);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  gtk_widget_queue_draw(m.area);
}

// The window grows or shrinks around its centre so that the picture area
// gets the size; the allocation that follows reports the new size.
void DesktopHost::SetClientSize(int width, int height) {
  Impl& m = *impl_;
  if (!m.window || !m.area || m.full_screen) return;
  GtkWindow* w = GTK_WINDOW(m.window);
  const bool first = m.wanted_width == 0;
  m.wanted_width = std::max(width, 1);
  m.wanted_height = std::max(height, 1);
  if (m.wanted_width == m.width && m.wanted_height == m.height) return;
  int x = 0, y = 0;
  gtk_window_get_position(w, &x, &y);
  GdkWindow* gdk_window = gtk_widget_get_window(m.window);
  const GdkWindowState state = gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState(0);
  // Kept on the desktop: a window that grows around its centre must not
  // lose its top-left corner (and with it the title bar) off the screen.
  // The first size is the window's own, not a change of it.
  if (!first && !(state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED)))
    gtk_window_move(w, std::max(x + (m.width - m.wanted_width) / 2, 0), std::max(y + (m.height - m.wanted_height) / 2, 0));
  m.FitWindow();
  m.Drain();
}

// Only where the frame was and where it is now is drawn again.
void DesktopHost::ShowSceneLayer(const SceneLayer& layer) {
  Impl& m = *impl_;
  const cairo_rectangle_int_t before = m.layer.Area();
  m.layer.Show(layer);
  const cairo_rectangle_int_t& now = m.layer.Area();
  m.RepaintArea(now);
  if (before.x != now.x || before.y != now.y || before.width != now.width || before.height != now.height)
    m.RepaintArea(before);
}

void DesktopHost::HideSceneLayer() {
  Impl& m = *impl_;
  m.RepaintArea(m.layer.Area());
  m.layer.Hide();
}

void DesktopHost::ShowMainWindow(bool shown) {
  Impl& m = *impl_;
  if (!m.window) return;
  if (shown) gtk_widget_show(m.window);
  else gtk_widget_hide(m.window);
  m.Drain();
}

bool DesktopHost::CaptureDesktop(int x, int y, int width, int height, std::vector<std::uint8_t>& rgb) {
  Impl& m = *impl_;
  rgb.assign(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 3, 0);
  if (!m.area || width <= 0 || height <= 0) return false;
  GdkWindow* area_window = gtk_widget_get_window(m.area);
  GdkWindow* root = gdk_get_default_root_window();
  if (!area_window || !root) return false;
  // Where the picture area is on the desktop (the window may be hidden:
  // its last position still says where).
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(area_window, &origin_x, &origin_y);
  const int root_width = gdk_window_get_width(root), root_height = gdk_window_get_height(root);
  const int left = origin_x + x, top = origin_y + y;
  const int x1 = std::max(left, 0), y1 = std::max(top, 0);
  const int x2 = std::min(left + width, root_width), y2 = std::min(top + height, root_height);
  if (x1 >= x2 || y1 >= y2) return true;  // all of it outside the desktop: black
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, x1, y1, x2 - x1, y2 - y1);
  if (!shot) return false;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* data = gdk_pixbuf_read_pixels(shot);
  for (int row = y1; row < y2; ++row)
    for (int col = x1; col < x2; ++col) {
      const guchar* in = data + static_cast<std::ptrdiff_t>(row - y1) * stride + (col - x1) * channels;
      std::uint8_t* out = &rgb[(static_cast<std::size_t>(row - top) * width + (col - left)) * 3];
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  g_object_unref(shot);
  return true;
}

bool DesktopHost::RenderText(const FontRequest& font, const std::string& text_utf8, TextMask& out) {
  return RenderTextLine(font, text_utf8, out);
}

}  // namespace arbor
