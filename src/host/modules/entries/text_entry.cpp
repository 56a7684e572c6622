// arbor-text.so: text lines and font families through Pango and cairo.
#include "host/fonts/pango_text.h"
#include "host/modules/module_entries.h"

// Forwards to Pango; the drawn line goes into `out`, and the result says whether drawing
// succeeded.
extern "C" __attribute__((visibility("default"))) bool arbor_text_render(const arbor::FontRequest& font,
                                                                         const std::string& text_utf8,
                                                                         arbor::TextMask& out) {
  return arbor::pango::RenderTextLine(font, text_utf8, out);
}

// The font families as Pango lists them.
extern "C" __attribute__((visibility("default"))) std::vector<std::string> arbor_text_families() {
  return arbor::pango::InstalledFontFamilies();
}

extern "C" __attribute__((visibility("default"))) std::string arbor_text_version() { return arbor::pango::Versions(); }
