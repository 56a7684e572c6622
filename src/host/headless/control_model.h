// The headless host's window controls: no pixels of their own, only the
// state a toolkit's widgets would keep, and the reports a toolkit would give
// when a scripted user acts on them. The core keeps every rule; the model
// neither checks nor corrects what it is told beyond what a widget itself
// would (a position stays in its range, a selection names an item).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/controls.h"
#include "host/headless/control_action.h"
#include "host/host.h"

namespace arbor {

class ControlModel : public Controls {
 public:
  struct Widget {
    std::uint32_t handle = 0;
    ControlSpec spec;  // kind, id, parent, the rectangle as placed last, alignment
    std::string text;
    bool visible = true, enabled = true;
    int check = 0;
    std::uint32_t font = 0;  // 0: the toolkit's own
    bool coloured = false;   // false: the toolkit's colours
    std::uint32_t text_rgb = 0, back_rgb = 0;
    std::int32_t image_width = 0, image_height = 0;
    std::vector<std::string> items;
    std::int32_t selected = -1;
    // A common trackbar's and scroll bar's range until the core sets one.
    std::int32_t low = 0, high = 100, page = 0, position = 0;
    // Edits: the selection in characters, start <= end, within the text.
    std::int32_t selection_start = 0, selection_end = 0;
    std::vector<TextRun> runs;  // rich edits, each within the text
    // Dialog windows (kind Dialog); `enabled` above is the window's.
    WindowFrame frame;
    bool topmost = false, maximised = false, minimised = false;
    std::int32_t icon_width = 0, icon_height = 0;
  };

  // The find dialog while it is open.
  struct FindDialog {
    FindRequest request;  // its text and options as the user left them
    std::int32_t id = 0;
    std::uint32_t handle = 0;
  };

  // Called when the main window starts showing the face instead of the
  // world, with the face colour, so that the host paints its client area.
  void SetFaceListener(std::function<void(std::uint32_t face_rgb)> listener) { face_listener_ = std::move(listener); }
  // Where the reports of the model's own reactions go (a replayed key that
  // edits a text); without a listener they are dropped.
  void SetReportListener(std::function<void(const ControlReport&)> listener) { report_listener_ = std::move(listener); }
  // Where the font families come from, asked once when they are first
  // wanted; without a source there are none.
  void SetFontFamilySource(std::function<std::vector<std::string>()> source);

  void SetControlMode(bool on, bool world_shown, std::uint32_t face_rgb) override;
  std::uint32_t Create(const ControlSpec& spec) override;
  void Destroy(std::uint32_t handle) override;
  void Place(std::uint32_t handle, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
  void SetText(std::uint32_t handle, const std::string& utf8) override;
  std::string Text(std::uint32_t handle) override;
  void SetVisible(std::uint32_t handle, bool visible) override;
  void SetEnabled(std::uint32_t handle, bool enabled) override;
  void SetCheck(std::uint32_t handle, int state) override;
  void Focus(std::uint32_t handle) override;
  std::uint32_t CreateFont(const FontRequest& font) override;
  void DeleteFont(std::uint32_t font) override;
  void SetFont(std::uint32_t handle, std::uint32_t font) override;
  void SetColours(std::uint32_t handle, std::uint32_t text_rgb, std::uint32_t back_rgb) override;
  void SetImage(std::uint32_t handle, const ControlImage& image) override;
  void AddItem(std::uint32_t handle, const std::string& utf8) override;
  void ClearItems(std::uint32_t handle) override;
  std::int32_t ItemCount(std::uint32_t handle) override;
  void SelectItem(std::uint32_t handle, std::int32_t index) override;
  std::int32_t SelectedItem(std::uint32_t handle) override;
  void SetRange(std::uint32_t handle, std::int32_t low, std::int32_t high, std::int32_t page) override;
  void SetPosition(std::uint32_t handle, std::int32_t position) override;
  std::int32_t Position(std::uint32_t handle) override;
  std::vector<std::string> FontFamilies() override;
  std::uint32_t CreateWindow(const WindowSpec& spec) override;
  void SetWindowEnabled(std::uint32_t window, bool enabled) override;
  void SetWindowFrame(std::uint32_t window, const WindowFrame& frame) override;
  void SetWindowTopmost(std::uint32_t window, bool topmost) override;
  void SetWindowMaximised(std::uint32_t window, bool on) override;
  void SetWindowMinimised(std::uint32_t window, bool on) override;
  bool WindowMaximised(std::uint32_t window) override;
  bool WindowMinimised(std::uint32_t window) override;
  void SetWindowIcon(std::uint32_t window, const ControlImage& icon) override;
  void ReplayKey(std::uint32_t key_serial) override;
  void Selection(std::uint32_t handle, std::int32_t& start, std::int32_t& end) override;
  void SetSelection(std::uint32_t handle, std::int32_t start, std::int32_t end) override;
  void ScrollToSelection(std::uint32_t handle) override;
  void SetRichText(std::uint32_t handle, const std::string& utf8, const std::vector<TextRun>& runs) override;
  void InsertItem(std::uint32_t handle, std::int32_t index, const std::string& utf8) override;
  void RemoveItem(std::uint32_t handle, std::int32_t index) override;
  std::string ItemText(std::uint32_t handle, std::int32_t index) override;
  bool ShowFind(const FindRequest& request, std::int32_t id, std::uint32_t handle) override;
  void CloseFind() override;

  // A key the user pressed: while any widget exists, the keys that move the
  // focus (Tab, Enter, Escape, the arrows, F, F3) are held back and get a
  // fresh serial for ReplayKey; others get 0.
  std::uint32_t HoldBackKey(std::uint32_t virtual_key);

  // A scripted user's action on the newest live control with the action's
  // id, and what the toolkit reports for it, in order. An action on no
  // control, or on one the user cannot reach (hidden, disabled, or in a
  // hidden or disabled window), or that the control's kind cannot take,
  // changes nothing and reports nothing. A close acts on the newest live
  // dialog window with the id, a find line on the open find dialog.
  std::vector<ControlReport> Act(const ControlAction& action);

  // Draws each visible control of the main window as a framed rectangle
  // (a dark grey line around its face), oldest first, so that a screenshot
  // shows the layout. `pixels`: width x height, 0x00RRGGBB.
  void Paint(std::vector<std::uint32_t>& pixels, int width, int height) const;

  // For tests and the host.
  const Widget* Find(std::uint32_t handle) const;
  const Widget* FindById(std::int32_t id) const;  // the newest live one
  std::uint32_t Focused() const { return focus_; }
  bool ControlMode() const { return mode_on_; }
  bool WorldShown() const { return world_shown_; }
  std::uint32_t Face() const { return face_rgb_; }
  std::uint64_t FontsCreated() const { return fonts_created_; }
  std::size_t LiveFonts() const { return fonts_.size(); }
  const FontRequest* FindFont(std::uint32_t font) const;
  bool MainWindowEnabled() const { return main_window_.enabled; }
  const std::vector<std::uint32_t>& ReplayedKeys() const { return replayed_keys_; }  // virtual-key codes
  std::uint64_t ScrollsToSelection() const { return scrolls_to_selection_; }
  const FindDialog* OpenFind() const { return find_open_ ? &find_ : nullptr; }

 private:
  Widget* Live(std::uint32_t handle);
  bool Reachable(const Widget& w) const;
  std::vector<ControlReport> Click(Widget& w, const ControlAction& action);
  std::vector<ControlReport> Scroll(Widget& w, const ControlAction& action);
  std::vector<ControlReport> MoveFocus(Widget& w);
  std::vector<ControlReport> TypeText(Widget& w, const std::string& text);
  std::vector<ControlReport> RequestClose(std::int32_t id);
  std::vector<ControlReport> FindAction(const ControlAction& action);
  Widget* LiveWindow(std::uint32_t window);  // 0: the main window
  void TakeEnter(Widget& w);

  std::map<std::uint32_t, Widget> widgets_;  // by handle: oldest first
  std::uint32_t next_handle_ = 1;
  std::uint32_t focus_ = 0;
  std::map<std::uint32_t, FontRequest> fonts_;
  std::uint32_t next_font_ = 1;
  std::uint64_t fonts_created_ = 0;
  bool mode_on_ = false, world_shown_ = true;
  std::uint32_t face_rgb_ = 0xF0F0F0;  // until the core names its face colour
  std::function<void(std::uint32_t)> face_listener_;
  std::function<std::vector<std::string>()> family_source_;
  std::vector<std::string> families_;
  bool families_asked_ = false;
  std::function<void(const ControlReport&)> report_listener_;
  Widget main_window_;  // window 0: its enabled flag, frame, maximised ...
  std::deque<std::pair<std::uint32_t, std::uint32_t>> held_keys_;  // serial, virtual key; oldest first
  std::uint32_t next_serial_ = 1;
  std::vector<std::uint32_t> replayed_keys_;
  std::uint64_t scrolls_to_selection_ = 0;
  FindDialog find_;
  bool find_open_ = false;
};

}  // namespace arbor
