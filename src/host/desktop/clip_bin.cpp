/*
 * Registers a GtkEventBox subclass that reports a preferred size of zero every way, so only an
 * explicit size request counts. On allocation it moves its window to the given rectangle and lays
 * its child out from that window's corner at no less than the child's own minimum.
 */
#include "host/desktop/clip_bin.h"

#include <algorithm>

namespace arbor {
namespace {

struct ClipBin {
  GtkEventBox parent;
};
struct ClipBinClass {
  GtkEventBoxClass parent_class;
};

GType ClipBinType();

// Only the size request counts (gtk_widget_set_size_request adds it).
void NoWidth(GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 0; }
void NoHeight(GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 0; }
void NoHeightForWidth(GtkWidget*, gint, gint* minimum, gint* natural) { *minimum = *natural = 0; }

void Allocate(GtkWidget* widget, GtkAllocation* allocation) {
  gtk_widget_set_allocation(widget, allocation);
  // The bin's window takes the rectangle, at least one pixel each way.
  if (gtk_widget_get_realized(widget))
    gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y,
                           std::max(allocation->width, 1), std::max(allocation->height, 1));
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
  if (!child || !gtk_widget_get_visible(child)) return;
  int min_width = 0, min_height = 0;
  gtk_widget_get_preferred_width(child, &min_width, nullptr);
  // The child gets at least its minimum width and the height it needs at that width, and anything
  // past the rectangle is clipped.
  const int width = std::max(allocation->width, min_width);
  gtk_widget_get_preferred_height_for_width(child, width, &min_height, nullptr);
  GtkAllocation inside{0, 0, width, std::max(allocation->height, min_height)};
  gtk_widget_size_allocate(child, &inside);
}

void ClipBinClassInit(gpointer klass, gpointer) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->get_preferred_width = NoWidth;
  widget->get_preferred_height = NoHeight;
  widget->get_preferred_height_for_width = NoHeightForWidth;
  // The height-for-width function fits this slot as well and reports zero the same way.
  widget->get_preferred_width_for_height = NoHeightForWidth;
  widget->size_allocate = Allocate;
}

GType ClipBinType() {
  // The function-local static registers the type once, on first use.
  static const GType type = g_type_register_static_simple(GTK_TYPE_EVENT_BOX, "ArborClipBin", sizeof(ClipBinClass),
                                                          ClipBinClassInit, sizeof(ClipBin), nullptr, GTypeFlags(0));
  return type;
}

}  // namespace

GtkWidget* NewClipBin() { return GTK_WIDGET(g_object_new(ClipBinType(), nullptr)); }

}  // namespace arbor
