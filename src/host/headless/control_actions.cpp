// A scripted user's actions on the controls, and the toolkit's reports.
#include <algorithm>
#include <cstdint>

#include "host/headless/control_model.h"

namespace arbor {
namespace {

using Kind = ControlKind;

bool IsControl(Kind k) { return static_cast<int>(k) >= kFirstControlKind && static_cast<int>(k) <= kLastControlKind; }
bool IsButton(Kind k) { return k >= Kind::PushButton && k <= Kind::RadioGroup; }
bool TakesText(Kind k) {
  return k == Kind::Edit || k == Kind::Memo || k == Kind::ComboBox || k == Kind::EditCombo || k == Kind::RichEdit ||
         k == Kind::RichMemo;
}
bool HasItems(Kind k) {
  return k == Kind::ListBox || k == Kind::ComboBox || k == Kind::ListCombo || k == Kind::EditCombo ||
         k == Kind::ListView || k == Kind::Tabs;
}
bool IsTrackbar(Kind k) { return k == Kind::Trackbar || k == Kind::TrackbarVert; }
bool IsScrollBar(Kind k) { return k == Kind::ScrollBar || k == Kind::ScrollBarVert; }
// Frames, labels, images and progress bars never hold the focus.
bool TakesFocus(Kind k) {
  return IsControl(k) && k != Kind::GroupBox && k != Kind::Label && k != Kind::IconControl &&
         k != Kind::PictureControl && k != Kind::Progress;
}

bool Accepts(Kind k, ControlAction::Kind action) {
  switch (action) {
    case ControlAction::Kind::Click:
    case ControlAction::Kind::Double: return IsControl(k);
    case ControlAction::Kind::Text: return TakesText(k);
    case ControlAction::Kind::Select: return HasItems(k);
    case ControlAction::Kind::Check: return IsButton(k);
    case ControlAction::Kind::Scroll: return IsTrackbar(k) || IsScrollBar(k);
    case ControlAction::Kind::Focus: return TakesFocus(k);
    case ControlAction::Kind::Close:
    case ControlAction::Kind::Find:
    case ControlAction::Kind::FindCancel: return false;  // not a control's
  }
  return false;
}

ControlReport Report(const ControlModel::Widget& w, ControlSignal signal, std::int32_t value) {
  ControlReport r;
  r.handle = w.handle;
  r.id = w.spec.id;
  r.signal = signal;
  r.value = value;
  return r;
}

// Where a trackbar's own keys and mouse take its thumb: a line is one unit,
// a page the page size (a fifth of the range without one, as the common
// trackbar has it), the ends the range's ends.
std::int32_t TrackbarTarget(const ControlModel::Widget& w, ScrollType type, std::int32_t thumb) {
  const std::int64_t page = w.page > 0 ? w.page : std::max<std::int64_t>((std::int64_t{w.high} - w.low) / 5, 1);
  std::int64_t to = w.position;
  switch (type) {
    case ScrollType::LineUp: to -= 1; break;
    case ScrollType::LineDown: to += 1; break;
    case ScrollType::PageUp: to -= page; break;
    case ScrollType::PageDown: to += page; break;
    case ScrollType::ThumbPosition:
    case ScrollType::ThumbTrack: to = thumb; break;
    case ScrollType::Top: to = w.low; break;
    case ScrollType::Bottom: to = w.high; break;
    case ScrollType::EndScroll: break;
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(to, w.low, w.high));
}

bool IsThumb(ScrollType t) { return t == ScrollType::ThumbPosition || t == ScrollType::ThumbTrack; }

}  // namespace

// The user reaches a control only when it and its window are shown and
// enabled.
bool ControlModel::Reachable(const Widget& w) const {
  if (!w.visible || !w.enabled) return false;
  if (w.spec.parent == 0) return main_window_.enabled;
  const Widget* parent = Find(w.spec.parent);
  return parent != nullptr && parent->visible && parent->enabled;
}

std::vector<ControlReport> ControlModel::Act(const ControlAction& action) {
  if (action.kind == ControlAction::Kind::Close) return RequestClose(action.id);
  if (action.kind == ControlAction::Kind::Find || action.kind == ControlAction::Kind::FindCancel)
    return FindAction(action);
  const Widget* found = FindById(action.id);
  if (found == nullptr || !Reachable(*found) || !Accepts(found->spec.kind, action.kind)) return {};
  Widget& w = *Live(found->handle);
  switch (action.kind) {
    case ControlAction::Kind::Click:
    case ControlAction::Kind::Check: return Click(w, action);
    case ControlAction::Kind::Double: return {Report(w, ControlSignal::DoubleClicked, 0)};
    case ControlAction::Kind::Text: return TypeText(w, action.text);
    case ControlAction::Kind::Select:
      SelectItem(w.handle, action.value);
      return {Report(w, ControlSignal::SelectionChanged, w.selected)};
    case ControlAction::Kind::Scroll: return Scroll(w, action);
    case ControlAction::Kind::Focus: return MoveFocus(w);
    default: return {};
  }
}

// A click changes the state as the kind does; a check line names the state
// the user's clicks left.
std::vector<ControlReport> ControlModel::Click(Widget& w, const ControlAction& action) {
  w.check = action.kind == ControlAction::Kind::Check ? std::clamp(action.value, 0, 2) : CheckAfterClick(w.spec.kind, w.check);
  return {Report(w, ControlSignal::Clicked, w.check)};
}

// A trackbar moves itself; a scroll bar only reports, and the core places
// its thumb.
std::vector<ControlReport> ControlModel::Scroll(Widget& w, const ControlAction& action) {
  std::int32_t value = IsThumb(action.scroll) ? action.value : w.position;
  if (IsTrackbar(w.spec.kind)) value = w.position = TrackbarTarget(w, action.scroll, action.value);
  ControlReport r = Report(w, ControlSignal::Scroll, value);
  r.scroll = action.scroll;
  return {r};
}

std::vector<ControlReport> ControlModel::MoveFocus(Widget& w) {
  if (focus_ == w.handle) return {};
  std::vector<ControlReport> reports;
  if (const Widget* old = Find(focus_)) reports.push_back(Report(*old, ControlSignal::FocusOut, 0));
  focus_ = w.handle;
  reports.push_back(Report(w, ControlSignal::FocusIn, 0));
  return reports;
}

}  // namespace arbor
