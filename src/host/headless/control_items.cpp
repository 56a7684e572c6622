// The items of lists, combo boxes, list views and tab controls.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "host/headless/control_model.h"

namespace arbor {
namespace {

bool Full(const ControlModel::Widget& w) {
  return w.items.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

bool Names(const ControlModel::Widget& w, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < w.items.size();
}

}  // namespace

void ControlModel::AddItem(std::uint32_t handle, const std::string& utf8) {
  Widget* w = Live(handle);
  if (w != nullptr && !Full(*w))
    w->items.push_back(utf8);
}

void ControlModel::ClearItems(std::uint32_t handle) {
  if (Widget* w = Live(handle)) {
    w->items.clear();
    w->selected = -1;
  }
}

std::int32_t ControlModel::ItemCount(std::uint32_t handle) {
  const Widget* w = Find(handle);
  return w == nullptr ? 0 : static_cast<std::int32_t>(w->items.size());
}

// An index that names no item selects none.
void ControlModel::SelectItem(std::uint32_t handle, std::int32_t index) {
  if (Widget* w = Live(handle))
    w->selected = Names(*w, index) ? index : -1;
}

std::int32_t ControlModel::SelectedItem(std::uint32_t handle) {
  const Widget* w = Find(handle);
  return w == nullptr ? -1 : w->selected;
}

// The index is clamped to the list, as a list widget does; the selected
// item stays selected.
void ControlModel::InsertItem(std::uint32_t handle, std::int32_t index, const std::string& utf8) {
  Widget* w = Live(handle);
  if (w == nullptr || Full(*w)) return;
  const std::int32_t at = std::clamp(index, 0, static_cast<std::int32_t>(w->items.size()));
  w->items.insert(w->items.begin() + at, utf8);
  if (w->selected >= at) ++w->selected;
}

// Removing the selected item leaves none selected; one before it moves it
// down.
void ControlModel::RemoveItem(std::uint32_t handle, std::int32_t index) {
  Widget* w = Live(handle);
  if (w == nullptr || !Names(*w, index)) return;
  w->items.erase(w->items.begin() + index);
  if (w->selected == index) w->selected = -1;
  else if (w->selected > index) --w->selected;
}

std::string ControlModel::ItemText(std::uint32_t handle, std::int32_t index) {
  const Widget* w = Find(handle);
  return w != nullptr && Names(*w, index) ? w->items[static_cast<std::size_t>(index)] : std::string();
}

}  // namespace arbor
