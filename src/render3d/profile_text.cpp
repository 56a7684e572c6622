#include <charconv>
#include <cmath>

#include "render3d/detail/revolve.h"

namespace arbor::detail {
namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == ',' || c == ';';
}

// One whole token as a number; false unless every character belongs to it.
bool ParseNumber(std::string_view token, double& value) {
  // from_chars takes a minus sign only; a plus is allowed before digits.
  if (token.size() > 1 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value) &&
         std::fabs(value) <= kMaxProfileCoordinate;
}

}  // namespace

std::vector<ProfilePoint> ParseProfile(std::string_view text) {
  std::vector<ProfilePoint> points;
  double pending = 0;
  bool have_radius = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    double value;
    if (!ParseNumber(text.substr(i, end - i), value)) return {};
    i = end;
    if (!have_radius) {
      pending = value;
      have_radius = true;
      continue;
    }
    if (points.size() == kMaxProfilePoints) return {};
    points.push_back({pending, value});
    have_radius = false;
  }
  if (have_radius) return {};
  return points;
}

}  // namespace arbor::detail
