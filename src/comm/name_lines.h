// Lists of device and session names as programs read them: one name a line,
// the lines parted by CR LF and no break after the last.
#pragma once

#include <string>
#include <vector>

namespace arbor {

inline std::string JoinLines(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += "\r\n";
    out += name;
  }
  return out;
}

}  // namespace arbor
