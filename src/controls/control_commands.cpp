// The commands and functions on windows and controls: selecting, creating
// and deleting them, their geometry, texts and states. Each acts on the
// current control and does nothing (or gives 0, false, empty) without one.
#include <algorithm>
#include <climits>
#include <cmath>

#include "compiler/recipes.h"
#include "controls/control_windows.h"
#include "interp/run.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

// Short names for the kinds used in the recipes below.
constexpr Kind N = Kind::Number, T = Kind::Text, B = Kind::Boolean;

ControlsState& C() { return g_controls; }

// One instantiation per control kind and alignment, so each fits a plain NumberFunction; the
// result is whatever CreateControl returns.
template <ControlKind K, TextAlign A = TextAlign::Left>
double NewControl() {
  return CreateControl(K, A);
}

// Index operands are the next number rounded to int32.
std::int32_t NextIndex() { return RoundToInt32(NextNumber()); }

// An invalid index sets the current control to -1, which makes the commands below do nothing until
// another is selected.
void SelectControl() {
  const std::int32_t index = NextIndex();
  C().current_control = C().table.Valid(index) ? index : -1;
}
double CurrentControl() { return C().current_control; }
void DeleteWindowCommand() { DeleteWindow(NextIndex()); }

// Geometry. Y runs upwards from the bottom of the parent's client area.
// Windows count from the main window's client area, controls from their
// window's.
std::int32_t ParentClientHeight(const WindowRecord& r) {
  // Dialogs measure from the main window's client area (index 0); records without a parent measure
  // from 0.
  if (r.kind == ControlKind::Dialog) return ClientHeightOf(0);
  return r.parent >= 0 ? ClientHeightOf(r.parent) : 0;
}

// The operand is taken before the validity check, so it is read the same way whether or not a
// control is current.
void SetX() {
  const std::int32_t x = ToPixels(NextNumber());
  if (!C().ValidCurrent()) return;
  C().Current().x = x;
  PlaceRecord(C().current_control);
}
// The stored y counts from the top: parent client height minus height minus y. With client 480,
// height 100 and y 20, it stores 360; the result is clamped to int32.
void SetY() {
  const std::int32_t y = ToPixels(NextNumber());
  if (!C().ValidCurrent()) return;
  WindowRecord& r = C().Current();
  r.y = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{ParentClientHeight(r)} - r.height - y, INT32_MIN, INT32_MAX));
  PlaceRecord(C().current_control);
}
double GetX() { return C().ValidCurrent() ? PixelsToNumber(C().Current().x) : 0; }
// The inverse of SetY, scaled by 1/32 like the other getters: (480 - 100 - 360) * 0.03125 gives
// 0.625.
double GetY() {
  if (!C().ValidCurrent()) return 0;
  const WindowRecord& r = C().Current();
  return (std::int64_t{ParentClientHeight(r)} - r.height - r.y) * 0.03125;
}

// A size setter places the control only when the size changed; the outer
// and the client size change by the same amount.
void SetSize(std::int32_t pixels, bool height, bool client) {
  // For a client size, the outer size moves by the difference: wanted = outer + pixels - inner.
  // With outer 200, client 180 and a request for client 300, outer becomes 320. The result is
  // clamped to 0 to 32767, and an unchanged size skips placement.
  if (!C().ValidCurrent()) return;
  const std::int32_t index = C().current_control;
  WindowRecord& r = C().Current();
  if (index == 0) ClientWidthOf(0);  // the main window's sizes as they are now
  std::int32_t& outer = height ? r.height : r.width;
  const std::int32_t inner = height ? r.client_height : r.client_width;
  const std::int64_t wanted = client ? std::int64_t{outer} + pixels - inner : pixels;
  const std::int32_t clamped = static_cast<std::int32_t>(std::clamp<std::int64_t>(wanted, 0, 32767));
  if (clamped == outer) return;
  outer = clamped;
  PlaceRecord(index);
}
void SetWidth() { SetSize(ToPixels(NextNumber()), false, false); }
void SetHeight() { SetSize(ToPixels(NextNumber()), true, false); }
void SetClientWidth() { SetSize(ToPixels(NextNumber()), false, true); }
void SetClientHeight() { SetSize(ToPixels(NextNumber()), true, true); }
// For the main window, width and height read its client sizes; other records read their outer
// sizes.
double GetWidth() { return C().ValidCurrent() ? (C().current_control == 0 ? ClientWidthOf(0) : C().Current().width) * 0.03125 : 0; }
double GetHeight() { return C().ValidCurrent() ? (C().current_control == 0 ? ClientHeightOf(0) : C().Current().height) * 0.03125 : 0; }
double GetClientWidth() { return C().ValidCurrent() ? ClientWidthOf(C().current_control) * 0.03125 : 0; }
double GetClientHeight() { return C().ValidCurrent() ? ClientHeightOf(C().current_control) * 0.03125 : 0; }

// Texts.
void SetText() {
  Text text;
  NextText(text);
  if (C().ValidCurrent()) SetRecordText(C().current_control, text);
}
void GetText(Text& out) { out = C().ValidCurrent() ? RecordText(C().current_control) : Text(); }

// Flags. A toggle without an operand inverts; with one it sets.
void ApplyVisible(bool visible) {
  WindowRecord& r = C().Current();
  r.visible = visible;
  if (r.handle != 0) HostControls().SetVisible(r.handle, visible);
}
void SetVisible() {
  const bool on = NextBoolean();
  if (C().ValidCurrent()) ApplyVisible(on);
}
void ToggleVisible() {
  if (C().ValidCurrent()) ApplyVisible(!C().Current().visible);
}
// Boolean functions return 0 or 1.
std::uint8_t GetVisible() { return C().ValidCurrent() && C().Current().visible; }

void ApplyDisabled(bool disabled) {
  WindowRecord& r = C().Current();
  r.disabled = disabled;
  if (r.handle != 0) HostControls().SetEnabled(r.handle, !disabled);
}
void SetDisabled() {
  const bool on = NextBoolean();
  if (C().ValidCurrent()) ApplyDisabled(on);
}
void ToggleDisabled() {
  if (C().ValidCurrent()) ApplyDisabled(!C().Current().disabled);
}
std::uint8_t GetDisabled() { return C().ValidCurrent() && C().Current().disabled; }

// The event flag is read once per event.
std::uint8_t TakeEvent() {
  // Reading clears the flag, so a second read before the next event gives false.
  if (!C().ValidCurrent()) return 0;
  const bool event = C().Current().event;
  C().Current().event = false;
  return event;
}

// Check states: checked for kinds 4 to 9, indeterminate for 4, 6 and 7.
bool Checkable(const WindowRecord& r) {
  const int k = static_cast<int>(r.kind);
  return k >= 4 && k <= 9;
}
bool ThreeStated(const WindowRecord& r) {
  return r.kind == ControlKind::IconButton || r.kind == ControlKind::ToggleButton ||
         r.kind == ControlKind::ThreeState;
}
// Kinds outside the checkable range ignore the command; true gives state 1 and false gives state
// 0.
void ApplyChecked(bool on) {
  if (C().ValidCurrent() && Checkable(C().Current())) SetCheckState(C().current_control, on ? 1 : 0);
}
void SetChecked() { ApplyChecked(NextBoolean()); }
void ToggleChecked() {
  // Inverts the stored checked flag.
  if (C().ValidCurrent()) ApplyChecked(!C().Current().checked);
}
std::uint8_t GetChecked() { return C().ValidCurrent() && C().Current().checked; }

void ApplyIndeterminate(bool on) {
  if (!C().ValidCurrent() || !ThreeStated(C().Current())) return;
  // Setting gives state 2; clearing falls back to the stored checked flag, giving state 1 or 0.
  SetCheckState(C().current_control, on ? 2 : C().Current().checked ? 1 : 0);
}
void SetIndeterminate() { ApplyIndeterminate(NextBoolean()); }
void ToggleIndeterminate() {
  if (C().ValidCurrent()) ApplyIndeterminate(!C().Current().indeterminate);
}
std::uint8_t GetIndeterminate() { return C().ValidCurrent() && C().Current().indeterminate; }

// Focus moves only to a valid index whose kind is a control; otherwise focus is unchanged.
void FocusCommand() {
  const std::int32_t index = NextIndex();
  if (C().table.Valid(index) && IsControl(C().table[index].kind)) SetFocusControl(index);
}
double FocusValue() { return C().focus_control; }

void ShowWorld() { ShowWorldWithControls(NextBoolean()); }
std::uint8_t WorldShown() { return C().world_shown; }

}  // namespace

void RegisterWindowControlRecipes(RecipeBook& book) {
  using K = ControlKind;
  // Each create recipe is a Plain number function with no operands.
  const auto create = [&book](std::uint32_t id, NumberFunction f) { book.Function(N, id) = {RecipeType::Plain, f}; };
  create(603, NewControl<K::PushButton>);
  create(613, NewControl<K::DefaultButton>);
  create(614, NewControl<K::IconButton>);
  create(605, NewControl<K::CheckBox>);
  create(942, NewControl<K::ToggleButton>);
  create(627, NewControl<K::ThreeState>);
  create(607, NewControl<K::Radio>);
  create(622, NewControl<K::RadioGroup>);
  create(615, NewControl<K::GroupBox>);
  create(606, NewControl<K::Edit>);
  create(609, NewControl<K::Memo>);
  create(701, NewControl<K::RichEdit>);
  create(769, NewControl<K::RichMemo>);
  create(616, NewControl<K::ListBox>);
  create(626, NewControl<K::ComboBox>);
  create(618, NewControl<K::ListCombo>);
  create(619, NewControl<K::EditCombo>);
  create(617, NewControl<K::Label, TextAlign::Left>);
  create(685, NewControl<K::Label, TextAlign::Centre>);
  create(709, NewControl<K::Label, TextAlign::Right>);
  create(631, NewControl<K::IconControl>);
  create(699, NewControl<K::PictureControl>);
  create(774, NewControl<K::Progress>);
  create(775, NewControl<K::Trackbar>);
  create(776, NewControl<K::TrackbarVert>);
  create(943, NewControl<K::ListView>);
  create(947, NewControl<K::ScrollBar>);
  create(948, NewControl<K::ScrollBarVert>);
  create(1012, NewControl<K::Tabs>);

  // Id 593 is both a command that selects by index and a number function that gives the current
  // index, which is -1 when none is selected.
  book.Command(593) = {RecipeType::OneOperand, SelectControl, {}, N};
  book.Function(N, 593) = {RecipeType::Plain, CurrentControl};
  book.Command(594) = {RecipeType::OneOperand, DeleteWindowCommand, {}, N};

  // Each id pairs a command with one number operand, which sets, with a Plain number function of
  // the same id, which gets.
  const auto number = [&book](std::uint32_t id, CommandFunction set, NumberFunction get) {
    book.Command(id) = {RecipeType::OneOperand, set, {}, N};
    book.Function(N, id) = {RecipeType::Plain, get};
  };
  number(596, SetX, GetX);
  number(597, SetY, GetY);
  number(598, SetWidth, GetWidth);
  number(599, SetHeight, GetHeight);
  number(741, SetClientWidth, GetClientWidth);
  number(742, SetClientHeight, GetClientHeight);
  number(612, FocusCommand, FocusValue);

  book.Command(600) = {RecipeType::OneOperand, SetText, {}, T};
  book.Function(T, 600) = {RecipeType::Plain, GetText};

  // With an operand the setter runs; without one, OperandOrNone compiles `second`, which inverts
  // the flag.
  const auto toggle = [&book](std::uint32_t id, CommandFunction set, CommandFunction invert, BooleanFunction get) {
    book.Command(id) = {RecipeType::OperandOrNone, set, invert, B};
    book.Function(B, id) = {RecipeType::Plain, get};
  };
  toggle(601, SetVisible, ToggleVisible, GetVisible);
  toggle(602, SetDisabled, ToggleDisabled, GetDisabled);
  toggle(611, SetChecked, ToggleChecked, GetChecked);
  toggle(628, SetIndeterminate, ToggleIndeterminate, GetIndeterminate);
  // The event flag has only a function form.
  book.Function(B, 604) = {RecipeType::Plain, TakeEvent};

  book.Command(795) = {RecipeType::OneOperand, ShowWorld, {}, B};
  book.Function(B, 795) = {RecipeType::Plain, WorldShown};
}

}  // namespace arbor
