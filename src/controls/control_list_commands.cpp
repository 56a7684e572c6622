// Items of lists and the position values of controls.
#include <algorithm>
#include <cmath>

#include "compiler/recipes.h"
#include "controls/control_find.h"
#include "controls/control_windows.h"
#include "interp/run.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

constexpr Kind N = Kind::Number, T = Kind::Text;

ControlsState& C() { return g_controls; }
bool Valid() { return C().ValidCurrent(); }

bool IsRange(ControlKind kind) {
  return kind == ControlKind::Progress || kind == ControlKind::Trackbar || kind == ControlKind::TrackbarVert;
}
bool IsScrollBar(ControlKind kind) { return kind == ControlKind::ScrollBar || kind == ControlKind::ScrollBarVert; }

// The items live in the widget, so list commands need a list kind that has one.
bool HasItems() { return Valid() && IsListKind(C().Current().kind) && C().Current().handle != 0; }
// Callers treat a negative result as no selection.
std::int32_t Selected() { return HostControls().SelectedItem(C().Current().handle); }

// The per-item values follow the items.
void ItemInserted(WindowRecord& r, std::int32_t index) {
  // item_state and item_value are kept parallel to the widget's items; the index is clamped to
  // 0..size, so with three stored items an index of 7 appends at 3.
  const auto at = static_cast<std::size_t>(std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(r.item_state.size())));
  r.item_state.insert(r.item_state.begin() + static_cast<std::ptrdiff_t>(at), 0);
  r.item_value.insert(r.item_value.begin() + static_cast<std::ptrdiff_t>(at), 0.0);
}
void ItemRemoved(WindowRecord& r, std::int32_t index) {
  // An index out of range leaves both vectors unchanged.
  if (index < 0 || index >= static_cast<std::int32_t>(r.item_state.size())) return;
  r.item_state.erase(r.item_state.begin() + index);
  r.item_value.erase(r.item_value.begin() + index);
}

void AddItem() {
  Text item;
  // The operand is taken before the checks, as in every command here, so it is taken even when the
  // command then does nothing.
  NextText(item);
  if (!HasItems()) return;
  WindowRecord& r = C().Current();
  // The slot goes at the widget's current item count, the end, where AddItem appends the item.
  ItemInserted(r, HostControls().ItemCount(r.handle));
  HostControls().AddItem(r.handle, item.ToUtf8());
}

// With a text: inserts it before the selected item (at the end when none
// is selected). Without: removes the selected item.
void InsertBeforeSelected() {
  Text item;
  NextText(item);
  if (!HasItems()) return;
  WindowRecord& r = C().Current();
  arbor::Controls& host = HostControls();
  const std::int32_t selected = Selected();
  const std::int32_t at = selected >= 0 ? selected : host.ItemCount(r.handle);
  ItemInserted(r, at);
  host.InsertItem(r.handle, at, item.ToUtf8());
}
void RemoveSelected() {
  if (!HasItems()) return;
  WindowRecord& r = C().Current();
  const std::int32_t selected = Selected();
  // With no selection nothing is removed.
  if (selected < 0) return;
  ItemRemoved(r, selected);
  HostControls().RemoveItem(r.handle, selected);
}

// A list view's values of its selected item.
template <bool Numbers>
void SetItemValue() {
  const double value = NextNumber();
  // Only list views keep these values; other lists ignore the command after its operand has been
  // taken.
  if (!HasItems() || C().Current().kind != ControlKind::ListView) return;
  WindowRecord& r = C().Current();
  const std::int32_t selected = Selected();
  // A selection past the stored values is ignored here, and GetItemValue reads 0 for it.
  if (selected < 0 || selected >= static_cast<std::int32_t>(r.item_state.size())) return;
  // With Numbers the whole number is stored; otherwise only the low 8 bits of ToUnsignedBits's
  // result go into the state byte.
  if (Numbers) r.item_value[static_cast<std::size_t>(selected)] = value;
  else r.item_state[static_cast<std::size_t>(selected)] = static_cast<std::uint8_t>(ToUnsignedBits(value) & 0xFF);
}
template <bool Numbers>
double GetItemValue() {
  if (!HasItems() || C().Current().kind != ControlKind::ListView) return 0;
  const WindowRecord& r = C().Current();
  const std::int32_t selected = Selected();
  if (selected < 0 || selected >= static_cast<std::int32_t>(r.item_state.size())) return 0;
  // Both kinds of value come back as a number.
  return Numbers ? r.item_value[static_cast<std::size_t>(selected)] : r.item_state[static_cast<std::size_t>(selected)];
}

// Edits count characters as the program's texts do, a line break as two.
std::int32_t Caret(const WindowRecord& r, const Text& text) {
  std::int32_t start = 0, end = 0;
  // The caret is the selection's end, converted to the program's count.
  HostControls().Selection(r.handle, start, end);
  return FromWidgetPosition(text, end);
}
void PlaceCaret(const WindowRecord& r, const Text& text, std::int32_t position) {
  // The position is clamped to 0..Length before conversion, and the selection collapses to that
  // single point.
  const std::int32_t at = ToWidgetPosition(text, std::clamp(position, 0, text.Length()));
  HostControls().SetSelection(r.handle, at, at);
}
// The line a position is on, and where a line starts.
std::int32_t LineOf(const Text& text, std::int32_t position) {
  std::int32_t line = 0;
  const char* c = text.Chars();
  for (std::int32_t i = 0; i + 1 < text.Length() && i < position; ++i)
    if (c[i] == '\r' && c[i + 1] == '\n') ++line;
  return line;
}
std::int32_t LineStart(const Text& text, std::int32_t line) {
  const char* c = text.Chars();
  std::int32_t i = 0;
  for (std::int32_t at = 0; at < line && i + 1 < text.Length(); ++i)
    if (c[i] == '\r' && c[i + 1] == '\n') {
      ++at;
      ++i;
    }
  // A line of 0 or below starts at 0.
  return line <= 0 ? 0 : i;
}

void SetEditPosition(WindowRecord& r, double value, bool second) {
  const Text text = RecordText(C().current_control);
  const std::int32_t n = RoundToInt32(value);
  // A single-line edit, and any second value, take a character offset; the first value of a
  // multi-line edit is a line number, turned into that line's start.
  if (r.kind == ControlKind::Edit || second) PlaceCaret(r, text, n);
  else PlaceCaret(r, text, LineStart(text, n));
}
double EditPosition(const WindowRecord& r, bool second) {
  const Text text = RecordText(C().current_control);
  const std::int32_t caret = Caret(r, text);
  // A single-line edit reports the caret offset and a second value of 0; a multi-line edit reports
  // the caret's line and that line's start.
  if (r.kind == ControlKind::Edit) return second ? 0 : caret;
  const std::int32_t line = LineOf(text, caret);
  return second ? LineStart(text, line) : line;
}

// The page fraction in scroll units: a page of 0.25 with a range of 200 gives 50.
std::int32_t PageUnits(const WindowRecord& r) { return static_cast<std::int32_t>(std::lround(r.page * r.range)); }

void SetPosition() {
  const double value = NextNumber();
  if (!Valid()) return;
  WindowRecord& r = C().Current();
  arbor::Controls& host = HostControls();
  if (IsEditKind(r.kind)) {
    if (r.handle != 0) SetEditPosition(r, value, false);
  } else if (IsListKind(r.kind)) {
    const std::int32_t index = RoundToInt32(value);
    // An index outside 0..count-1 clears the selection by passing -1.
    if (r.handle != 0) host.SelectItem(r.handle, index >= 0 && index < host.ItemCount(r.handle) ? index : -1);
  } else if (IsRange(r.kind)) {
    // Range controls store hundredths: 0.5 becomes 50, which is then clamped to low..high.
    r.track_position = std::clamp(RoundToInt32(value * 100.0), r.low, r.high);
    if (r.handle != 0) host.SetPosition(r.handle, r.track_position);
  } else if (IsScrollBar(r.kind)) {
    // NaN becomes 0 and other values are clamped to 0..1; the widget gets that fraction of range,
    // rounded.
    r.position = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
    if (r.handle != 0) host.SetPosition(r.handle, static_cast<std::int32_t>(std::lround(r.position * r.range)));
  }
}

double GetPosition() {
  if (!Valid()) return 0;
  const WindowRecord& r = C().Current();
  if (IsEditKind(r.kind)) return r.handle != 0 ? EditPosition(r, false) : 0;
  // Without a widget a list reads -1, meaning no selection.
  if (IsListKind(r.kind)) return r.handle != 0 ? HostControls().SelectedItem(r.handle) : -1;
  // Divides by 100 to undo the scaling in SetPosition.
  if (IsRange(r.kind)) return r.track_position / 100.0;
  if (IsScrollBar(r.kind)) return r.position;
  return 0;
}

// The second value: a scroll bar's page, where the caret's line starts in
// a multi-line edit, a list view's last item.
void SetPosition2() {
  const double value = NextNumber();
  if (!Valid()) return;
  WindowRecord& r = C().Current();
  // In a multi-line edit the value is a caret offset; scroll bars go on to set their page.
  if (IsMultiLine(r.kind) && r.handle != 0) SetEditPosition(r, value, true);
  if (!IsScrollBar(r.kind)) return;
  // The page follows the same NaN and 0..1 rule as the position.
  r.page = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
  if (r.handle != 0) HostControls().SetRange(r.handle, 0, r.range, PageUnits(r));
}

double GetPosition2() {
  if (!Valid()) return 0;
  const WindowRecord& r = C().Current();
  if (IsScrollBar(r.kind)) return r.page;
  if (IsMultiLine(r.kind) && r.handle != 0) return EditPosition(r, true);
  // An empty list view gives -1.
  if (r.kind == ControlKind::ListView && r.handle != 0) return HostControls().ItemCount(r.handle) - 1;
  return 0;
}

}  // namespace

void RegisterControlListRecipes(RecipeBook& book) {
  // Each id binds a command and, where there is one, a function of the same id that reads the
  // value back.
  book.Command(624) = {RecipeType::OneOperand, AddItem, {}, T};
  // With a text operand an item is inserted; without one the selected item is removed.
  book.Command(625) = {RecipeType::OperandOrNone, InsertBeforeSelected, RemoveSelected, T};
  book.Command(944) = {RecipeType::OneOperand, SetItemValue<false>, {}, N};
  book.Function(N, 944) = {RecipeType::Plain, GetItemValue<false>};
  book.Command(946) = {RecipeType::OneOperand, SetItemValue<true>, {}, N};
  book.Function(N, 946) = {RecipeType::Plain, GetItemValue<true>};
  book.Command(777) = {RecipeType::OneOperand, SetPosition, {}, N};
  book.Function(N, 777) = {RecipeType::Plain, GetPosition};
  book.Command(941) = {RecipeType::OneOperand, SetPosition2, {}, N};
  book.Function(N, 941) = {RecipeType::Plain, GetPosition2};
}

}  // namespace arbor
