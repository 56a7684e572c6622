#include "host/headless/text_chars.h"

#include <algorithm>
#include <limits>

namespace arbor {
namespace {

// A continuation byte belongs to the character before it, when there is
// one to belong to.
bool Continues(std::string_view s, std::size_t at) {
  return at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
}

}  // namespace

std::int32_t CharCount(std::string_view utf8) {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i)
    if (!Continues(utf8, i)) ++count;
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

std::size_t CharOffset(std::string_view utf8, std::int32_t index) {
  std::int32_t seen = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (Continues(utf8, i)) continue;
    if (seen == index) return i;
    ++seen;
  }
  return utf8.size();
}

}  // namespace arbor
