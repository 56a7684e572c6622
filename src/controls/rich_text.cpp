/*
 * Tests text for the RTF signature and reads RTF through RtfReader.
 */
#include "controls/rich_text.h"

#include "controls/rich_text_reader.h"

namespace arbor {

bool LooksLikeRichText(std::string_view text) {
  if (text.size() < 5 || text.substr(0, 2) != "{\\") return false;
  for (std::size_t i = 0; i < 3; ++i) {
    // OR with 0x20 folds A to Z into a to z, so "{\RTF" passes.
    const char c = static_cast<char>(text[2 + i] | 0x20);  // ASCII lower case
    if (c != "rtf"[i]) return false;
  }
  return true;
}

RichDocument ReadRichText(std::string_view rtf, std::uint32_t code_page) {
  return RtfReader(rtf, code_page).Read();
}

}  // namespace arbor
