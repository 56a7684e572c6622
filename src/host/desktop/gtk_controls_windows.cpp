// GtkControls: the dialog windows, their frames and states, and the find
// dialog.
#include <vector>

#include "host/desktop/gtk_controls.h"

namespace arbor {
namespace {

// A window not yet realized has no GdkWindow and reads as state 0, so WindowMaximised and
// WindowMinimised give false for it and for an unknown handle.
GdkWindowState StateOf(GtkWindow* window) {
  GdkWindow* gdk = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

}  // namespace

DialogWindow* GtkControls::FindDialogWindow(std::uint32_t handle) const {
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Handle 0 is the main window's layer; other handles come from the dialog's record, so a closed
// dialog's handle gives nullptr.
GtkWidget* GtkControls::LayerOf(std::uint32_t window) const {
  if (window == 0) return layer_;
  const DialogWindow* d = FindDialogWindow(window);
  return d ? d->layer : nullptr;
}

// For 0, the toplevel of the layer; gtk_widget_get_toplevel returns the widget itself when it sits
// in no window, hence the GTK_IS_WINDOW check, and before Attach there is no layer and so nullptr.
GtkWindow* GtkControls::Window(std::uint32_t window) const {
  if (window != 0) {
    const DialogWindow* d = FindDialogWindow(window);
    return d ? GTK_WINDOW(d->window) : nullptr;
  }
  GtkWidget* top = layer_ ? gtk_widget_get_toplevel(layer_) : nullptr;
  return top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// Fails with 0 before Attach or for an unknown parent. Signals are connected and the record is
// stored before the window is placed and shown, so events from showing it already find its handle
// in windows_.
std::uint32_t GtkControls::CreateWindow(const WindowSpec& spec) {
  GtkWindow* owner = layer_ ? Window(spec.parent) : nullptr;
  if (!owner) return 0;
  auto dialog = std::make_unique<DialogWindow>();
  DialogWindow& d = *dialog;
  BuildDialogWindow(d, owner, spec);
  d.handle = next_handle_++;
  g_signal_connect(d.window, "delete-event", G_CALLBACK(OnDialogDelete), this);
  g_signal_connect(d.window, "key-press-event", G_CALLBACK(OnDialogKey), this);
  g_signal_connect(d.window, "key-release-event", G_CALLBACK(OnDialogKey), this);
  windows_.emplace(d.handle, std::move(dialog));
  PlaceDialogWindow(GTK_WINDOW(d.window), area_, spec.x, spec.y, spec.width, spec.height);
  gtk_widget_show_all(d.window);
  return d.handle;
}

// The window's own dialogs go first, then its controls, then the window.
void GtkControls::DestroyWindow(std::uint32_t handle) {
  // Children are collected first because each recursive call erases from windows_, which would
  // break an iteration over it.
  std::vector<std::uint32_t> children;
  for (const auto& [h, dialog] : windows_)
    if (dialog->parent == handle) children.push_back(h);
  for (std::uint32_t child : children) DestroyWindow(child);
  for (auto it = records_.begin(); it != records_.end();) {
    if (it->second->window != handle) {
      ++it;
      continue;
    }
    Release(*it->second);
    it = records_.erase(it);
  }
  auto it = windows_.find(handle);
  if (it == windows_.end()) return;
  GtkWidget* window = it->second->window;
  windows_.erase(it);
  // Handlers are cut before destruction so that no delete or key callback of this object runs for
  // a window no longer in windows_.
  g_signal_handlers_disconnect_by_data(window, this);
  gtk_widget_destroy(window);
}

// The user's close button asks; the program decides.
gboolean GtkControls::OnDialogDelete(GtkWidget* window, GdkEvent*, gpointer self) {
  // Returning TRUE stops GTK's default handler from destroying the window; a window not found in
  // windows_ sends no report.
  auto& controls = *static_cast<GtkControls*>(self);
  for (const auto& [handle, dialog] : controls.windows_) {
    if (dialog->window != window) continue;
    if (controls.sink_) controls.sink_(ControlReport{handle, dialog->id, ControlSignal::CloseRequested, 0,
                                                     ScrollType::EndScroll, {}});
    break;
  }
  return TRUE;
}

gboolean GtkControls::OnDialogKey(GtkWidget* window, GdkEventKey* event, gpointer self) {
  auto& controls = *static_cast<GtkControls*>(self);
  return controls.key_handler_ ? controls.key_handler_(window, event) : FALSE;
}

// The window's content: the user can act on nothing in it, keys still
// reach the program.
void GtkControls::SetWindowEnabled(std::uint32_t window, bool enabled) {
  // Handle 0 reaches the main window's child too; a window without a child is left as it is.
  GtkWindow* w = Window(window);
  GtkWidget* content = w ? gtk_bin_get_child(GTK_BIN(w)) : nullptr;
  if (content) gtk_widget_set_sensitive(content, enabled);
}

// Dialogs only: the main window's size is the host's (SetClientSize).
void GtkControls::SetWindowFrame(std::uint32_t window, const WindowFrame& frame) {
  if (window != 0 && Window(window)) SetDialogFrame(Window(window), frame);
}

void GtkControls::SetWindowTopmost(std::uint32_t window, bool topmost) {
  if (GtkWindow* w = Window(window)) gtk_window_set_keep_above(w, topmost);
}

// Both requests go to the window manager, so WindowMaximised can report the old state until it has
// applied them; an unknown handle does nothing.
void GtkControls::SetWindowMaximised(std::uint32_t window, bool on) {
  GtkWindow* w = Window(window);
  if (w && on) gtk_window_maximize(w);
  else if (w) gtk_window_unmaximize(w);
}

void GtkControls::SetWindowMinimised(std::uint32_t window, bool on) {
  GtkWindow* w = Window(window);
  if (w && on) gtk_window_iconify(w);
  else if (w) gtk_window_deiconify(w);
}

bool GtkControls::WindowMaximised(std::uint32_t window) {
  return (StateOf(Window(window)) & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

bool GtkControls::WindowMinimised(std::uint32_t window) {
  return (StateOf(Window(window)) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

// An empty or bad image takes the icon away.
void GtkControls::SetWindowIcon(std::uint32_t window, const ControlImage& icon) {
  GtkWindow* w = Window(window);
  if (!w) return;
  // gtk_window_set_icon takes its own reference, so ours is dropped; a null pixbuf clears the
  // icon.
  GdkPixbuf* pixbuf = NewWindowIcon(icon);
  gtk_window_set_icon(w, pixbuf);
  if (pixbuf) g_object_unref(pixbuf);
}

bool GtkControls::ShowFind(const FindRequest& request, std::int32_t id, std::uint32_t handle) {
  // The find dialog always belongs to the main window, which is nullptr before Attach.
  return find_.Show(Window(0), request, id, handle);
}

void GtkControls::CloseFind() { find_.Close(); }

}  // namespace arbor
