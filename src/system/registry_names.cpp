#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "system/host_files.h"
#include "system/registry_store.h"

namespace arbor {

bool IsRegistryRoot(std::int32_t root) { return root >= 0 && root <= 6; }

std::string NormalRegistryKey(std::string_view key) {
  std::string out;
  std::size_t start = 0;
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

std::string FoldedRegistryName(std::string_view name) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())));
  std::string out;
  text.foldCase(U_FOLD_CASE_DEFAULT).toUTF8String(out);
  return out;
}

std::string DefaultRegistryPath() {
  std::string base = hostfs::Environment("XDG_DATA_HOME");
  if (base.empty() || base[0] != '/') {
    const std::string home = hostfs::Environment("HOME");
    if (home.empty() || home[0] != '/') return {};
    base = home + "/.local/share";
  }
  return base + "/arbor/registry.sqlite";
}

}  // namespace arbor
