// How window controls look: a compact stylesheet so that every kind fits
// its default size, the programs' fonts and colours as style providers, and
// the texts made safe for the toolkit.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

#include "host/host.h"

namespace arbor {

// The name of the layer that holds the controls; the compact stylesheet
// applies below it only.
inline constexpr const char* kControlLayerName = "arbor-controls";

// Installs the compact stylesheet on the screen (once).
void InstallCompactStyle(GdkScreen* screen);

// A provider for the font; the face's metric-compatible family, the cell
// height as the font size in pixels. The width and the angle are not
// applied to widgets.
GtkCssProvider* NewFontProvider(const FontRequest& font);
// Text and background colours, 0x00RRGGBB.
GtkCssProvider* NewColourProvider(std::uint32_t text_rgb, std::uint32_t back_rgb);

// Adds or removes a provider on a widget and every widget inside it.
void AttachProvider(GtkWidget* widget, GtkCssProvider* provider);
void DetachProvider(GtkWidget* widget, GtkCssProvider* provider);

// Valid UTF-8 of a bounded length, without NULs.
std::string ToolkitText(const std::string& text);

}  // namespace arbor
