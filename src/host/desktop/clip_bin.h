// A container for one control: it asks for nothing but the size it is
// given, clips its child to that rectangle in a window of its own, and
// gives the child at least the child's minimum. So a control always covers
// exactly the rectangle the program placed it in, whatever its content
// wants, and the toolkit is never asked to squeeze a widget below its
// minimum.
#pragma once

#include <gtk/gtk.h>

namespace arbor {

GtkWidget* NewClipBin();

}  // namespace arbor
