// Rich text (RTF) for rich edit controls: the plain text and the stretches
// of bold, italic, underlined, sized and coloured characters. A small subset
// is read; anything else is skipped or ignored, and malformed input still
// shows its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/controls.h"

namespace arbor {

// The host's run type, so runs go to SetRichText as they are.
using RichRun = TextRun;

struct RichDocument {
  std::string utf8;            // lines separated by "\n"
  std::vector<RichRun> runs;   // in order, not overlapping; plain stretches left out
};

// True for a text starting with "{\rtf" (any case of "rtf").
bool LooksLikeRichText(std::string_view text);

// Never fails. Bytes (plain or \'hh) are characters of `code_page`, unless
// the document names its own with \ansicpg; a page ICU lacks reads as 1252.
RichDocument ReadRichText(std::string_view rtf, std::uint32_t code_page);

}  // namespace arbor
