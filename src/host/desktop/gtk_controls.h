// Window controls as GTK 3 widgets, in a layer over the main window's
// picture area: each control sits in a clip bin of exactly its rectangle.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>

#include "host/controls.h"
#include "host/desktop/control_record.h"

namespace arbor {

class GtkControls : public Controls {
 public:
  // Reports go to `sink`, in the order the user acted.
  explicit GtkControls(ControlSink sink);
  ~GtkControls() override;
  GtkControls(const GtkControls&) = delete;
  GtkControls& operator=(const GtkControls&) = delete;

  // The main window's overlay over `area`; controls can be made from now.
  void Attach(GtkOverlay* overlay, GtkWidget* area);
  // The window goes: every control with it.
  void Detach();
  // Whether the picture area shows the face colour instead of the world.
  bool FaceShown(std::uint32_t& rgb) const;
  // Whether a control has the keyboard focus of `window`.
  bool HasFocus(GtkWindow* window) const;
  // The clip bin of a control (its rectangle), nullptr for an unknown handle.
  GtkWidget* Widget(std::uint32_t handle) const;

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

  // The layer over the picture area, whose own pointer events are the world's.
  GtkWidget* Layer() const { return layer_; }
  // Whether a pointer event happened on the layer itself, not on a control.
  bool OnLayer(GdkWindow* window) const;

 private:
  ControlRecord* Find(std::uint32_t handle) const;
  void Release(ControlRecord& record);

  ControlSink sink_;
  GtkWidget* layer_ = nullptr;  // the GtkLayout in the overlay
  GtkWidget* area_ = nullptr;
  bool face_ = false;
  std::uint32_t face_rgb_ = 0;
  std::uint32_t next_handle_ = 1;
  std::uint32_t next_font_ = 1;
  std::map<std::uint32_t, std::unique_ptr<ControlRecord>> records_;
  std::map<std::uint32_t, GtkCssProvider*> fonts_;
};

}  // namespace arbor
