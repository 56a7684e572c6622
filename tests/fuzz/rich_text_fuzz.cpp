// libFuzzer target: any bytes read as rich text give at most three bytes of
// UTF-8 per input byte, and runs in order inside the text's characters.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "controls/rich_text.h"

namespace {

std::int64_t CodePoints(std::string_view utf8) {
  std::int64_t count = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the page: single-byte or double-byte.
  const std::uint32_t code_page = data[0] % 2 ? 1252 : 932;
  const std::string_view rtf(reinterpret_cast<const char*>(data) + 1, size - 1);
  const arbor::RichDocument document = arbor::ReadRichText(rtf, code_page);
  if (document.utf8.size() > 3 * rtf.size()) std::abort();
  const std::int64_t length = CodePoints(document.utf8);
  std::int64_t last_end = 0;
  for (const arbor::RichRun& run : document.runs) {
    if (run.start < last_end || run.end <= run.start || run.end > length) std::abort();
    last_end = run.end;
  }
  return 0;
}
