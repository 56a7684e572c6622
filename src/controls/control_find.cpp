/*
 * Searches an edit control's text for the find dialog's text and selects the match. Program
 * positions count a CR LF line break as two characters, but the widget counts it as one, so every
 * selection read from or sent to the host goes through FromWidgetPosition or ToWidgetPosition. The
 * dialog's text and its match-case and whole-word options live in the shared controls state.
 * HandleFindReport stores them and searches once, and FindAgain later reuses them. A search never
 * wraps around, and when nothing matches the selection stays as it was.
 */
#include "controls/control_find.h"

#include <algorithm>

#include "controls/control_windows.h"

namespace arbor {
namespace {

// The longest find text kept; a longer text from the dialog is cut to its first 127 characters.
constexpr int kFindTextLimit = 127;

// Bytes that count as part of a word for whole-word matching: digits, ASCII letters, underscore
// and every byte of 0x80 or above.
bool WordByte(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

// Compares exactly n bytes; FindInText only calls it where i + n stays within the haystack.
bool MatchAt(const std::uint8_t* text, const std::uint8_t* pattern, std::int32_t n) {
  for (std::int32_t k = 0; k < n; ++k)
    if (text[k] != pattern[k]) return false;
  return true;
}

// Selects the match and shows it.
void SelectFound(std::int32_t control, const Text& text, std::int32_t at, std::int32_t length) {
  const WindowRecord& r = g_controls.table[control];
  // A control with no widget has nothing to select, so the match is dropped.
  if (r.handle == 0) return;
  arbor::Controls& host = HostControls();
  host.SetSelection(r.handle, ToWidgetPosition(text, at), ToWidgetPosition(text, at + length));
  host.ScrollToSelection(r.handle);
}

void Search(std::int32_t control, std::int32_t skip) {
  const ControlsState& c = g_controls;
  if (!c.table.Valid(control) || c.find_text.Length() == 0) return;
  const WindowRecord& r = c.table[control];
  const Text text = RecordText(control);
  std::int32_t start = 0, end = 0;
  // Without a widget the search starts at position 0.
  if (r.handle != 0) HostControls().Selection(r.handle, start, end);
  // A skip of 1 steps past a match that starts at the selection, so F3 after a find moves on
  // instead of finding the same text again.
  const std::int32_t from = FromWidgetPosition(text, start) + skip;
  const std::int32_t at = FindInText(text, c.find_text, from, c.find_match_case, c.find_whole_word);
  if (at >= 0) SelectFound(control, text, at, c.find_text.Length());
}

}  // namespace

std::int32_t ToWidgetPosition(const Text& text, std::int32_t position) {
  const std::int32_t n = text.Length();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.Chars());
  std::int32_t widget = 0;
  // Counts every byte before position except the CR of a CR LF pair: for "a\r\nb" and position 3
  // (the 'b') this gives 2, the 'b' in the widget's "a\nb".
  for (std::int32_t i = 0; i < n && i < position; ++i)
    if (!(bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')) ++widget;
  return widget;
}

std::int32_t FromWidgetPosition(const Text& text, std::int32_t widget_position) {
  const std::int32_t n = text.Length();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.Chars());
  std::int32_t i = 0;
  // Walks until widget_position counted characters have passed, leaving the CR before an LF
  // uncounted: widget position 2 in "a\r\nb" returns 3.
  for (std::int32_t widget = 0; i < n && widget < widget_position; ++i)
    if (!(bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')) ++widget;
  return i;
}

std::int32_t FindInText(const Text& text, const Text& pattern, std::int32_t from, bool match_case,
                        bool whole_word) {
  Text haystack = text, needle = pattern;
  if (!match_case) {
    haystack.UpperCase();
    needle.UpperCase();
  }
  const std::int32_t n = haystack.Length(), m = needle.Length();
  // Upper-casing can change a text's length, and then byte offsets would no longer point into the
  // original, so the search returns -1; it does the same for an empty pattern.
  if (m == 0 || haystack.Length() != text.Length() || needle.Length() != pattern.Length()) return -1;
  const auto* h = reinterpret_cast<const std::uint8_t*>(haystack.Chars());
  const auto* p = reinterpret_cast<const std::uint8_t*>(needle.Chars());
  // Example with whole_word: "cat" in "concat cat" matches at 3 but is rejected because 'n' comes
  // before it; 7 is returned, with a space before it and the end after it.
  for (std::int32_t i = std::max(from, 0); i + m <= n; ++i) {
    if (!MatchAt(h + i, p, m)) continue;
    if (whole_word && ((i > 0 && WordByte(h[i - 1])) || (i + m < n && WordByte(h[i + m])))) continue;
    return i;
  }
  return -1;
}

bool FindDialogOpen() { return g_controls.find_open; }

void OpenFindDialog(std::int32_t control) {
  ControlsState& c = g_controls;
  if (!c.table.Valid(control)) return;
  FindRequest request;
  request.text_utf8 = c.find_text.ToUtf8();
  request.match_case = c.find_match_case;
  request.whole_word = c.find_whole_word;
  // The open flag follows whatever the host reports from showing the dialog.
  c.find_open = HostControls().ShowFind(request, control, c.table[control].handle);
}

void FindAgain(std::int32_t control) { Search(control, 1); }

void HandleFindReport(const ControlReport& report) {
  ControlsState& c = g_controls;
  if (report.signal == ControlSignal::FindClosed) {
    c.find_open = false;
    return;
  }
  // Every report except a close carries the dialog's current options, so they are stored even when
  // no search follows.
  c.find_match_case = (report.value & kFindMatchCase) != 0;
  c.find_whole_word = (report.value & kFindWholeWord) != 0;
  if (report.signal != ControlSignal::FindNext) return;
  Text wanted = Text::FromUtf8(report.text);
  c.find_text = wanted.Length() > kFindTextLimit ? wanted.Left(kFindTextLimit) : wanted;
  // The dialog closes on Find Next before the search selects the match.
  HostControls().CloseFind();
  c.find_open = false;
  // The search runs only if the reporting control still exists with the same widget handle, and it
  // starts at the selection itself (skip 0).
  if (c.table.Valid(report.id) && c.table[report.id].handle == report.handle) Search(report.id, 0);
}

}  // namespace arbor
