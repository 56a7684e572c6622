// Text rendering for the hosts: one line of text as 8-bit coverage, through
// Pango and cairo with the system's fonts. Shared by the headless and the
// desktop host so that both draw the same pixels.
#pragma once

#include <string>

#include "host/host.h"

namespace arbor {

// Renders one line (UTF-8, no line breaks). The mask is the bounding box of
// the line's logical and ink extents, turned by the font's angle; unturned,
// column 0 is the start of the line and row 0 the top of its cell. False
// when nothing can be rendered (then the mask is empty).
bool RenderTextLine(const FontRequest& font, const std::string& text_utf8, TextMask& out);

}  // namespace arbor
