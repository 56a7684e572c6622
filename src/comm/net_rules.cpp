/*
 * Implements the network rules declared in the header, keeping no state of its own. Each function
 * computes its result from its arguments alone, so the session calls them with its current lists
 * and values.
 */
#include "comm/net_rules.h"

#include <algorithm>
#include <cmath>

#include "values/number_convert.h"

namespace arbor {

std::string UniqueName(std::string_view wanted, const std::vector<std::string>& taken) {
  std::size_t end = wanted.size();
  while (end > 0) {
    const char c = wanted[end - 1];
    if (c != ' ' && c != '\t' && !(c >= '0' && c <= '9')) break;
    --end;
  }
  // Example: "Pilot 12 " trims to "Pilot", and with "Pilot" and "Pilot 2" taken the result is
  // "Pilot 3". A name made only of digits, such as "42", becomes "#".
  const std::string base = end == 0 ? std::string("#") : std::string(wanted.substr(0, end));
  auto is_taken = [&](const std::string& name) { return std::find(taken.begin(), taken.end(), name) != taken.end(); };
  if (!is_taken(base)) return base;
  // More names than the list holds cannot all be taken.
  for (std::size_t n = 2; n <= taken.size() + 2; ++n) {
    std::string name = base + ' ' + std::to_string(n);
    if (!is_taken(name)) return name;
  }
  // Fallback only. The loop tries base plus taken.size() + 1 numbered names, which is more than
  // the list holds, so one of them is free.
  return base;
}

namespace {

// Only ASCII letters change; every other byte passes through as it is.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

int FirstContaining(std::string_view word, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (Upper(names[i]).find(word) != std::string::npos) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Each rule returns the first matching index in list order. Example: operand "ipx net" with upper
// "IPX NET" has no exact match, but contains "IPX", which picks the first name containing "IPX".
int ChooseConnection(std::string_view operand, std::string_view upper, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == operand) return static_cast<int>(i);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (Upper(names[i]) == upper) return static_cast<int>(i);
  // The serial words in the code pages' upper case: "SÉRIOV" has É = 0xC9.
  static constexpr std::string_view kWords[] = {"IPX", "TCP", "MODEM", "SERIAL", "S\xC9RIOV", "SERIOV"};
  for (std::string_view word : kWords) {
    if (upper.find(word) == std::string_view::npos) continue;
    const int found = FirstContaining(word, names);
    if (found >= 0) return found;
  }
  return -1;
}

std::uint16_t WithSessionValue(std::uint16_t slot, double value) {
  // As every integer operand: nearest, and NaN or out of range the lowest.
  const std::int64_t n = std::clamp<std::int64_t>(RoundToInt64(value), -16384, 16383);
  // Example: 3 stores 16387 in the low 15 bits. -16384 stores 0, and 16383 stores 32767. The top
  // flag bit is always kept from slot.
  return static_cast<std::uint16_t>((slot & 0x8000u) | static_cast<std::uint16_t>(n + 16384));
}

AppId AppIdFromCaption(std::string_view caption) {
  AppId id = {'R', 'i', 'r', 'e', 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x6C, 0x47, 0x06, 0x65};
  // Each character is added, wrapping modulo 256, to bytes 4 through 9 in turn and then back to 4.
  // A caption longer than six characters therefore folds onto the same six bytes, and the other
  // ten bytes never change.
  std::size_t at = 4;
  for (char c : caption) {
    id[at] = static_cast<std::uint8_t>(id[at] + static_cast<std::uint8_t>(c));
    at = at == 9 ? 4 : at + 1;
  }
  return id;
}

}  // namespace arbor
