// The player's dialog windows as GTK top-levels: a window over its owner
// with a controls layer of its own, the dialog face colour behind it.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

#include "host/controls.h"

namespace arbor {

struct DialogWindow {
  std::uint32_t handle = 0;
  std::int32_t id = 0;
  std::uint32_t parent = 0;      // 0: the main window
  GtkWidget* window = nullptr;   // the GtkWindow
  GtkWidget* layer = nullptr;    // the GtkLayout its controls stand in
};

// Builds the window (not yet shown) transient for `owner`; `dialog.window`
// and `dialog.layer` are set.
void BuildDialogWindow(DialogWindow& dialog, GtkWindow* owner, const WindowSpec& spec);

// Moves a window so that its client area's top-left corner is at (x, y)
// of the main window's client area `main_area`, and sizes the client area.
void PlaceDialogWindow(GtkWindow* window, GtkWidget* main_area, int x, int y, int width, int height);

// The sizing border and the caption's buttons, as far as the window
// manager lets a program choose them.
void SetDialogFrame(GtkWindow* window, const WindowFrame& frame);

// A 32 x 32 icon from the image; nullptr for an empty or bad image.
GdkPixbuf* NewWindowIcon(const ControlImage& icon);

}  // namespace arbor
