/*
 * Reads and sets the selection through a multi-line edit's text buffer, or else through the
 * GtkEditable of a single-line edit or a combo's edit line. The buffer is tested first. Offsets
 * are counted in characters, not bytes, on both paths.
 */
#include "host/desktop/control_selection.h"

#include <algorithm>

namespace arbor {
namespace {

// The edit line of an edit or of a combo box with one.
GtkEditable* EditableOf(const ControlRecord& r) {
  // An edit line kept in the record wins over `main`; otherwise `main` counts only if it is itself
  // an entry.
  if (r.entry) return GTK_EDITABLE(r.entry);
  return r.main && GTK_IS_ENTRY(r.main) ? GTK_EDITABLE(r.main) : nullptr;
}

}  // namespace

void ControlSelection(const ControlRecord& r, int& start, int& end) {
  start = end = 0;
  if (r.buffer) {
    GtkTextIter from, to;
    gtk_text_buffer_get_selection_bounds(r.buffer, &from, &to);
    start = gtk_text_iter_get_offset(&from);
    end = gtk_text_iter_get_offset(&to);
  } else if (GtkEditable* editable = EditableOf(r)) {
    gtk_editable_get_selection_bounds(editable, &start, &end);
  }
  // Whatever order the toolkit returns, callers get start <= end.
  if (start > end) std::swap(start, end);
}

void SetControlSelection(ControlRecord& r, int start, int end) {
  Quiet quiet(r);
  if (r.buffer) {
    const int length = gtk_text_buffer_get_char_count(r.buffer);
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    GtkTextIter caret, bound;
    // The caret (the insert mark) goes to `end` and the bound to `start`; with start 5 and end 2
    // the caret lands on 2.
    gtk_text_buffer_get_iter_at_offset(r.buffer, &caret, end);
    gtk_text_buffer_get_iter_at_offset(r.buffer, &bound, start);
    gtk_text_buffer_select_range(r.buffer, &caret, &bound);
  } else if (GtkEditable* editable = EditableOf(r)) {
    // The length is taken in characters to match the offsets.
    const int length = static_cast<int>(gtk_entry_get_text_length(GTK_ENTRY(editable)));
    gtk_editable_select_region(editable, std::clamp(start, 0, length), std::clamp(end, 0, length));
  }
}

void ScrollControlToSelection(ControlRecord& r) {
  if (!r.buffer || !GTK_IS_TEXT_VIEW(r.main)) return;
  gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(r.main), gtk_text_buffer_get_insert(r.buffer), 0.0, FALSE, 0.0, 0.0);
}

}  // namespace arbor
