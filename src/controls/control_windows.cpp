/*
 * Keeps the window table in g_controls in step with the host's widgets. Each record holds a
 * window's or control's kind, rectangle, styles, text, check state and font use, and names its
 * widget by a host handle, where 0 means no widget. Creation fills a record from the kind table,
 * links it into its parent's ring, then has the host make the widget and gives it a range and a
 * font. Deletion destroys the widget first, then unlinks and frees the record and releases its
 * font. Host reports come in through HandleControlEvent, are matched against the record's handle,
 * and become focus, check and event-flag changes.
 */
#include "controls/control_windows.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "controls/control_find.h"
#include "controls/control_focus.h"
#include "controls/notifications.h"
#include "controls/rich_text.h"
#include "startup/locale.h"
#include "graphics/screen.h"
#include "interp/waits.h"
#include "interp/window.h"

namespace arbor {
namespace {

constexpr std::uint32_t kTabStop = 0x10000;
constexpr std::uint32_t kVerticalScroll = 0x200000;
constexpr std::uint32_t kHorizontalScroll = 0x100000;
constexpr std::uint32_t kClientEdge = 0x200;
constexpr std::uint32_t kStaticEdge = 0x20000;
constexpr std::int32_t kScrollBarSize = 17;
// PlaceRecord clamps positions to -32768..32767 and sizes to 0..32767.
constexpr std::int32_t kMaxCoordinate = 32767;

// By kind, from 2.
constexpr std::array<KindInfo, 27> kKinds = {{
    {"Button", 0x34000, 0, 80, 24},
    {"Button", 0x34001, 0, 80, 24},
    {"Button", 0x35045, 0, 40, 40},
    {"Button", 0x34003, 0, 128, 16},
    {"Button", 0x35005, 0, 80, 24},
    {"Button", 0x34006, 0, 128, 16},
    {"Button", 0x4009, 0, 128, 16},
    {"Button", 0x34009, 0, 128, 16},
    {"Edit", 0x30080, kClientEdge, 128, 21},
    {"Edit", 0x231044, kClientEdge, 160, 73},
    {"Button", 0x7, 0x20, 192, 96},
    {"Listbox", 0x230181, kClientEdge, 128, 192},
    {"Combobox", 0x230441, 0, 128, 192},
    {"Combobox", 0x230443, 0, 128, 192},
    {"Combobox", 0x230442, 0, 128, 192},
    {"Static", 0x180, 0, 128, 16},
    {"Static", 0xB03, 0, 32, 32},
    {"Static", 0x10D, 0, 32, 32},
    {"RichEdit", 0x231044, kClientEdge, 160, 73},
    {"RichEdit", 0x3310C4, kClientEdge, 160, 73},
    {"msctls_progress32", 0, 0, 202, 16},
    {"msctls_trackbar32", 0x30005, 0, 128, 34},
    {"msctls_trackbar32", 0x3000B, 0, 42, 128},
    {"SysListView32", 0, kStaticEdge, 256, 128},
    {"SCROLLBAR", 0x30000, 0, 256, 18},
    {"SCROLLBAR", 0x30001, 0, 18, 256},
    {"SysTabControl32", 0x4030000, 0, 256, 192},
}};

// InfoOf returns this for every kind outside the control range; its default size is 0 by 0.
constexpr KindInfo kWindowInfo = {"RovevProgClass", 0xCF0000, 0x50100, 0, 0};

// Swaps the lowest and third bytes and drops the top byte, so 0x00123456 becomes 0x00563412.
std::uint32_t ToRgb(ControlColour c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The frame a control's client area lies inside.
void ClientInsets(const WindowRecord& r, std::int32_t& dx, std::int32_t& dy) {
  // dx and dy are totals taken off the width and height. For example, an edit kind with the client
  // edge and the vertical scroll bit, 160 by 73, gets dx 4 + 17 = 21 and dy 4, so its client area
  // is 139 by 69.
  dx = dy = 0;
  if (r.ex_style & kClientEdge) dx = dy = 4;
  else if (r.ex_style & kStaticEdge) dx = dy = 2;
  // Edits always show their scroll bars; lists only when they need them.
  if (IsEditKind(r.kind) && (r.style & kVerticalScroll)) dx += kScrollBarSize;
  if (IsEditKind(r.kind) && (r.style & kHorizontalScroll)) dy += kScrollBarSize;
}

// The main window's record follows the host's window, except while a size
// the program asked for is on its way there.
void UpdateMainRecord() {
  WindowRecord& r = g_controls.table[0];
  Host* host = CurrentHost();
  // Once the host reports the requested size, the request is done and the record follows the host
  // again.
  if (host && host->ClientWidth() == r.width && host->ClientHeight() == r.height)
    g_controls.main_size_requested = false;
  if (g_controls.main_size_requested) return;
  // With no host the main record drops to 0 by 0.
  r.client_width = r.width = host ? host->ClientWidth() : 0;
  r.client_height = r.height = host ? host->ClientHeight() : 0;
}

void SetControlMode(bool on) {
  // The world is hidden only while control mode is on and the program has not asked to keep it
  // shown.
  g_screen.world_hidden = on && !g_controls.world_shown;
  HostControls().SetControlMode(on, g_controls.world_shown, ToRgb(kDialogFaceColour));
  LayoutPictureArea();
}

// The main window starts to hold controls.
void EnterControlMode() {
  // The main window, index 0, becomes both the window new controls go into and the focus window.
  g_controls.current_window = 0;
  g_controls.focus_window = 0;
  SetControlMode(true);
}

void InitialColours(WindowRecord& r) {
  // Text-entry and list kinds take the window colours; every other kind takes the dialog face
  // colours.
  switch (r.kind) {
    case ControlKind::Edit:
    case ControlKind::Memo:
    case ControlKind::ListBox:
    case ControlKind::ComboBox:
    case ControlKind::ListCombo:
    case ControlKind::EditCombo:
    case ControlKind::RichEdit:
    case ControlKind::RichMemo:
      r.text_colour = kWindowTextColour;
      r.back_colour = kWindowColour;
      break;
    default:
      r.text_colour = kDialogTextColour;
      r.back_colour = kDialogFaceColour;
  }
}

// The ranges a new trackbar or scroll bar starts with.
void InitialRange(std::int32_t index) {
  WindowRecord& r = g_controls.table[index];
  arbor::Controls& host = HostControls();
  if (r.kind == ControlKind::Trackbar || r.kind == ControlKind::TrackbarVert) {
    // A vertical trackbar starts at 100 and a horizontal one at 0, both within 0..100.
    r.track_position = r.kind == ControlKind::TrackbarVert ? 100 : 0;
    host.SetRange(r.handle, 0, 100, 10);
    host.SetPosition(r.handle, r.track_position);
  } else if (r.kind == ControlKind::Progress) {
    host.SetRange(r.handle, 0, 100, 0);
  } else if (r.kind == ControlKind::ScrollBar || r.kind == ControlKind::ScrollBarVert) {
    // The page is kept as a fraction of the range and is sent rounded: a range of 200 with page
    // 0.1 gives 20.
    host.SetRange(r.handle, 0, r.range, static_cast<std::int32_t>(std::lround(r.page * r.range)));
    host.SetPosition(r.handle, 0);
  }
}

bool IsWindowKind(ControlKind kind) { return kind == ControlKind::MainWindow || kind == ControlKind::Dialog; }

// The next record of the window's ring that can take the focus.
std::int32_t NextFocusable(std::int32_t from) {
  const WindowTable& t = g_controls.table;
  // The walk stops at an invalid index, at the starting record, or after Count steps, so a broken
  // ring cannot loop forever. Disabled edits still take the focus. Returns -1 when nothing
  // qualifies.
  for (std::int32_t i = t[from].next, steps = 0; t.Valid(i) && i != from && steps < t.Count();
       i = t[i].next, ++steps) {
    const WindowRecord& r = t[i];
    if (IsControl(r.kind) && r.tab_stop && r.visible && (!r.disabled || IsEditKind(r.kind))) return i;
  }
  return -1;
}

void SetEventFlags(std::int32_t index) {
  WindowTable& t = g_controls.table;
  t[index].event = true;
  // The parent window is marked too, when it is a valid record.
  if (t.Valid(t[index].parent)) t[t[index].parent].event = true;
}

void ApplyCode(std::int32_t index, std::int32_t code, int check) {
  WindowRecord& r = g_controls.table[index];
  // The kind's notification rule decides which effects follow. A check of 1 reads as checked, 2 as
  // indeterminate, and anything else as neither.
  const NotificationEffect effect = NotificationRule(r.kind, code, check);
  if (effect.focus) g_controls.focus_control = index;
  if (effect.clear_text_changed) r.text_changed = false;
  if (effect.read_check) {
    r.checked = check == 1;
    r.indeterminate = check == 2;
  }
  // A radio that became checked goes through SetCheckState, so the rest of its group is unchecked
  // before the event flags go up.
  if (effect.read_check && IsRadio(r.kind) && check == 1) SetCheckState(index, 1);
  if (effect.event) SetEventFlags(index);
}

void HandleScroll(std::int32_t index, const ControlReport& report) {
  WindowRecord& r = g_controls.table[index];
  if (r.kind == ControlKind::Trackbar || r.kind == ControlKind::TrackbarVert) {
    // The trackbar's position is kept within its low..high bounds, whatever value the report
    // carried.
    r.track_position = std::clamp(report.value, r.low, r.high);
    SetEventFlags(index);
    return;
  }
  if (r.kind != ControlKind::ScrollBar && r.kind != ControlKind::ScrollBarVert) return;
  // position is a fraction of range: position 0.25 with range 200 gives current 50.
  const std::int32_t current = static_cast<std::int32_t>(std::lround(r.position * r.range));
  const std::int32_t target = ScrollBarTarget(r.range, r.page, current, report.scroll, report.value);
  // The bar shows where the rules put it, whatever the toolkit proposed.
  HostControls().SetPosition(r.handle, target);
  // Only a real move changes the record and raises event flags.
  if (target == current) return;
  // A range of 0 divides by 1 instead. Target 60 with range 200 stores 0.3.
  r.position = static_cast<double>(target) / (r.range == 0 ? 1 : r.range);
  SetEventFlags(index);
}

void DeleteControl(std::int32_t index) {
  ControlsState& c = g_controls;
  WindowRecord& r = c.table[index];
  arbor::Controls& host = HostControls();
  if (r.handle != 0) host.Destroy(r.handle);
  if (c.focus_control == index) {
    // The next focusable record is found while this record is still in the ring; -1 clears the
    // focus.
    const std::int32_t next = NextFocusable(index);
    SetFocusControl(next);
  }
  c.table.Unlink(index);
  c.fonts.Release(host, r.font_use);
  // The parent is copied before Free, since r refers to the slot being freed.
  const std::int32_t parent = r.parent;
  c.table.Free(index);
  if (c.current_control == index) c.current_control = -1;
  // When the main window loses its last control, there is no current window and it leaves control
  // mode.
  if (parent == 0 && c.table.ControlCount(0) == 0) {
    c.current_window = -1;
    SetControlMode(false);
  }
  // With no controls left in the main window, focus goes back to the main window itself.
  if (c.table.ControlCount(0) == 0 && c.table.Count() > 0) {
    c.focus_window = 0;
    c.focus_control = -1;
  }
}

}  // namespace

const KindInfo& InfoOf(ControlKind kind) {
  const int k = static_cast<int>(kind);
  // Kinds from kFirstControlKind to kLastControlKind index kKinds in order.
  if (k < kFirstControlKind || k > kLastControlKind) return kWindowInfo;
  return kKinds[static_cast<std::size_t>(k - kFirstControlKind)];
}

arbor::Controls& HostControls() {
  static NoControls none;
  Host* host = CurrentHost();
  // With no current host, every caller gets the same static NoControls object.
  return host ? host->Controls() : none;
}

std::int32_t ClientWidthOf(std::int32_t index) {
  // The main window's record is refreshed from the host first. An invalid index gives 0.
  if (index == 0) UpdateMainRecord();
  return g_controls.table.Valid(index) ? g_controls.table[index].client_width : 0;
}

std::int32_t ClientHeightOf(std::int32_t index) {
  if (index == 0) UpdateMainRecord();
  return g_controls.table.Valid(index) ? g_controls.table[index].client_height : 0;
}

std::int32_t CreateControl(ControlKind kind, TextAlign align) {
  ControlsState& c = g_controls;
  // Without a valid current window, the main window enters control mode, so index 0 becomes the
  // parent.
  if (!c.table.Valid(c.current_window)) EnterControlMode();
  const std::int32_t parent = c.current_window;
  const std::int32_t index = c.table.Take();
  WindowRecord& r = c.table[index];
  const KindInfo& info = InfoOf(kind);
  r.kind = kind;
  r.parent = parent;
  // Only labels carry the alignment in their style.
  r.style = info.style | (kind == ControlKind::Label ? static_cast<std::uint32_t>(align) : 0);
  r.ex_style = info.ex_style;
  r.width = info.width;
  r.height = info.height;
  // A new control is centred in the parent's client area: width 80 in a 640-wide client gives x
  // 280.
  r.x = (ClientWidthOf(parent) - r.width) / 2;
  r.y = (ClientHeightOf(parent) - r.height) / 2;
  std::int32_t dx, dy;
  ClientInsets(r, dx, dy);
  r.client_width = std::max(r.width - dx, 0);
  r.client_height = std::max(r.height - dy, 0);
  // Whether the control is a tab stop comes from its kind's style bit.
  r.tab_stop = (r.style & kTabStop) != 0;
  r.list_view_flag = kind == ControlKind::ListView && !(r.style & 0x4000);
  InitialColours(r);
  c.table.LinkAfterLast(parent, index);

  arbor::Controls& host = HostControls();
  ControlSpec spec;
  spec.kind = kind;
  spec.id = index;
  // Controls of the main window get parent handle 0; controls in a dialog get the dialog's widget
  // handle.
  spec.parent = parent == 0 ? 0 : c.table[parent].handle;
  spec.x = r.x;
  spec.y = r.y;
  spec.width = r.width;
  spec.height = r.height;
  spec.align = align;
  // A handle of 0 leaves the record in place, and later calls skip the host for it.
  const std::uint32_t handle = host.Create(spec);
  WindowRecord& made = c.table[index];  // Create may not touch the table, but stay safe
  made.handle = handle;
  InitialRange(index);
  // Start makes the fixed fonts only on first use. Every new control begins on the default cache
  // entry.
  c.fonts.Start(host);
  made.font_use = FontUse{};
  // Icon and picture controls are given no font.
  if (handle != 0 && kind != ControlKind::IconControl && kind != ControlKind::PictureControl)
    host.SetFont(handle, c.fonts.FontOf(made.font_use));
  // The first control of a window takes the focus.
  if (c.table.ControlCount(parent) == 1) SetFocusControl(index);
  c.current_control = index;
  return index;
}

void DeleteWindow(std::int32_t index) {
  ControlsState& c = g_controls;
  if (!c.table.Valid(index)) return;
  if (!IsWindowKind(c.table[index].kind)) {
    DeleteControl(index);
    return;
  }
  // A window goes with everything in it, the newest first; the main window
  // itself stays, back to showing its world.
  for (std::int32_t i = c.table.Count() - 1; i > 0; --i)
    if (c.table.Valid(i) && i != index && c.table[i].parent == index) DeleteWindow(i);
  // For the main window, only its contents are deleted.
  if (index == 0) return;
  const std::int32_t parent = c.table[index].parent;
  arbor::Controls& host = HostControls();
  if (c.table[index].handle != 0) host.Destroy(c.table[index].handle);
  c.table.Unlink(index);
  c.table.Free(index);
  if (c.table.Valid(parent)) {
    c.table[parent].disabled = false;
    // The parent was disabled by CreateDialogWindow; it is enabled again here, and focus moves to
    // it.
    host.SetWindowEnabled(WindowHandle(parent), true);
    // The main window without controls shows its world again.
    c.current_window = parent == 0 && c.table.ControlCount(0) == 0 ? -1 : parent;
    c.focus_window = parent;
    c.focus_control = -1;
  }
  if (c.current_control == index) c.current_control = -1;
}

void PlaceRecord(std::int32_t index) {
  WindowRecord& r = g_controls.table[index];
  // Clamping comes before the insets, so the client size is always derived from a bounded
  // rectangle.
  r.x = std::clamp(r.x, -kMaxCoordinate - 1, kMaxCoordinate);
  r.y = std::clamp(r.y, -kMaxCoordinate - 1, kMaxCoordinate);
  r.width = std::clamp(r.width, 0, kMaxCoordinate);
  r.height = std::clamp(r.height, 0, kMaxCoordinate);
  std::int32_t dx, dy;
  ClientInsets(r, dx, dy);
  r.client_width = std::max(r.width - dx, 0);
  r.client_height = std::max(r.height - dy, 0);
  // For the main window, the client size is the whole size. The host is asked for at least 1 by 1,
  // and the request flag keeps UpdateMainRecord from overwriting the size until the host matches
  // it or a resize arrives.
  if (index == 0) {
    r.client_width = r.width;
    r.client_height = r.height;
    Host* host = CurrentHost();
    if (host) host->SetClientSize(std::max(r.width, 1), std::max(r.height, 1));
    g_controls.main_size_requested = host != nullptr;
    return;
  }
  if (r.handle != 0) HostControls().Place(r.handle, r.x, r.y, r.width, r.height);
}

void SetRecordFont(std::int32_t index) {
  WindowRecord& r = g_controls.table[index];
  if (!IsControl(r.kind) || r.kind == ControlKind::IconControl || r.kind == ControlKind::PictureControl) return;
  arbor::Controls& host = HostControls();
  ControlsState& c = g_controls;
  const FontUse old = r.font_use;
  // The new font is acquired before the old one is released, so FindFree cannot reuse the old
  // entry and delete a font the widget still shows before SetFont replaces it.
  r.font_use = c.fonts.Acquire(host, r.font, c.charset, c.serif_fixed_face);
  if (r.handle != 0) host.SetFont(r.handle, c.fonts.FontOf(r.font_use));
  c.fonts.Release(host, old);
}

void ApplyColours(std::int32_t index) {
  const WindowRecord& r = g_controls.table[index];
  // Colours pass through ToRgb on their way to the widget.
  if (r.handle != 0) HostControls().SetColours(r.handle, ToRgb(r.text_colour), ToRgb(r.back_colour));
}

namespace {

// Widgets separate lines with "\n"; the program's texts with CR LF.
Text FromWidgetText(const std::string& utf8) {
  // Every \n gets a \r in front of it, so "a\nb" becomes "a\r\nb".
  std::string crlf;
  crlf.reserve(utf8.size());
  for (char ch : utf8) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  return Text::FromUtf8(crlf);
}

// A rich edit shows rich text as such; it keeps the plain text, with CR LF.
bool SetRichText(WindowRecord& r, const Text& text) {
  const std::string_view bytes(text.Chars(), static_cast<std::size_t>(text.Length()));
  // Only rich edit kinds whose text looks like rich text take this path; for the rest the caller
  // sets plain text.
  if ((r.kind != ControlKind::RichEdit && r.kind != ControlKind::RichMemo) || !LooksLikeRichText(bytes)) return false;
  // The record keeps the plain text, decoded with the active code page, while the widget gets the
  // text together with its runs.
  const RichDocument document = ReadRichText(bytes, g_locale.ActiveCodePage);
  r.text = FromWidgetText(document.utf8);
  if (r.handle != 0) HostControls().SetRichText(r.handle, document.utf8, document.runs);
  return true;
}

}  // namespace

void SetRecordText(std::int32_t index, const Text& text) {
  WindowRecord& r = g_controls.table[index];
  // The record takes the text first, so a record without a widget still reports it through
  // RecordText.
  r.text = text;
  if (SetRichText(r, text)) {
    r.text_changed = true;
    ApplyCode(index, kNotifyEditChange, 0);
    return;
  }
  r.text_changed = true;
  if (index == 0) {
    // The main window's text is its caption, which is sent on later through the caption_changed
    // flag.
    g_window.caption_text = text;
    g_window.caption_changed = true;
    return;
  }
  // Widgets separate lines with "\n" alone.
  std::string utf8 = text.ToUtf8();
  // Every \r is removed, not only those before \n.
  utf8.erase(std::remove(utf8.begin(), utf8.end(), '\r'), utf8.end());
  if (r.handle != 0) HostControls().SetText(r.handle, utf8);
  // An edit tells its window of every change, the program's own too.
  if (IsEditKind(r.kind)) ApplyCode(index, kNotifyEditChange, 0);
}

Text RecordText(std::int32_t index) {
  const WindowRecord& r = g_controls.table[index];
  if (index == 0) return g_window.caption_text;
  // Without a widget the stored text is returned; otherwise the widget's current text is read and
  // converted to CR LF.
  if (r.handle == 0) return r.text;
  return FromWidgetText(HostControls().Text(r.handle));
}

void SetCheckState(std::int32_t index, int state) {
  WindowTable& t = g_controls.table;
  arbor::Controls& host = HostControls();
  WindowRecord& r = t[index];
  r.checked = state == 1;
  r.indeterminate = state == 2;
  if (r.handle != 0) host.SetCheck(r.handle, state);
  // Only checking a radio affects the others; unchecking or an indeterminate state leaves the
  // group alone.
  if (!IsRadio(r.kind) || state != 1) return;
  for (std::int32_t other : RadioGroupOf(t, index)) {
    // Only radios recorded as checked are changed, so the host is called once for each one that
    // actually flips.
    if (other == index || !t[other].checked) continue;
    t[other].checked = false;
    if (t[other].handle != 0) host.SetCheck(t[other].handle, 0);
  }
}

void SetFocusControl(std::int32_t index) {
  ControlsState& c = g_controls;
  // An invalid index, -1 included, clears the focus.
  if (!c.table.Valid(index)) {
    c.focus_control = -1;
    return;
  }
  c.focus_control = index;
  if (c.table[index].handle != 0) HostControls().Focus(c.table[index].handle);
}

bool ShowsControls() {
  const WindowTable& t = g_controls.table;
  // Any valid record above index 0 counts, windows as well as controls.
  for (std::int32_t i = 1; i < t.Count(); ++i)
    if (t.Valid(i)) return true;
  return false;
}

std::uint32_t WindowHandle(std::int32_t window) {
  // Gives 0 for the main window and for invalid indices.
  return window > 0 && g_controls.table.Valid(window) ? g_controls.table[window].handle : 0;
}

std::int32_t CreateDialogWindow() {
  ControlsState& c = g_controls;
  // The dialog goes over the current window, or over the main window when there is none.
  const std::int32_t parent = c.table.Valid(c.current_window) ? c.current_window : 0;
  if (parent == 0) UpdateMainRecord();
  // The parent record is copied before Take, which may change the table.
  const WindowRecord from = c.table[parent];
  const std::int32_t index = c.table.Take();
  WindowRecord& r = c.table[index];
  r.kind = ControlKind::Dialog;
  r.parent = parent;
  r.style = 0xC80000 | 0x6000000;  // caption, system menu, clipping
  r.ex_style = 0x10001;
  // Over the window it comes from: 16 pixels on, 32 smaller where it can be.
  r.x = (parent == 0 ? 0 : from.x) + 16;
  r.y = (parent == 0 ? 0 : from.y) + 16;
  // A client width of 640 gives 608; below 64 the size is kept, so a 50-wide parent gives 50.
  r.width = r.client_width = from.client_width >= 64 ? from.client_width - 32 : from.client_width;
  r.height = r.client_height = from.client_height >= 64 ? from.client_height - 32 : from.client_height;
  // The dialog starts as a ring of one, which its controls are later linked into.
  r.prev = r.next = index;
  WindowSpec spec;
  spec.id = index;
  spec.parent = WindowHandle(parent);
  spec.x = r.x;
  spec.y = r.y;
  spec.width = r.width;
  spec.height = r.height;
  arbor::Controls& host = HostControls();
  c.table[index].handle = host.CreateWindow(spec);
  // The parent stays disabled until DeleteWindow takes this dialog away.
  c.table[parent].disabled = true;
  host.SetWindowEnabled(WindowHandle(parent), false);
  // The dialog becomes the current window, the focus window and the current record all at once; no
  // control has the focus yet.
  c.current_window = c.focus_window = c.current_control = index;
  c.focus_control = -1;
  return index;
}

bool HoldsControls() { return g_controls.current_window >= 0 || g_controls.table.ControlCount(0) > 0; }

void ShowWorldWithControls(bool shown) {
  if (g_controls.world_shown == shown) return;
  g_controls.world_shown = shown;
  // Control mode is redone only when controls are showing, so the change takes effect at once;
  // otherwise it waits for the next EnterControlMode.
  if (HoldsControls()) SetControlMode(true);
}

void HandleControlReport(const ControlReport& report) {
  const WindowTable& t = g_controls.table;
  // Find dialog reports are routed before the id check, since they are not matched against a
  // record's handle.
  if (report.signal == ControlSignal::FindNext || report.signal == ControlSignal::FindOptions ||
      report.signal == ControlSignal::FindClosed) {
    HandleFindReport(report);
    return;
  }
  // A report of a control deleted since, or of a record now reused.
  if (!t.Valid(report.id) || report.handle == 0 || t[report.id].handle != report.handle) return;
  if (report.signal == ControlSignal::Scroll) {
    HandleScroll(report.id, report);
    return;
  }
  const ControlKind kind = t[report.id].kind;
  if (report.signal == ControlSignal::CloseRequested) {
    // A close request raises an event only for a dialog; the dialog itself is left in place.
    if (kind == ControlKind::Dialog) SetEventFlags(report.id);
    return;
  }
  // A quick second click on a button is one more click.
  const int k = static_cast<int>(kind);
  // For kinds 2 to 9, the check state after the click comes from CheckAfterClick applied to the
  // current state, and is both shown and notified as a click.
  if (report.signal == ControlSignal::DoubleClicked && k >= 2 && k <= 9) {
    const WindowRecord& r = t[report.id];
    const int after = CheckAfterClick(kind, r.indeterminate ? 2 : r.checked ? 1 : 0);
    if (r.handle != 0) HostControls().SetCheck(r.handle, after);
    ApplyCode(report.id, kNotifyClicked, after);
    return;
  }
  const std::int32_t code = NotificationCode(kind, report.signal);
  // A negative code means the signal has no notification for this kind and is ignored.
  if (code >= 0) ApplyCode(report.id, code, report.value);
}

void HandleControlEvent(const HostEvent& event) {
  if (event.type == HostEvent::Type::Control) HandleControlReport(event.control);
  // While controls show, a key the control layer does not consume is replayed to the widgets by
  // its serial; a serial of 0 is never replayed.
  if (event.type == HostEvent::Type::KeyDown && ShowsControls() && !ControlKeys(event) && event.key_serial != 0)
    HostControls().ReplayKey(event.key_serial);
  // A host resize ends any pending main window size request, so the record follows the host again.
  if (event.type == HostEvent::Type::Resize) g_controls.main_size_requested = false;
}

void CloseControls() {
  ControlsState& c = g_controls;
  arbor::Controls& host = HostControls();
  // Records are freed from the highest index down, each releasing its font. The main window's
  // record, index 0, stays.
  for (std::int32_t i = c.table.Count() - 1; i > 0; --i) {
    if (!c.table.Valid(i)) continue;
    if (c.table[i].handle != 0) host.Destroy(c.table[i].handle);
    c.fonts.Release(host, c.table[i].font_use);
    c.table.Free(i);
  }
  // Close deletes every cached font, the fixed ones included.
  c.fonts.Close(host);
  c.current_window = c.current_control = c.focus_control = -1;
}

}  // namespace arbor
