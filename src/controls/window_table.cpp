/*
 * Keeps window records in a vector whose freed slots are reused, and links records into circular
 * lists headed by an owner whose prev is the last member. Reset rebuilds the state with record 0
 * as the main window. ControlCount counts by the parent field, while RadioGroupOf walks the rings.
 */
#include "controls/window_table.h"

namespace arbor {

ControlsState g_controls;

void ControlsState::Reset() {
  *this = ControlsState{};
  // Record 0 is the main window, its own ring.
  const std::int32_t main = table.Take();
  WindowRecord& r = table[main];
  r.kind = ControlKind::MainWindow;
  r.prev = r.next = main;
}

// Reuses the lowest free slot, cleared, before growing the vectors.
std::int32_t WindowTable::Take() {
  for (std::int32_t i = 0; i < Count(); ++i)
    if (!in_use[static_cast<std::size_t>(i)]) {
      records[static_cast<std::size_t>(i)] = WindowRecord{};
      in_use[static_cast<std::size_t>(i)] = 1;
      return i;
    }
  records.emplace_back();
  in_use.push_back(1);
  return Count() - 1;
}

void WindowTable::Free(std::int32_t index) {
  if (!Valid(index)) return;
  records[static_cast<std::size_t>(index)] = WindowRecord{};
  in_use[static_cast<std::size_t>(index)] = 0;
}

void WindowTable::LinkAfterLast(std::int32_t owner, std::int32_t index) {
  WindowRecord& r = (*this)[index];
  // A record without a valid other owner becomes a ring of its own.
  if (owner == index || !Valid(owner)) {
    r.prev = r.next = index;
    return;
  }
  WindowRecord& head = (*this)[owner];
  // The new record goes between the last member and the owner, becoming the new last.
  const std::int32_t last = head.prev;
  (*this)[last].next = index;
  r.prev = last;
  r.next = owner;
  head.prev = index;
}

void WindowTable::Unlink(std::int32_t index) {
  WindowRecord& r = (*this)[index];
  // A record alone in its ring has nothing to relink; either way it ends as a ring of one.
  if (Valid(r.prev) && Valid(r.next) && r.prev != index) {
    (*this)[r.prev].next = r.next;
    (*this)[r.next].prev = r.prev;
  }
  r.prev = r.next = index;
}

std::int32_t WindowTable::ControlCount(std::int32_t window) const {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < Count(); ++i)
    if (Valid(i) && i != window && (*this)[i].parent == window && IsControl((*this)[i].kind)) ++n;
  return n;
}

bool IsListKind(ControlKind kind) {
  switch (kind) {
    case ControlKind::ListBox:
    case ControlKind::ComboBox:
    case ControlKind::ListCombo:
    case ControlKind::EditCombo:
    case ControlKind::ListView:
    case ControlKind::Tabs: return true;
    default: return false;
  }
}

std::vector<std::int32_t> RadioGroupOf(const WindowTable& table, std::int32_t index) {
  std::vector<std::int32_t> group;
  if (!table.Valid(index) || !IsRadio(table[index].kind)) return group;
  // Back to the start: the radio button that starts the group, or the
  // first of the plain ones after something else.
  std::int32_t start = index;
  // The walk stops at a prev that is not a radio, at the starting record again, or once start is
  // not a plain Radio; steps bounds a broken ring.
  for (std::int32_t steps = 0; steps < table.Count() && table[start].kind == ControlKind::Radio; ++steps) {
    const std::int32_t prev = table[start].prev;
    if (!table.Valid(prev) || prev == index || !IsRadio(table[prev].kind)) break;
    start = prev;
  }
  group.push_back(start);
  // Only plain Radio records follow the start, so any other kind ends the group.
  for (std::int32_t i = table[start].next; table.Valid(i) && i != start && table[i].kind == ControlKind::Radio;
       i = table[i].next)
    group.push_back(i);
  return group;
}

}  // namespace arbor
