// Items of lists and the position values of controls.
#include <algorithm>
#include <cmath>

#include "compiler/recipes.h"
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

void AddItem() {
  Text item;
  NextText(item);
  if (!Valid() || !IsListKind(C().Current().kind) || C().Current().handle == 0) return;
  HostControls().AddItem(C().Current().handle, item.ToUtf8());
}

std::int32_t PageUnits(const WindowRecord& r) { return static_cast<std::int32_t>(std::lround(r.page * r.range)); }

void SetPosition() {
  const double value = NextNumber();
  if (!Valid()) return;
  WindowRecord& r = C().Current();
  arbor::Controls& host = HostControls();
  if (IsListKind(r.kind)) {
    const std::int32_t index = RoundToInt32(value);
    if (r.handle != 0) host.SelectItem(r.handle, index >= 0 && index < host.ItemCount(r.handle) ? index : -1);
  } else if (IsRange(r.kind)) {
    r.track_position = std::clamp(RoundToInt32(value * 100.0), r.low, r.high);
    if (r.handle != 0) host.SetPosition(r.handle, r.track_position);
  } else if (IsScrollBar(r.kind)) {
    r.position = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
    if (r.handle != 0) host.SetPosition(r.handle, static_cast<std::int32_t>(std::lround(r.position * r.range)));
  }
}

double GetPosition() {
  if (!Valid()) return 0;
  const WindowRecord& r = C().Current();
  if (IsListKind(r.kind)) return r.handle != 0 ? HostControls().SelectedItem(r.handle) : -1;
  if (IsRange(r.kind)) return r.track_position / 100.0;
  if (IsScrollBar(r.kind)) return r.position;
  return 0;
}

// The second value: a scroll bar's page.
void SetPosition2() {
  const double value = NextNumber();
  if (!Valid() || !IsScrollBar(C().Current().kind)) return;
  WindowRecord& r = C().Current();
  r.page = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
  if (r.handle != 0) HostControls().SetRange(r.handle, 0, r.range, PageUnits(r));
}

double GetPosition2() { return Valid() && IsScrollBar(C().Current().kind) ? C().Current().page : 0; }

}  // namespace

void RegisterControlListRecipes(RecipeBook& book) {
  book.Command(624) = {RecipeType::OneOperand, AddItem, {}, T};
  book.Command(777) = {RecipeType::OneOperand, SetPosition, {}, N};
  book.Function(N, 777) = {RecipeType::Plain, GetPosition};
  book.Command(941) = {RecipeType::OneOperand, SetPosition2, {}, N};
  book.Function(N, 941) = {RecipeType::Plain, GetPosition2};
}

}  // namespace arbor
