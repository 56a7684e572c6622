// A rich edit's text with the looks of its runs, as text tags.
#pragma once

#include <string>
#include <vector>

#include "host/desktop/control_record.h"

namespace arbor {

// Replaces the text and every earlier look; runs are clamped to the text.
// Reports nothing. Only kinds 20 and 21 take it.
void SetControlRichText(ControlRecord& record, const std::string& utf8, const std::vector<TextRun>& runs);

}  // namespace arbor
