// The window table: the main window (record 0), dialog windows and the
// controls in them, each a record addressed by its index. Every rule about
// controls lives here and in the files beside it; the host only makes the
// widgets (host/controls.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "controls/font_cache.h"
#include "host/controls.h"
#include "values/text.h"

namespace arbor {

// A colour as programs give it: 0x00BBGGRR.
using ControlColour = std::uint32_t;

// The system colours the player's simulated desktop has.
inline constexpr ControlColour kWindowTextColour = 0x000000;
inline constexpr ControlColour kWindowColour = 0xFFFFFF;
inline constexpr ControlColour kDialogTextColour = 0x000000;
inline constexpr ControlColour kDialogFaceColour = 0xF0F0F0;

struct WindowRecord {
  std::uint32_t handle = 0;  // the host's widget; 0 when it could not be made
  std::int32_t parent = -1;
  ControlKind kind = ControlKind::MainWindow;
  std::int32_t prev = -1, next = -1;  // the parent's ring, in creation order
  // Pixels in the parent's client area, y from its top.
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::int32_t client_width = 0, client_height = 0;
  std::uint32_t style = 0, ex_style = 0;
  std::array<std::uint8_t, 3> frame{};  // a window's frame options
  std::uint8_t option = 1;
  bool topmost = false, maximised = false, minimised = false;
  bool tab_stop = false, visible = true, disabled = false;
  bool list_view_flag = false;
  bool event = false, text_changed = false, checked = false, indeterminate = false;
  FontAttributes font;
  ControlColour text_colour = kDialogTextColour, back_colour = kDialogFaceColour;
  FontUse font_use;
  // Scroll bars: range, and page and position as fractions of it.
  std::int32_t range = 10000;
  double page = 0.1, position = 0;
  // Trackbars and progress bars: the range and position in the control's units.
  std::int32_t low = 0, high = 100, track_position = 0;
  Text text;  // what the program set: read back when there is no widget
  // List views: a state byte and a number per item, kept with the items.
  std::vector<std::uint8_t> item_state;
  std::vector<double> item_value;
  // What the program showed in an icon or picture control: 32 x 32 or
  // width x height palette indices, row 0 at the bottom.
  std::vector<std::uint8_t> image;
  std::int32_t image_width = 0, image_height = 0;
};

struct WindowTable {
  std::vector<WindowRecord> records;
  std::vector<std::uint8_t> in_use;

  std::int32_t Count() const { return static_cast<std::int32_t>(records.size()); }
  bool Valid(std::int32_t index) const {
    return index >= 0 && index < Count() && in_use[static_cast<std::size_t>(index)] != 0;
  }
  WindowRecord& operator[](std::int32_t index) { return records[static_cast<std::size_t>(index)]; }
  const WindowRecord& operator[](std::int32_t index) const { return records[static_cast<std::size_t>(index)]; }
  // A fresh record: the first free one, else a new one at the end.
  std::int32_t Take();
  void Free(std::int32_t index);
  // Links `index` into the ring of `owner` (the owner's own ring when
  // owner == index), behind the last record of that ring.
  void LinkAfterLast(std::int32_t owner, std::int32_t index);
  void Unlink(std::int32_t index);
  // Controls whose parent is `window` (its dialog windows not counted).
  std::int32_t ControlCount(std::int32_t window) const;
};

struct ControlsState {
  WindowTable table;
  std::int32_t current_window = -1;  // -1: the main window shows only its world
  std::int32_t current_control = -1;
  std::int32_t focus_window = 0;
  std::int32_t focus_control = -1;
  bool main_size_requested = false;  // until the host's window has taken it
  bool world_shown = false;  // the world stays visible while the main window holds controls
  std::uint32_t charset = 1;  // of every control font; 1: the default set
  Text serif_fixed_face = Text("Impact");
  // The find dialog: what it searched for last, and whether it is open.
  Text find_text;
  bool find_match_case = false, find_whole_word = false, find_open = false;
  FontCache fonts;

  void Reset();
  bool ValidCurrent() const { return table.Valid(current_control); }
  WindowRecord& Current() { return table[current_control]; }
};

extern ControlsState g_controls;

// Whether a kind is one of the controls (not a window).
inline bool IsControl(ControlKind kind) { return static_cast<int>(kind) >= kFirstControlKind; }
inline bool IsRadio(ControlKind kind) { return kind == ControlKind::Radio || kind == ControlKind::RadioGroup; }
inline bool IsEditKind(ControlKind kind) {
  return kind == ControlKind::Edit || kind == ControlKind::Memo || kind == ControlKind::RichEdit ||
         kind == ControlKind::RichMemo;
}
inline bool IsMultiLine(ControlKind kind) {
  return kind == ControlKind::Memo || kind == ControlKind::RichEdit || kind == ControlKind::RichMemo;
}
bool IsListKind(ControlKind kind);

// The members of the radio group that `index` belongs to: a radio button
// starting a group and the plain radio buttons behind it in the ring.
std::vector<std::int32_t> RadioGroupOf(const WindowTable& table, std::int32_t index);

}  // namespace arbor
