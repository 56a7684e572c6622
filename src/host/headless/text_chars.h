// Character positions in the widgets' UTF-8 texts, as an edit counts them:
// one per code point. A stray byte counts as a character of its own, so a
// text that is not UTF-8 still has sound positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace arbor {

std::int32_t CharCount(std::string_view utf8);
// Where character `index` starts; the text's end for an index past it.
std::size_t CharOffset(std::string_view utf8, std::int32_t index);

}  // namespace arbor
