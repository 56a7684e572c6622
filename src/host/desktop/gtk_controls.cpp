/*
 * Keeps the program's controls as GTK widgets in a GtkLayout over the main drawing area, and its
 * dialog windows as separate top-levels with layers of their own. Controls are ControlRecords
 * owned in records_ under handles counted from next_handle_, and dialog windows sit in windows_.
 * Place, SetText, Text and Destroy try a dialog window first and then a control; the other calls
 * look up the record and hand it to the control helpers, doing nothing for an unknown handle.
 * Fonts are CSS providers kept by id in fonts_, and each control using one holds its own
 * reference. Attach must come before Create, and Detach, also run by Attach and by the destructor,
 * takes everything down.
 */
#include "host/desktop/gtk_controls.h"

#include <algorithm>
#include <cmath>

#include "host/desktop/control_content.h"
#include "host/desktop/control_items.h"
#include "host/desktop/control_selection.h"
#include "host/desktop/control_signals.h"
#include "host/desktop/control_style.h"
#include "host/desktop/control_widgets.h"
#include "host/desktop/rich_text.h"
#include "host/fonts/font_families.h"

namespace arbor {
namespace {

constexpr std::int32_t kLargestSide = 32767;

// Clicks on a group box, which has no child windows to lose them, fall
// through to the layer and so to the world.
void PassThrough(GtkWidget* widget, gpointer) {
  // Only a realized widget has a GdkWindow, which is why this runs after "realize".
  if (GdkWindow* w = gtk_widget_get_window(widget)) gdk_window_set_pass_through(w, TRUE);
}

// Negative sizes become 0, and anything above 32767 is cut to it.
int Side(std::int32_t size) { return std::clamp(size, 0, kLargestSide); }

}  // namespace

// Each record keeps a pointer to this sink, so reports go through the one sink whatever control
// sends them.
GtkControls::GtkControls(ControlSink sink) : sink_(std::move(sink)) {}

GtkControls::~GtkControls() {
  // Controls are released first, and give up their own font references before the table's
  // references are dropped.
  Detach();
  for (auto& [id, provider] : fonts_) g_object_unref(provider);
}

void GtkControls::Attach(GtkOverlay* overlay, GtkWidget* area) {
  // Attaching again destroys the previous layer, controls and dialog windows before building a new
  // layer.
  Detach();
  area_ = area;
  layer_ = gtk_layout_new(nullptr, nullptr);
  gtk_widget_set_name(layer_, kControlLayerName);
  InstallCompactStyle(gtk_widget_get_screen(GTK_WIDGET(overlay)));
  // The layer takes the pointer where no control is and hands it to the
  // world (DesktopHost): a pass-through layer would keep clicks from its
  // controls as well.
  gtk_widget_add_events(layer_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  gtk_overlay_add_overlay(overlay, layer_);
  gtk_widget_show(layer_);
}

bool GtkControls::OnLayer(GdkWindow* window) const {
  return layer_ && window && window == gtk_layout_get_bin_window(GTK_LAYOUT(layer_));
}

void GtkControls::Detach() {
  find_.Close();
  held_.Clear();
  for (auto& [handle, record] : records_) Release(*record);
  records_.clear();
  for (auto& [handle, dialog] : windows_) {
    // Handlers with this object as data are cut first, so destroying the window calls nothing back
    // here.
    g_signal_handlers_disconnect_by_data(dialog->window, this);
    gtk_widget_destroy(dialog->window);
  }
  windows_.clear();
  if (layer_) gtk_widget_destroy(layer_);
  // With no layer there is no face to show either.
  layer_ = area_ = nullptr;
  face_ = false;
}

void GtkControls::Release(ControlRecord& r) {
  // Signals are cut first so destroying the widgets sends no reports; the partner is destroyed and
  // then its extra reference dropped, and the picture, colours and font each held by the record
  // are freed.
  DisconnectSignals(r);
  gtk_widget_destroy(r.outer);
  if (r.partner) {
    gtk_widget_destroy(r.partner);
    g_object_unref(r.partner);
  }
  if (r.picture) cairo_surface_destroy(r.picture);
  if (r.colours) g_object_unref(r.colours);
  if (r.font) g_object_unref(r.font);
}

ControlRecord* GtkControls::Find(std::uint32_t handle) const {
  auto it = records_.find(handle);
  return it == records_.end() ? nullptr : it->second.get();
}

GtkWidget* GtkControls::Widget(std::uint32_t handle) const {
  const ControlRecord* r = Find(handle);
  return r ? r->outer : nullptr;
}

bool GtkControls::FaceShown(std::uint32_t& rgb) const {
  // The colour is written even when no face is shown.
  rgb = face_rgb_;
  return face_;
}

bool GtkControls::HasFocus(GtkWindow* window) const {
  // True only when the window's focus widget lies inside the main layer or inside a dialog
  // window's layer.
  GtkWidget* focus = window ? gtk_window_get_focus(window) : nullptr;
  if (!focus) return false;
  if (layer_ && gtk_widget_is_ancestor(focus, layer_)) return true;
  for (const auto& [handle, dialog] : windows_)
    if (gtk_widget_is_ancestor(focus, dialog->layer)) return true;
  return false;
}

void GtkControls::SetControlMode(bool on, bool world_shown, std::uint32_t face_rgb) {
  // The face shows only in control mode while the world is hidden; the top byte is masked off, so
  // 0xFF123456 keeps 0x123456, and the area is redrawn to match.
  face_ = on && !world_shown;
  face_rgb_ = face_rgb & 0xFFFFFFu;
  if (area_) gtk_widget_queue_draw(area_);
}

std::uint32_t GtkControls::Create(const ControlSpec& spec) {
  GtkWidget* layer = LayerOf(spec.parent);
  // Returns 0 when the parent has no layer or the control cannot be built; a handle is taken only
  // after a successful build.
  if (!layer) return 0;
  auto record = std::make_unique<ControlRecord>();
  record->sink = &sink_;
  if (!BuildControl(*record, spec)) return 0;
  ControlRecord& r = *record;
  r.handle = next_handle_++;
  r.window = spec.parent;
  r.layer = layer;
  if (r.kind == ControlKind::GroupBox)
    g_signal_connect_after(r.outer, "realize", G_CALLBACK(PassThrough), nullptr);
  if (r.kind == ControlKind::PictureControl)
    g_signal_connect(r.main, "draw", G_CALLBACK(DrawControlPicture), &r);
  ConnectSignals(r);
  // Put at the corner first, then Place below sizes and moves it once it is in the map.
  gtk_layout_put(GTK_LAYOUT(layer), r.outer, 0, 0);
  records_.emplace(r.handle, std::move(record));
  Place(r.handle, spec.x, spec.y, spec.width, spec.height);
  return r.handle;
}

void GtkControls::Destroy(std::uint32_t handle) {
  // Handles of dialog windows go to DestroyWindow instead.
  if (windows_.count(handle) != 0) return DestroyWindow(handle);
  auto it = records_.find(handle);
  if (it == records_.end()) return;
  Release(*it->second);
  records_.erase(it);
}

void GtkControls::Place(std::uint32_t handle, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height) {
  if (const DialogWindow* d = FindDialogWindow(handle))
    return PlaceDialogWindow(GTK_WINDOW(d->window), area_, x, y, width, height);
  ControlRecord* r = Find(handle);
  if (!r) return;
  gtk_widget_set_size_request(r->outer, Side(width), Side(height));
  // Positions are held to the 16-bit range, so x = 40000 puts the control at 32767.
  gtk_layout_move(GTK_LAYOUT(r->layer), r->outer, std::clamp(x, -32768, 32767), std::clamp(y, -32768, 32767));
}

void GtkControls::SetText(std::uint32_t handle, const std::string& utf8) {
  if (const DialogWindow* d = FindDialogWindow(handle))
    gtk_window_set_title(GTK_WINDOW(d->window), ToolkitText(utf8).c_str());
  else if (ControlRecord* r = Find(handle))
    SetControlText(*r, utf8);
}

std::string GtkControls::Text(std::uint32_t handle) {
  if (const DialogWindow* d = FindDialogWindow(handle)) {
    const char* title = gtk_window_get_title(GTK_WINDOW(d->window));
    return title ? title : "";
  }
  const ControlRecord* r = Find(handle);
  return r ? ControlText(*r) : std::string();
}

void GtkControls::SetVisible(std::uint32_t handle, bool visible) {
  if (ControlRecord* r = Find(handle)) gtk_widget_set_visible(r->outer, visible);
}

void GtkControls::SetEnabled(std::uint32_t handle, bool enabled) {
  if (ControlRecord* r = Find(handle)) gtk_widget_set_sensitive(r->outer, enabled);
}

void GtkControls::SetCheck(std::uint32_t handle, int state) {
  if (ControlRecord* r = Find(handle)) ShowCheck(*r, state);
}

void GtkControls::Focus(std::uint32_t handle) {
  ControlRecord* r = Find(handle);
  if (!r) return;
  Quiet quiet(*r);  // the core counts the program's own focus moves itself
  // A control with an entry takes the focus there rather than on its main widget.
  gtk_widget_grab_focus(r->entry ? r->entry : r->main);
}

std::uint32_t GtkControls::CreateFont(const FontRequest& font) {
  // Ids are never reused, even after DeleteFont.
  const std::uint32_t id = next_font_++;
  fonts_.emplace(id, NewFontProvider(font));
  return id;
}

// Controls that use the font keep their own reference to it.
void GtkControls::DeleteFont(std::uint32_t font) {
  auto it = fonts_.find(font);
  if (it == fonts_.end()) return;
  g_object_unref(it->second);
  fonts_.erase(it);
}

void GtkControls::SetFont(std::uint32_t handle, std::uint32_t font) {
  ControlRecord* r = Find(handle);
  auto it = fonts_.find(font);
  // An unknown control or font, or the font already set, leaves the control as it is.
  if (!r || it == fonts_.end() || r->font == it->second) return;
  if (r->font) {
    DetachProvider(r->outer, r->font);
    g_object_unref(r->font);
  }
  // The control's own reference lets DeleteFont drop the table's reference while the control still
  // uses the provider.
  r->font = GTK_CSS_PROVIDER(g_object_ref(it->second));
  AttachProvider(r->outer, r->font);
}

void GtkControls::SetColours(std::uint32_t handle, std::uint32_t text_rgb, std::uint32_t back_rgb) {
  ControlRecord* r = Find(handle);
  if (!r) return;
  if (r->colours) {
    DetachProvider(r->outer, r->colours);
    g_object_unref(r->colours);
  }
  // Each call replaces the previous colour provider instead of adding to it.
  r->colours = NewColourProvider(text_rgb, back_rgb);
  AttachProvider(r->outer, r->colours);
}

void GtkControls::SetImage(std::uint32_t handle, const ControlImage& image) {
  if (ControlRecord* r = Find(handle)) SetControlImage(*r, image);
}

void GtkControls::AddItem(std::uint32_t handle, const std::string& utf8) {
  if (ControlRecord* r = Find(handle)) AddControlItem(*r, utf8);
}

void GtkControls::ClearItems(std::uint32_t handle) {
  if (ControlRecord* r = Find(handle)) ClearControlItems(*r);
}

std::int32_t GtkControls::ItemCount(std::uint32_t handle) {
  const ControlRecord* r = Find(handle);
  return r ? ControlItemCount(*r) : 0;
}

void GtkControls::SelectItem(std::uint32_t handle, std::int32_t index) {
  if (ControlRecord* r = Find(handle)) SelectControlItem(*r, index);
}

std::int32_t GtkControls::SelectedItem(std::uint32_t handle) {
  const ControlRecord* r = Find(handle);
  // -1 for an unknown handle, as for nothing selected.
  return r ? SelectedControlItem(*r) : -1;
}

void GtkControls::SetRange(std::uint32_t handle, std::int32_t low, std::int32_t high, std::int32_t page) {
  if (ControlRecord* r = Find(handle)) SetControlRange(*r, low, high, page);
}

void GtkControls::SetPosition(std::uint32_t handle, std::int32_t position) {
  if (ControlRecord* r = Find(handle)) SetControlPosition(*r, position);
}

// What the user left the thumb at, in the control's units.
std::int32_t GtkControls::Position(std::uint32_t handle) {
  const ControlRecord* r = Find(handle);
  if (!r) return 0;
  // Controls without an adjustment report the position last stored.
  if (!r->adjustment) return r->position;
  const double value = gtk_adjustment_get_value(r->adjustment);
  // The value is rounded and then held to the range: 7.6 gives 8, and 105.2 with a high of 100
  // gives 100.
  return std::clamp(static_cast<std::int32_t>(std::lround(value)), r->low, r->high);
}

std::vector<std::string> GtkControls::FontFamilies() { return InstalledFontFamilies(); }

}  // namespace arbor

namespace arbor {

void GtkControls::Selection(std::uint32_t handle, std::int32_t& start, std::int32_t& end) {
  // Both stay 0 for an unknown handle.
  start = end = 0;
  if (const ControlRecord* r = Find(handle)) ControlSelection(*r, start, end);
}

void GtkControls::SetSelection(std::uint32_t handle, std::int32_t start, std::int32_t end) {
  if (ControlRecord* r = Find(handle)) SetControlSelection(*r, start, end);
}

void GtkControls::ScrollToSelection(std::uint32_t handle) {
  if (ControlRecord* r = Find(handle)) ScrollControlToSelection(*r);
}

void GtkControls::SetRichText(std::uint32_t handle, const std::string& utf8, const std::vector<TextRun>& runs) {
  if (ControlRecord* r = Find(handle)) SetControlRichText(*r, utf8, runs);
}

void GtkControls::InsertItem(std::uint32_t handle, std::int32_t index, const std::string& utf8) {
  if (ControlRecord* r = Find(handle)) InsertControlItem(*r, index, utf8);
}

void GtkControls::RemoveItem(std::uint32_t handle, std::int32_t index) {
  if (ControlRecord* r = Find(handle)) RemoveControlItem(*r, index);
}

std::string GtkControls::ItemText(std::uint32_t handle, std::int32_t index) {
  const ControlRecord* r = Find(handle);
  return r ? ControlItemText(*r, index) : std::string();
}

}  // namespace arbor
