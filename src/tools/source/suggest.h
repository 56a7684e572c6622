// "Did you mean": the nearest of the names a place allows, for an error
// about a name that is none of them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace arbor::source {

// "; did you mean 'Name'?" for the candidate closest to `word` (case
// ignored; a few letters wrong, missing, extra or swapped), or "" when none
// is close enough to be a likely typo.
std::string DidYouMean(std::string_view word, std::span<const std::string_view> candidates);

}  // namespace arbor::source
