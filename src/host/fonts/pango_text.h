// Text lines and font families through Pango and cairo: what arbor-text.so
// provides behind RenderTextLine and InstalledFontFamilies.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace arbor::pango {

bool RenderTextLine(const FontRequest& font, const std::string& text_utf8, TextMask& out);
std::vector<std::string> InstalledFontFamilies();
std::string Versions();  // "cairo 1.16.0, Pango 1.50.12"

}  // namespace arbor::pango
