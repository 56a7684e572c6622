// The font families the system has, for programs that list them.
#pragma once

#include <string>
#include <vector>

namespace arbor {

// The names of the installed font families (fontconfig through Pango),
// sorted by byte value, each once.
std::vector<std::string> InstalledFontFamilies();

}  // namespace arbor
