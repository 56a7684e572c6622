/*
 * Supplies the rules the registry store compares by: the range of root numbers, key paths with
 * empty backslash parts dropped, names case-folded so lookups ignore case, and the database file's
 * default place under XDG_DATA_HOME or HOME.
 */
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "system/host_files.h"
#include "system/registry_store.h"
#include "values/utf8.h"

namespace arbor {

bool IsRegistryRoot(std::int32_t root) { return root >= 0 && root <= 6; }

std::string NormalRegistryKey(std::string_view key) {
  std::string out;
  std::size_t start = 0;
  // Using <= lets the last part, after the final backslash, be appended too; for example
  // "\Software\\Arbor\" yields "Software\Arbor".
  while (start <= key.size()) {
    std::size_t end = key.find('\\', start);
    if (end == std::string_view::npos) end = key.size();
    if (end > start) {
      if (!out.empty()) out += '\\';
      out.append(key.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

// Full case folding; ill-formed UTF-8 folds as U+FFFD. ASCII names, the
// usual ones, fold without ICU.
std::string FoldedRegistryName(std::string_view name) {
  std::string out(name);
  // Pure-ASCII names need only A-Z lowered, which matches what full folding gives for ASCII.
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::u16string wide, folded;
  Utf8ToUtf16(name, wide);
  // The extra unit leaves room for the terminating null that u_strFoldCase writes when it fits.
  folded.resize(wide.size() * 3 + 1);  // a character folds to three at most
  UErrorCode error = U_ZERO_ERROR;
  const std::int32_t n = u_strFoldCase(folded.data(), static_cast<std::int32_t>(folded.size()), wide.data(),
                                       static_cast<std::int32_t>(wide.size()), U_FOLD_CASE_DEFAULT, &error);
  // On an ICU failure, the name is returned unfolded.
  if (U_FAILURE(error)) return out;
  folded.resize(static_cast<std::size_t>(n));
  Utf16ToUtf8(folded, out);
  return out;
}

std::string DefaultRegistryPath() {
  std::string base = hostfs::Environment("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as an unset one is.
  if (base.empty() || base[0] != '/') {
    const std::string home = hostfs::Environment("HOME");
    if (home.empty() || home[0] != '/') return {};
    base = home + "/.local/share";
  }
  return base + "/arbor/registry.sqlite";
}

}  // namespace arbor
