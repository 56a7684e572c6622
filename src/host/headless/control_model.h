// The headless host's window controls: no pixels of their own, only the
// state a toolkit's widgets would keep, and the reports a toolkit would give
// when a scripted user acts on them. The core keeps every rule; the model
// neither checks nor corrects what it is told beyond what a widget itself
// would (a position stays in its range, a selection names an item).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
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
  };

  // Called when the main window starts showing the face instead of the
  // world, with the face colour, so that the host paints its client area.
  void SetFaceListener(std::function<void(std::uint32_t face_rgb)> listener) { face_listener_ = std::move(listener); }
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

  // A scripted user's action on the newest live control with the action's
  // id, and what the toolkit reports for it, in order. An action on no
  // control, or on one the user cannot reach (hidden, disabled, or in a
  // hidden or disabled dialog), or that the control's kind cannot take,
  // changes nothing and reports nothing.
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

 private:
  Widget* Live(std::uint32_t handle);
  bool Reachable(const Widget& w) const;
  std::vector<ControlReport> Click(Widget& w, const ControlAction& action);
  std::vector<ControlReport> Scroll(Widget& w, const ControlAction& action);
  std::vector<ControlReport> MoveFocus(Widget& w);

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
};

}  // namespace arbor
