// The message box and the text input dialog as GTK dialogs.
#pragma once

#include <string>

#include <gtk/gtk.h>

#include "host/dialogs.h"

namespace arbor {

// Runs a modal message box over `parent` (may be null); the code of the
// pressed button. Escape and the close button give the request's close
// code; a box without one stays until a button is pressed.
int RunMessageBox(GtkWindow* parent, const MessageBoxRequest& request);

// Runs the modal input dialog; true with the entry's text for OK, false for
// Cancel, Escape or the close button.
bool RunInputDialog(GtkWindow* parent, const InputDialogRequest& request, std::string& text_utf8);

// Pixels of dialog units for the dialog's font (8-point sans): the base
// units are the font's average letter width and its line height, and a
// dialog unit is a quarter of the one across, an eighth of the other down.
struct DialogUnits {
  int base_x = 6, base_y = 13;
  int X(int units) const { return (units * base_x + 2) / 4; }
  int Y(int units) const { return (units * base_y + 4) / 8; }
};
DialogUnits MeasureDialogUnits(GtkWidget* widget);

}  // namespace arbor
