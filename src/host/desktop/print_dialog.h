// Printing a picture through the toolkit's print dialog.
#pragma once

#include <gtk/gtk.h>

#include "host/host.h"

namespace arbor {

bool RunPrintDialog(GtkWindow* parent, const PrintRequest& request);

}  // namespace arbor
