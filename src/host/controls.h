// Window controls as the platform makes them: buttons, edits, lists and the
// rest, placed in the main window's client area. The core keeps every rule
// (the window table, positions, fonts, colours, which user action counts as
// an event); a `Controls` implementation only creates widgets, places them,
// shows what it is told and reports what the user did, as HostEvents of
// type Control, in order with the other events.
//
// Threads: every method is called on the interpreter thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace arbor {

struct FontRequest;

// The kinds of window-table records; 2 to 28 are controls.
enum class ControlKind : std::uint8_t {
  MainWindow = 0,
  Dialog = 1,
  PushButton = 2,
  DefaultButton = 3,
  IconButton = 4,     // shows an icon; a click does not change its state
  CheckBox = 5,       // a click toggles it
  ToggleButton = 6,   // a click does not change its state
  ThreeState = 7,     // a click goes unchecked, checked, indeterminate, unchecked
  Radio = 8,          // a click checks it
  RadioGroup = 9,     // a radio button that starts a group
  Edit = 10,          // one line
  Memo = 11,          // several lines, vertical scroll bar
  GroupBox = 12,
  ListBox = 13,
  ComboBox = 14,      // edit with its list always shown
  ListCombo = 15,     // drop-down list, no edit
  EditCombo = 16,     // edit with a drop-down list
  Label = 17,
  IconControl = 18,
  PictureControl = 19,
  RichEdit = 20,
  RichMemo = 21,      // rich edit with horizontal scrolling
  Progress = 22,
  Trackbar = 23,
  TrackbarVert = 24,
  ListView = 25,
  ScrollBar = 26,
  ScrollBarVert = 27,
  Tabs = 28,
};

inline constexpr int kFirstControlKind = 2;
inline constexpr int kLastControlKind = 28;

// What a user action leaves a check box or button showing: 0 unchecked,
// 1 checked, 2 indeterminate. Both hosts apply it to a click.
inline int CheckAfterClick(ControlKind kind, int state) {
  switch (kind) {
    case ControlKind::CheckBox: return state == 1 ? 0 : 1;
    case ControlKind::ThreeState: return state == 0 ? 1 : state == 1 ? 2 : 0;
    case ControlKind::Radio:
    case ControlKind::RadioGroup: return 1;
    default: return state;  // push, icon and toggle buttons keep their state
  }
}

enum class TextAlign : std::uint8_t { Left, Centre, Right };

// A widget to make. Sizes and positions are pixels in the parent's client
// area, x and y from its top-left corner, already clamped by the core
// (positions -32768..32767, sizes 0..32767).
struct ControlSpec {
  ControlKind kind = ControlKind::PushButton;
  std::int32_t id = 0;           // the record's index, reported back with every event
  std::uint32_t parent = 0;      // 0: the main window; else a dialog window's handle
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  TextAlign align = TextAlign::Left;  // labels
};

// What the user did to a control. The core turns each into the
// notification the control's class sends.
enum class ControlSignal : std::uint8_t {
  Clicked,           // value: the check state after the click (see CheckAfterClick)
  DoubleClicked,
  TextChanged,       // the user edited the text of an edit or combo box
  SelectionChanged,  // list box, combo box, list view, tab control; value: the selected index or -1
  FocusIn,
  FocusOut,
  Scroll,            // trackbar or scroll bar; value: the position the user moved to
  CloseRequested,    // the user asked a dialog window to close (it stays open)
  FindNext,          // the find dialog: search for `text`; value: kFindMatchCase | kFindWholeWord
  FindOptions,       // the find dialog's options changed; value as for FindNext
  FindClosed,        // the find dialog went away
};

inline constexpr std::int32_t kFindMatchCase = 4;
inline constexpr std::int32_t kFindWholeWord = 2;

// The scroll actions of a scroll bar or trackbar, numbered as on Windows.
enum class ScrollType : std::uint8_t {
  LineUp = 0,  // left
  LineDown = 1,
  PageUp = 2,
  PageDown = 3,
  ThumbPosition = 4,
  ThumbTrack = 5,
  Top = 6,
  Bottom = 7,
  EndScroll = 8,
};

// One report, carried by a HostEvent of type Control.
struct ControlReport {
  std::uint32_t handle = 0;  // the widget's handle: a deleted control's reports are dropped
  std::int32_t id = -1;      // the id given at creation
  ControlSignal signal = ControlSignal::Clicked;
  std::int32_t value = 0;
  ScrollType scroll = ScrollType::EndScroll;
  std::string text;  // FindNext: the text to find, UTF-8
};

// A dialog window to make: a top-level window of the player's, over its
// parent, which the core disables while it is open. Positions are pixels
// from the top-left corner of the main window's client area; the size is
// the client area's.
struct WindowSpec {
  std::int32_t id = 0;       // the record's index
  std::uint32_t parent = 0;  // 0: the main window
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::string caption_utf8;
};

// A dialog window's frame: a sizing border and the caption's buttons.
struct WindowFrame {
  bool resizable = false;
  bool minimise_box = false;
  bool maximise_box = false;
  bool close_box = true;
};

// One stretch of a rich edit's text with its looks; positions count
// characters (code points) of the text, end exclusive.
struct TextRun {
  std::int32_t start = 0, end = 0;
  bool bold = false, italic = false, underline = false;
  std::int32_t height_px = 0;  // 0: the control's font
  bool coloured = false;
  std::uint32_t rgb = 0;       // 0x00RRGGBB
};

// What the find dialog starts with.
struct FindRequest {
  std::string text_utf8;
  bool match_case = false;
  bool whole_word = false;
};

// An image for an icon button, an icon or a picture control: 0xAARRGGBB,
// rows from the top; alpha 0 is transparent.
struct ControlImage {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};

class Controls {
 public:
  virtual ~Controls() = default;

  // The main window holds controls (`on`) or shows only its 2D world. While
  // it holds controls and `world_shown` is false, the picture area shows
  // `face_rgb` (0x00RRGGBB) instead of the world.
  virtual void SetControlMode(bool on, bool world_shown, std::uint32_t face_rgb) = 0;

  // A new widget, shown, enabled, empty; 0 when it cannot be made. Handles
  // are never reused within a run.
  virtual std::uint32_t Create(const ControlSpec& spec) = 0;
  virtual void Destroy(std::uint32_t handle) = 0;
  // Outer rectangle in the parent's client area; the widget gets exactly
  // this allocation.
  virtual void Place(std::uint32_t handle, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height) = 0;

  // Texts are UTF-8 with "\n" between lines. Setting a text never reports
  // TextChanged (the core reports the program's own changes itself).
  virtual void SetText(std::uint32_t handle, const std::string& utf8) = 0;
  virtual std::string Text(std::uint32_t handle) = 0;
  virtual void SetVisible(std::uint32_t handle, bool visible) = 0;
  virtual void SetEnabled(std::uint32_t handle, bool enabled) = 0;
  // 0 unchecked, 1 checked, 2 indeterminate; reports nothing.
  virtual void SetCheck(std::uint32_t handle, int state) = 0;
  virtual void Focus(std::uint32_t handle) = 0;

  // Fonts are made once and shared by the controls that use them.
  virtual std::uint32_t CreateFont(const FontRequest& font) = 0;  // 0 when it cannot be made
  virtual void DeleteFont(std::uint32_t font) = 0;
  virtual void SetFont(std::uint32_t handle, std::uint32_t font) = 0;
  // 0x00RRGGBB, the text and the background.
  virtual void SetColours(std::uint32_t handle, std::uint32_t text_rgb, std::uint32_t back_rgb) = 0;
  // Icon buttons, icons and pictures; an empty image shows nothing.
  virtual void SetImage(std::uint32_t handle, const ControlImage& image) = 0;

  // Lists (list box, combo boxes, list view, tab control).
  virtual void AddItem(std::uint32_t handle, const std::string& utf8) = 0;
  virtual void ClearItems(std::uint32_t handle) = 0;
  virtual std::int32_t ItemCount(std::uint32_t handle) = 0;
  virtual void SelectItem(std::uint32_t handle, std::int32_t index) = 0;  // -1: none; reports nothing
  virtual std::int32_t SelectedItem(std::uint32_t handle) = 0;             // -1: none

  // Progress bars, trackbars and scroll bars: range, page and position, in
  // the control's own units; reports nothing.
  virtual void SetRange(std::uint32_t handle, std::int32_t low, std::int32_t high, std::int32_t page) = 0;
  virtual void SetPosition(std::uint32_t handle, std::int32_t position) = 0;
  virtual std::int32_t Position(std::uint32_t handle) = 0;

  // The names of the font families the platform has, sorted.
  virtual std::vector<std::string> FontFamilies() = 0;

  // Dialog windows. Destroy and SetText serve them as well; Place moves and
  // sizes one (client size). Window 0 is the main window wherever a window
  // handle is taken.
  virtual std::uint32_t CreateWindow(const WindowSpec& spec) { return 0; }
  virtual void SetWindowEnabled(std::uint32_t window, bool enabled) {}
  virtual void SetWindowFrame(std::uint32_t window, const WindowFrame& frame) {}
  virtual void SetWindowTopmost(std::uint32_t window, bool topmost) {}
  // Maximised and minimised: set, and what the window is now.
  virtual void SetWindowMaximised(std::uint32_t window, bool on) {}
  virtual void SetWindowMinimised(std::uint32_t window, bool on) {}
  virtual bool WindowMaximised(std::uint32_t window) { return false; }
  virtual bool WindowMinimised(std::uint32_t window) { return false; }
  virtual void SetWindowIcon(std::uint32_t window, const ControlImage& icon) {}

  // Keys. While the player has controls, the host holds back the keys the
  // player moves the focus with (Tab, Enter, Escape, the arrows, Ctrl+F,
  // F3): their KeyDown events carry a `key_serial`, and the widget with the
  // focus gets such a key only when the core gives it back here.
  virtual void ReplayKey(std::uint32_t key_serial) {}

  // Edits: the selection in characters of the text as Text() gives it
  // ("\n" one character), start <= end; the caret is at `end`.
  virtual void Selection(std::uint32_t handle, std::int32_t& start, std::int32_t& end) { start = end = 0; }
  virtual void SetSelection(std::uint32_t handle, std::int32_t start, std::int32_t end) {}
  virtual void ScrollToSelection(std::uint32_t handle) {}
  // Rich edits: the text with its runs (reports nothing).
  virtual void SetRichText(std::uint32_t handle, const std::string& utf8, const std::vector<TextRun>& runs) {}

  // Lists: more than appending.
  virtual void InsertItem(std::uint32_t handle, std::int32_t index, const std::string& utf8) {}
  virtual void RemoveItem(std::uint32_t handle, std::int32_t index) {}
  virtual std::string ItemText(std::uint32_t handle, std::int32_t index) { return {}; }

  // The find dialog, modeless, over the main window; false when it cannot
  // be shown. Its reports carry the id and handle given here.
  virtual bool ShowFind(const FindRequest& request, std::int32_t id, std::uint32_t handle) { return false; }
  virtual void CloseFind() {}
};

// No widgets at all: nothing can be created.
class NoControls : public Controls {
 public:
  void SetControlMode(bool, bool, std::uint32_t) override {}
  std::uint32_t Create(const ControlSpec&) override { return 0; }
  void Destroy(std::uint32_t) override {}
  void Place(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void SetText(std::uint32_t, const std::string&) override {}
  std::string Text(std::uint32_t) override { return {}; }
  void SetVisible(std::uint32_t, bool) override {}
  void SetEnabled(std::uint32_t, bool) override {}
  void SetCheck(std::uint32_t, int) override {}
  void Focus(std::uint32_t) override {}
  std::uint32_t CreateFont(const FontRequest&) override { return 0; }
  void DeleteFont(std::uint32_t) override {}
  void SetFont(std::uint32_t, std::uint32_t) override {}
  void SetColours(std::uint32_t, std::uint32_t, std::uint32_t) override {}
  void SetImage(std::uint32_t, const ControlImage&) override {}
  void AddItem(std::uint32_t, const std::string&) override {}
  void ClearItems(std::uint32_t) override {}
  std::int32_t ItemCount(std::uint32_t) override { return 0; }
  void SelectItem(std::uint32_t, std::int32_t) override {}
  std::int32_t SelectedItem(std::uint32_t) override { return -1; }
  void SetRange(std::uint32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void SetPosition(std::uint32_t, std::int32_t) override {}
  std::int32_t Position(std::uint32_t) override { return 0; }
  std::vector<std::string> FontFamilies() override { return {}; }
};

}  // namespace arbor
