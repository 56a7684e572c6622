/*
 * Builds the CSS for controls. InstallCompactStyle adds one screen-wide compact stylesheet that
 * applies only below the layer named arbor-controls. NewFontProvider and NewColourProvider make
 * one provider each for a control's font and colours. AttachProvider and DetachProvider add or
 * remove such a provider on a widget and, through a recursive walk, on all its internal children.
 * Attached providers sit one step above application priority, so they override the compact sheet.
 * ToolkitText makes program strings fit to pass to GTK.
 */
#include "host/desktop/control_style.h"

#include <algorithm>
#include <cstdio>

namespace arbor {
namespace {

// A longer text is cut: no control shows more, and the toolkit's layout
// time grows with it.
constexpr std::size_t kLongestText = 1 << 20;

// The dialog font's size, small paddings and no minimum sizes beyond what the parts need, so that
// an 80 x 24 button, a 128 x 21 edit or a 128 x 16 check box keep the size
// programs give them.
constexpr const char* kCompactCss = R"css(
#arbor-controls { font-size: 12px; }
#arbor-controls button, #arbor-controls entry, #arbor-controls combobox button {
  min-height: 0; min-width: 0; padding: 0 3px;
}
#arbor-controls checkbutton, #arbor-controls radiobutton { min-height: 0; padding: 0; }
#arbor-controls check, #arbor-controls radio {
  min-width: 12px; min-height: 12px; margin: 0 4px 0 0; padding: 0;
}
#arbor-controls notebook tab { min-height: 0; min-width: 0; padding: 2px 6px; }
#arbor-controls notebook header.top tabs { margin: 0; }
#arbor-controls scale { min-height: 0; min-width: 0; padding: 4px; }
#arbor-controls scale slider { min-width: 14px; min-height: 14px; margin: -6px; }
#arbor-controls progressbar trough, #arbor-controls progressbar progress { min-height: 0; min-width: 0; }
#arbor-controls scrollbar slider { min-width: 6px; min-height: 6px; }
#arbor-controls frame > label { padding: 0; }
)css";

// Bundles a callback and its data so both pass through the single data pointer of
// gtk_container_forall.
struct Visit {
  void (*fn)(GtkWidget*, gpointer);
  gpointer data;
};

void ForEach(GtkWidget* widget, const Visit& visit);
void VisitChild(GtkWidget* child, gpointer visit) { ForEach(child, *static_cast<const Visit*>(visit)); }

// Internal children too: the label of a button, the entry of a combo box.
void ForEach(GtkWidget* widget, const Visit& visit) {
  visit.fn(widget, visit.data);
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), VisitChild, const_cast<Visit*>(&visit));
}

GtkCssProvider* FromText(const std::string& css) {
  GtkCssProvider* provider = gtk_css_provider_new();
  // Parse errors are not collected, and the provider is returned either way.
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  return provider;
}

std::string Hex(std::uint32_t rgb) {
  char text[8];
  // The top byte is masked off, so 0x12FF8000 gives "#ff8000"; the 8 bytes hold '#', six digits
  // and the NUL.
  std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
  return text;
}

// Other faces, including unknown ones, fall back to Liberation Sans.
const char* CssFamily(const std::string& face) {
  if (face == "Times New Roman") return "\"Liberation Serif\", serif";
  if (face == "Courier New") return "\"Liberation Mono\", monospace";
  if (face == "Impact") return "\"Liberation Sans Narrow\", \"Liberation Sans\", sans-serif";
  return "\"Liberation Sans\", sans-serif";
}

}  // namespace

void InstallCompactStyle(GdkScreen* screen) {
  static GtkCssProvider* provider = nullptr;
  // The static allows one install per process; later calls and a null screen do nothing.
  if (provider || !screen) return;
  provider = FromText(kCompactCss);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkCssProvider* NewFontProvider(const FontRequest& font) {
  // Heights outside 1..1000 become 16.
  const int size = font.height_px >= 1 && font.height_px <= 1000 ? font.height_px : 16;
  std::string decoration = font.underline ? "underline" : "";
  if (font.strike_out) decoration += decoration.empty() ? "line-through" : " line-through";
  // Both flags give "underline line-through" and neither gives "none". The size below uses integer
  // maths: 16 becomes 13px, and 1 becomes 0 plus the (size < 2) term, so 1px. The Impact face is
  // forced to bold.
  if (decoration.empty()) decoration = "none";
  // Windows sizes a font by its cell; the toolkit by its em, about 0.87 of
  // the cell for these faces.
  const std::string css = std::string("* { font-family: ") + CssFamily(font.face_utf8) +
                          "; font-size: " + std::to_string(size * 87 / 100 + (size < 2)) + "px; font-weight: " +
                          (font.bold || font.face_utf8 == "Impact" ? "bold" : "normal") +
                          "; font-style: " + (font.italic ? "italic" : "normal") +
                          "; text-decoration-line: " + decoration + "; }";
  return FromText(css);
}

GtkCssProvider* NewColourProvider(std::uint32_t text_rgb, std::uint32_t back_rgb) {
  const std::string back = Hex(back_rgb);
  // The text colour reaches every widget the provider is attached to. The background reaches only
  // nodes classed arbor-face (set in Decorate) and their text and view nodes, and background-image
  // none keeps a theme's image from covering the colour.
  return FromText("* { color: " + Hex(text_rgb) + "; } .arbor-face, .arbor-face text, .arbor-face view { " +
                  "background-color: " + back + "; background-image: none; }");
}

void AttachProvider(GtkWidget* widget, GtkCssProvider* provider) {
  ForEach(widget, Visit{[](GtkWidget* w, gpointer p) {
    // One above application priority, so these rules win over the compact stylesheet and the
    // theme.
    gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(p),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  }, provider});
}

void DetachProvider(GtkWidget* widget, GtkCssProvider* provider) {
  ForEach(widget, Visit{[](GtkWidget* w, gpointer p) {
    gtk_style_context_remove_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(p));
  }, provider});
}

std::string ToolkitText(const std::string& text) {
  // The text is cut at its first NUL; without one, find gives npos and min keeps the whole string.
  std::string clean = text.substr(0, std::min(text.size(), text.find('\0')));
  // A cut at 1 << 20 bytes can split a multi-byte sequence; the check below repairs it.
  if (clean.size() > kLongestText) clean.resize(kLongestText);
  if (g_utf8_validate(clean.data(), static_cast<gssize>(clean.size()), nullptr)) return clean;
  // Invalid bytes become U+FFFD in a newly allocated string, which is freed once copied.
  gchar* valid = g_utf8_make_valid(clean.data(), static_cast<gssize>(clean.size()));
  clean = valid;
  g_free(valid);
  return clean;
}

}  // namespace arbor
