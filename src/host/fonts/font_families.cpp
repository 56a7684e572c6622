/*
 * Lists the installed font families from Pango's default cairo font map, dropping empty names,
 * then sorts them by byte value and removes duplicates. Versions reports the cairo and Pango
 * library versions as one string.
 */
#include "host/fonts/pango_text.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace arbor::pango {

std::vector<std::string> InstalledFontFamilies() {
  std::vector<std::string> names;
  PangoFontMap* map = pango_cairo_font_map_get_default();  // owned by Pango
  if (map == nullptr) return names;
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(map, &families, &count);
  for (int i = 0; i < count; ++i) {
    const char* name = pango_font_family_get_name(families[i]);
    if (name != nullptr && *name != '\0') names.emplace_back(name);
  }
  // Only the array is freed; the families belong to the font map.
  g_free(families);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::string Versions() {
  return std::string("cairo ") + cairo_version_string() + ", Pango " + pango_version_string();
}

}  // namespace arbor::pango
