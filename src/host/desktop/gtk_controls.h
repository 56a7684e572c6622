// Window controls as GTK 3 widgets, in a layer over the main window's
// picture area or in a dialog window's own layer: each control sits in a
// clip bin of exactly its rectangle.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>

#include "host/controls.h"
#include "host/desktop/control_record.h"
#include "host/desktop/dialog_window.h"
#include "host/desktop/find_dialog.h"
#include "host/desktop/held_keys.h"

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
  // Key events of the dialog windows go here, as the main window's go to
  // the host's own handler; the handler's result is the signal's.
  using KeyHandler = std::function<gboolean(GtkWidget* window, GdkEventKey* event)>;
  void SetKeyHandler(KeyHandler handler) { key_handler_ = std::move(handler); }
  // A press the player decides about first, while it has controls: kept,
  // and its serial for the KeyDown; 0 when the widgets get it at once.
  std::uint32_t HoldKey(const GdkEventKey& key);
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

  // A dialog window's GtkWindow, or the main window's for 0; nullptr for
  // an unknown handle.
  GtkWindow* Window(std::uint32_t window) const;
  // The open find dialog's window, nullptr when none is.
  GtkWidget* FindWindow() const { return find_.Window(); }

  // The layer over the picture area, whose own pointer events are the world's.
  GtkWidget* Layer() const { return layer_; }
  // Whether a pointer event happened on the layer itself, not on a control.
  bool OnLayer(GdkWindow* window) const;

 private:
  ControlRecord* Find(std::uint32_t handle) const;
  DialogWindow* FindDialogWindow(std::uint32_t handle) const;
  GtkWidget* LayerOf(std::uint32_t window) const;  // nullptr for an unknown window
  void Release(ControlRecord& record);
  void DestroyWindow(std::uint32_t handle);
  static gboolean OnDialogDelete(GtkWidget* window, GdkEvent*, gpointer self);
  static gboolean OnDialogKey(GtkWidget* window, GdkEventKey* event, gpointer self);

  ControlSink sink_;
  GtkWidget* layer_ = nullptr;  // the GtkLayout in the overlay
  GtkWidget* area_ = nullptr;
  bool face_ = false;
  std::uint32_t face_rgb_ = 0;
  std::uint32_t next_handle_ = 1;
  std::uint32_t next_font_ = 1;
  std::map<std::uint32_t, std::unique_ptr<ControlRecord>> records_;
  std::map<std::uint32_t, GtkCssProvider*> fonts_;
  std::map<std::uint32_t, std::unique_ptr<DialogWindow>> windows_;
  KeyHandler key_handler_;
  HeldKeys held_;
  FindDialog find_{&sink_};
};

}  // namespace arbor
