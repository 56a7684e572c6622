// The selection of an edit, in characters of its text as the program reads
// it (a line break is one character). Nothing here reports.
#pragma once

#include "host/desktop/control_record.h"

namespace arbor {

// start <= end; 0, 0 for a control without text to select.
void ControlSelection(const ControlRecord& record, int& start, int& end);
// Clamped to the text; the caret goes to `end`.
void SetControlSelection(ControlRecord& record, int start, int end);
// Multi-line edits show the caret's line.
void ScrollControlToSelection(ControlRecord& record);

}  // namespace arbor
