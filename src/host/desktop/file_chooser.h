// The GTK file chooser for the program's open and save dialogs.
#pragma once

#include <string>

#include <gtk/gtk.h>

#include "host/host.h"

namespace arbor {

// Shows a modal chooser over `parent` (may be null); false when the user
// cancels. The path is the host path as the file system has it.
bool RunFileChooser(GtkWindow* parent, const FileDialogRequest& request, std::string& path);

// Whether a name matches a '*'/'?' mask, ignoring case ("*.*" matches all).
bool MatchesMask(const std::string& name, const std::string& mask);

}  // namespace arbor
