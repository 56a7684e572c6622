#include "host/desktop/dialog_window.h"

#include <algorithm>
#include <string>

#include "host/desktop/control_style.h"

namespace arbor {
namespace {

constexpr int kIconSide = 32;
constexpr int kLargestSide = 32767;
constexpr int kLargestIconSide = 4096;

// The dialog face, behind the controls and in any part of the window the
// layer leaves.
GtkCssProvider* FaceProvider() {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, "window, layout { background-color: #f0f0f0; background-image: none; }", -1,
                                    nullptr);
    return p;
  }();
  return provider;
}

void PaintFace(GtkWidget* widget) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(FaceProvider()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

int Side(int size) { return std::clamp(size, 1, kLargestSide); }

// A window without a sizing border takes its content's size request as
// its size; a resizable one takes the size asked for and keeps no minimum.
void Fix(GtkWindow* window, int width, int height) {
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
  const bool fixed = !gtk_window_get_resizable(window);
  if (content) gtk_widget_set_size_request(content, fixed ? width : -1, fixed ? height : -1);
  gtk_window_resize(window, width, height);
}

}  // namespace

void BuildDialogWindow(DialogWindow& d, GtkWindow* owner, const WindowSpec& spec) {
  d.id = spec.id;
  d.parent = spec.parent;
  d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(d.window);
  gtk_window_set_title(w, ToolkitText(spec.caption_utf8).c_str());
  if (owner) gtk_window_set_transient_for(w, owner);
  gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_resizable(w, FALSE);  // as a WindowFrame starts; SetWindowFrame changes it
  // Positions name the client area's corner, not the frame's.
  gtk_window_set_gravity(w, GDK_GRAVITY_STATIC);
  d.layer = gtk_layout_new(nullptr, nullptr);
  gtk_widget_set_name(d.layer, kControlLayerName);  // the compact style applies in it too
  PaintFace(d.window);
  PaintFace(d.layer);
  gtk_container_add(GTK_CONTAINER(d.window), d.layer);
}

// X11 honours the position; Wayland gives placement to the compositor
// alone, and there the window goes where the compositor puts it.
void PlaceDialogWindow(GtkWindow* window, GtkWidget* main_area, int x, int y, int width, int height) {
  int origin_x = 0, origin_y = 0;
  GdkWindow* area = main_area ? gtk_widget_get_window(main_area) : nullptr;
  if (area) gdk_window_get_origin(area, &origin_x, &origin_y);
  const long left = long{origin_x} + std::clamp(x, -32768, 32767);
  const long top = long{origin_y} + std::clamp(y, -32768, 32767);
  gtk_window_move(window, static_cast<int>(std::clamp(left, -65536L, 65536L)),
                  static_cast<int>(std::clamp(top, -65536L, 65536L)));
  Fix(window, Side(width), Side(height));
}

// GTK sets the buttons through the window manager's hints (Motif
// functions): a manager that ignores them keeps its own buttons, and with
// no manager there are none. A window that cannot be resized cannot be
// maximised either.
void SetDialogFrame(GtkWindow* window, const WindowFrame& frame) {
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  gtk_window_set_resizable(window, frame.resizable);
  Fix(window, Side(width), Side(height));
  gtk_window_set_deletable(window, frame.close_box);
  const bool plain = !frame.minimise_box && !frame.maximise_box;
  gtk_window_set_type_hint(window, plain ? GDK_WINDOW_TYPE_HINT_DIALOG : GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_widget_realize(GTK_WIDGET(window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return;
  int functions = GDK_FUNC_MOVE;
  if (frame.resizable) functions |= GDK_FUNC_RESIZE;
  if (frame.minimise_box) functions |= GDK_FUNC_MINIMIZE;
  if (frame.maximise_box && frame.resizable) functions |= GDK_FUNC_MAXIMIZE;
  if (frame.close_box) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(functions));
}

GdkPixbuf* NewWindowIcon(const ControlImage& icon) {
  const bool fits = icon.width > 0 && icon.height > 0 && icon.width <= kLargestIconSide &&
                    icon.height <= kLargestIconSide &&
                    icon.argb.size() >= static_cast<std::size_t>(icon.width) * icon.height;
  if (!fits) return nullptr;
  GdkPixbuf* full = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height);
  if (!full) return nullptr;
  guchar* pixels = gdk_pixbuf_get_pixels(full);
  const int stride = gdk_pixbuf_get_rowstride(full);
  for (int y = 0; y < icon.height; ++y) {
    guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < icon.width; ++x) {
      const std::uint32_t p = icon.argb[static_cast<std::size_t>(y) * icon.width + x];
      row[4 * x] = p >> 16 & 255, row[4 * x + 1] = p >> 8 & 255, row[4 * x + 2] = p & 255, row[4 * x + 3] = p >> 24;
    }
  }
  if (icon.width == kIconSide && icon.height == kIconSide) return full;
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(full, kIconSide, kIconSide, GDK_INTERP_BILINEAR);
  g_object_unref(full);
  return scaled;
}

}  // namespace arbor
