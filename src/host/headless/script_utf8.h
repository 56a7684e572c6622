// UTF-8 in input scripts.
#pragma once

#include <string_view>
#include <vector>

namespace arbor {

// The code points of a UTF-8 text; false when it is not UTF-8.
bool DecodeUtf8(std::string_view s, std::vector<char32_t>& out);

}  // namespace arbor
