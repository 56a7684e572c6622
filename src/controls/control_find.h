// Edits as programs count in them (a line break is two characters, CR LF)
// against widgets (one, "\n"), and finding text in rich edits: the find
// dialog (Ctrl+F) and the search again (F3).
#pragma once

#include <cstdint>

#include "host/host.h"
#include "values/text.h"

namespace arbor {

// Positions in a text with CR LF line breaks and in the same text as the
// widget holds it.
std::int32_t ToWidgetPosition(const Text& text, std::int32_t position);
std::int32_t FromWidgetPosition(const Text& text, std::int32_t widget_position);

// Where `pattern` is first found in `text` at or after `from`; -1 when not.
std::int32_t FindInText(const Text& text, const Text& pattern, std::int32_t from, bool match_case,
                        bool whole_word);

bool FindDialogOpen();
void OpenFindDialog(std::int32_t control);
// Searches the control from one character after its selection's start
// with what the find dialog last had.
void FindAgain(std::int32_t control);
// The find dialog's reports.
void HandleFindReport(const ControlReport& report);

}  // namespace arbor
