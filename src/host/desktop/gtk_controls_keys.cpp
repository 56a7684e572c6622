// GtkControls: the keys held back from the widgets until the core gives
// them back.
#include "host/desktop/gtk_controls.h"

namespace arbor {

std::uint32_t GtkControls::HoldKey(const GdkEventKey& key) {
  if (records_.empty() || key.type != GDK_KEY_PRESS || !IsHeldKey(key)) return 0;
  return held_.Hold(key);
}

// To the focus of the window the key was pressed in, and up from there;
// the window's own bindings (focus moves, mnemonics) stay out of it. A
// window gone since gets nothing.
void GtkControls::ReplayKey(std::uint32_t key_serial) {
  GdkEvent* event = held_.Take(key_serial);
  if (!event) return;
  GdkWindow* gdk = event->key.window;
  gpointer owner = nullptr;
  if (gdk && !gdk_window_is_destroyed(gdk)) gdk_window_get_user_data(gdk, &owner);
  GtkWidget* top = owner && GTK_IS_WIDGET(owner) ? gtk_widget_get_toplevel(GTK_WIDGET(owner)) : nullptr;
  bool ours = top != nullptr && GTK_WIDGET(Window(0)) == top;
  for (const auto& [handle, dialog] : windows_) ours = ours || dialog->window == top;
  if (ours) gtk_window_propagate_key_event(GTK_WINDOW(top), &event->key);
  gdk_event_free(event);
}

}  // namespace arbor
