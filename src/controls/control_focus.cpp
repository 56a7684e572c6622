/*
 * Handles the navigation keys while controls are shown. Tab and Shift+Tab move the focus around a
 * window's ring of records, the arrow keys step within a run of buttons or a radio group, Enter
 * presses the focused or default button, Escape flags the current window, and Ctrl+F and F3 open
 * or repeat a find in a rich edit. ControlKeys is the entry point and returns true when a key was
 * used, so the focused control does not also get it. Every walk follows the records' next and prev
 * links and stops after the table's count of steps, so a broken ring cannot loop forever.
 */
#include "controls/control_focus.h"

#include "controls/control_find.h"
#include "controls/control_windows.h"
#include "interp/input.h"

namespace arbor {
namespace {

constexpr std::uint32_t kVkTab = 9, kVkReturn = 13, kVkEscape = 27, kVkLeft = 37, kVkUp = 38, kVkRight = 39,
                        kVkDown = 40, kVkF = 70, kVkF3 = 114;

bool IsPushLike(ControlKind k) {
  return k == ControlKind::PushButton || k == ControlKind::DefaultButton || k == ControlKind::IconButton ||
         k == ControlKind::ToggleButton;
}

bool CanTakeFocus(const WindowRecord& r) {
  // Disabled edit kinds can still take the focus; other disabled controls cannot.
  return IsControl(r.kind) && r.tab_stop && r.visible && (!r.disabled || IsEditKind(r.kind));
}

// A radio group takes the focus at its last checked, enabled button.
std::int32_t GroupFocus(const WindowTable& t, std::int32_t first) {
  // When no button is both checked and enabled, the record passed in is returned.
  std::int32_t chosen = first;
  for (std::int32_t i : RadioGroupOf(t, first))
    if (t[i].checked && !t[i].disabled) chosen = i;
  return chosen;
}

// Key codes outside the input state's table read as not held.
bool Held(std::uint32_t vk) { return vk < g_input.KeyDown.size() && g_input.KeyDown[vk]; }
// Either of two key codes counts as Shift, and likewise for Ctrl below.
bool ShiftHeld() { return Held(16) || Held(161); }
bool ControlHeld() { return Held(17) || Held(163); }

bool Enabled(const WindowTable& t, std::int32_t i) { return t.Valid(i) && !t[i].disabled; }

bool Tab() {
  ControlsState& c = g_controls;
  if (ShiftHeld()) {
    SetFocusControl(NextFocus(c, true));
    return true;
  }
  const std::int32_t f = c.focus_control;
  // Plain Tab in an enabled rich memo is left to the widget so it can take the tab; Shift+Tab
  // always moves the focus.
  if (Enabled(c.table, f) && c.table[f].kind == ControlKind::RichMemo) return false;
  SetFocusControl(NextFocus(c, false));
  return true;
}

bool Enter() {
  ControlsState& c = g_controls;
  const WindowTable& t = c.table;
  const std::int32_t f = c.focus_control;
  // Enter presses a focused button directly.
  if (t.Valid(f) && IsPushLike(t[f].kind)) {
    PressButton(f);
    return true;
  }
  // Enabled multi-line edits keep Enter for their own line breaks.
  if (Enabled(t, f) && IsMultiLine(t[f].kind)) return false;
  const std::int32_t window = c.focus_window;
  if (!t.Valid(window)) return false;
  // Otherwise the first enabled default button on the focus window's ring gets the focus and is
  // pressed; the walk stops on returning to the window, on a broken link or after Count steps.
  for (std::int32_t i = t[window].next, steps = 0; t.Valid(i) && i != window && steps < t.Count();
       i = t[i].next, ++steps)
    if (t[i].kind == ControlKind::DefaultButton && !t[i].disabled) {
      SetFocusControl(i);
      PressButton(i);
      return true;
    }
  return false;
}

bool Escape() {
  WindowTable& t = g_controls.table;
  const std::int32_t w = g_controls.current_window;
  // Escape acts on the current window, not on the focus; for the kinds listed it only sets the
  // record's event flag and swallows the key.
  if (!t.Valid(w) || t[w].disabled) return false;
  switch (t[w].kind) {
    case ControlKind::MainWindow:
    case ControlKind::Dialog:
    case ControlKind::PushButton:
    case ControlKind::DefaultButton:
    case ControlKind::IconButton:
    case ControlKind::ToggleButton:
    case ControlKind::Label:
    case ControlKind::IconControl:
    case ControlKind::PictureControl: t[w].event = true; return true;
    default: return false;
  }
}

bool Arrow(std::uint32_t vk) {
  ControlsState& c = g_controls;
  const std::int32_t f = c.focus_control;
  if (!c.table.Valid(f)) return false;
  const ControlKind kind = c.table[f].kind;
  // Up and Down in a single-line edit are swallowed so the widget does not act on them.
  if (kind == ControlKind::Edit && (vk == kVkUp || vk == kVkDown)) return true;
  if (!IsPushLike(kind) && !IsRadio(kind)) return false;
  const int step = vk == kVkLeft || vk == kVkUp ? -1 : 1;
  const std::int32_t to = StepInRun(c.table, RunOf(c.table, f), f, step);
  // The key counts as handled even when no other member can be reached.
  if (to == f) return true;
  // Moving onto a radio button also checks it.
  if (IsRadio(c.table[to].kind)) SetCheckState(to, 1);
  SetFocusControl(to);
  return true;
}

bool RichEditWithFocus() {
  const ControlsState& c = g_controls;
  const std::int32_t f = c.focus_control;
  return Enabled(c.table, f) && (c.table[f].kind == ControlKind::RichEdit || c.table[f].kind == ControlKind::RichMemo);
}

}  // namespace

std::int32_t NextFocus(const ControlsState& state, bool backwards) {
  const WindowTable& t = state.table;
  std::int32_t start = t.Valid(state.focus_control) ? state.focus_control : state.focus_window;
  if (!t.Valid(start)) return -1;
  // Backwards from inside a radio group starts at the group's first button.
  if (backwards && t[start].kind == ControlKind::Radio) start = RadioGroupOf(t, start).front();
  std::int32_t i = start;
  // Takes at most Count steps and stops early on a broken link or on returning to start; start
  // itself is returned only if it can take the focus.
  for (std::int32_t steps = 0; steps < t.Count(); ++steps) {
    i = backwards ? t[i].prev : t[i].next;
    if (!t.Valid(i) || i == start) break;
    if (!CanTakeFocus(t[i])) continue;
    // Landing on a radio group record sends the focus to the group's chosen button.
    return t[i].kind == ControlKind::RadioGroup ? GroupFocus(t, i) : i;
  }
  return CanTakeFocus(t[start]) ? start : -1;
}

std::vector<std::int32_t> RunOf(const WindowTable& table, std::int32_t index) {
  if (!table.Valid(index)) return {};
  if (IsRadio(table[index].kind)) return RadioGroupOf(table, index);
  std::vector<std::int32_t> run;
  if (!IsPushLike(table[index].kind)) return run;
  std::int32_t start = index;
  // Walks back to the first push-like record of the unbroken stretch containing index.
  for (std::int32_t steps = 0; steps < table.Count(); ++steps) {
    const std::int32_t prev = table[start].prev;
    if (!table.Valid(prev) || prev == index || !IsPushLike(table[prev].kind)) break;
    start = prev;
  }
  run.push_back(start);
  // Then collects forwards until a record of another kind, a broken link or the start comes around
  // again.
  for (std::int32_t i = table[start].next; table.Valid(i) && i != start && IsPushLike(table[i].kind);
       i = table[i].next)
    run.push_back(i);
  return run;
}

std::int32_t StepInRun(const WindowTable& table, const std::vector<std::int32_t>& run, std::int32_t index,
                       int step) {
  const auto n = static_cast<std::int32_t>(run.size());
  std::int32_t at = -1;
  for (std::int32_t k = 0; k < n; ++k)
    if (run[static_cast<std::size_t>(k)] == index) at = k;
  // An index that is not in the run stays where it is.
  if (at < 0) return index;
  for (std::int32_t k = 1; k < n; ++k) {
    // Wraps in both directions: with 3 members, at 0 and step -1, k = 1 gives ((0 - 1) % 3 + 3) %
    // 3 = 2, the last member; disabled members are passed over.
    const std::int32_t member = run[static_cast<std::size_t>(((at + step * k) % n + n) % n)];
    if (!table[member].disabled) return member;
  }
  return index;
}

void PressButton(std::int32_t index) {
  const WindowRecord& r = g_controls.table[index];
  // 2 means indeterminate, 1 checked and 0 neither; CheckAfterClick turns this into the state
  // after a click.
  const int state = r.indeterminate ? 2 : r.checked ? 1 : 0;
  // The press goes through the same report path as a click on the widget.
  HandleControlReport({r.handle, index, ControlSignal::Clicked, CheckAfterClick(r.kind, state)});
}

bool ControlKeys(const HostEvent& key) {
  // Only key-down events are handled; everything else passes to the control.
  if (key.type != HostEvent::Type::KeyDown) return false;
  switch (key.virtual_key) {
    case kVkTab: return Tab();
    case kVkReturn: return Enter();
    case kVkEscape: return Escape();
    case kVkLeft:
    case kVkUp:
    case kVkRight:
    case kVkDown: return Arrow(key.virtual_key);
    case kVkF:
      // Ctrl without Alt opens the dialog for a focused, enabled rich edit or rich memo; the key
      // passes on while the dialog is already open.
      if (!ControlHeld() || key.alt || !RichEditWithFocus() || FindDialogOpen()) return false;
      OpenFindDialog(g_controls.focus_control);
      return true;
    case kVkF3:
      // F3 works only with no Ctrl, Shift or Alt held.
      if (ControlHeld() || ShiftHeld() || key.alt || !RichEditWithFocus()) return false;
      FindAgain(g_controls.focus_control);
      return true;
    default: return false;
  }
}

}  // namespace arbor
