// Edits: the selection in characters, rich text, and the text a user types.
#include <algorithm>
#include <cstdint>

#include "host/headless/control_model.h"
#include "host/headless/text_chars.h"

namespace arbor {

void ControlModel::Selection(std::uint32_t handle, std::int32_t& start, std::int32_t& end) {
  const Widget* w = Find(handle);
  start = w == nullptr ? 0 : w->selection_start;
  end = w == nullptr ? 0 : w->selection_end;
}

// As an edit does, the selection stays within the text, start first.
void ControlModel::SetSelection(std::uint32_t handle, std::int32_t start, std::int32_t end) {
  Widget* w = Live(handle);
  if (w == nullptr) return;
  const std::int32_t length = CharCount(w->text);
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  w->selection_start = std::min(start, end);
  w->selection_end = std::max(start, end);
}

void ControlModel::ScrollToSelection(std::uint32_t handle) {
  if (Live(handle) != nullptr) ++scrolls_to_selection_;
}

// Runs are kept as far as they cover the text; what is left of one that
// covers nothing is dropped.
void ControlModel::SetRichText(std::uint32_t handle, const std::string& utf8, const std::vector<TextRun>& runs) {
  Widget* w = Live(handle);
  if (w == nullptr) return;
  SetText(handle, utf8);
  const std::int32_t length = CharCount(utf8);
  for (TextRun run : runs) {
    run.start = std::clamp(run.start, 0, length);
    run.end = std::clamp(run.end, 0, length);
    if (run.start < run.end) w->runs.push_back(run);
  }
}

// The user's new text, with the caret at its end.
std::vector<ControlReport> ControlModel::TypeText(Widget& w, const std::string& text) {
  w.text = text;
  w.runs.clear();
  w.selection_start = w.selection_end = CharCount(text);
  ControlReport r;
  r.handle = w.handle;
  r.id = w.spec.id;
  r.signal = ControlSignal::TextChanged;
  return {r};
}

// Enter in a multi-line edit: a line break replaces the selection.
void ControlModel::TakeEnter(Widget& w) {
  const std::size_t from = CharOffset(w.text, w.selection_start);
  const std::size_t to = CharOffset(w.text, w.selection_end);
  std::string text = w.text.substr(0, from) + "\n" + w.text.substr(to);
  const std::int32_t caret = w.selection_start + 1;
  std::vector<ControlReport> reports = TypeText(w, text);
  w.selection_start = w.selection_end = caret;
  if (report_listener_)
    for (const ControlReport& r : reports) report_listener_(r);
}

}  // namespace arbor
