// Widgets that only remember what the core asked of them, and a headless
// host that hands them out.
#pragma once

#include <algorithm>
#include <map>
#include <string>

#include "host/headless/headless_host.h"

namespace arbor::test {

// Holds, per handle, what the core last set on that widget. A new one is visible and enabled, with
// check 0 and no item selected.
struct FakeWidget {
  ControlSpec spec;
  std::string text;
  bool visible = true, enabled = true;
  int check = 0;
  std::uint32_t font = 0;
  std::uint32_t text_rgb = 0, back_rgb = 0;
  bool coloured = false;
  int image_width = 0;
  std::vector<std::string> items;
  // selected -1 means no item; low, high, page and position hold what SetRange and SetPosition
  // gave.
  std::int32_t selected = -1, low = 0, high = 0, page = 0, position = 0;
  std::int32_t sel_start = 0, sel_end = 0;
};

// Handles come from `last`, counting up from 1 and never reused, so 0 is never a widget and
// SetWindowEnabled can use it for the main window. Calls on an unknown handle change nothing, and
// queries on one give defaults.
class FakeControls : public Controls {
 public:
  // Only the two flags are kept; the face is dropped.
  void SetControlMode(bool on, bool world_shown, std::uint32_t face) override {
    mode = on;
    world = world_shown;
  }
  // The counter is incremented before use, so the first handle is 1.
  std::uint32_t Create(const ControlSpec& spec) override {
    widgets[++last].spec = spec;
    return last;
  }
  // Erasing an unknown handle does nothing, so a second Destroy has no effect.
  void Destroy(std::uint32_t h) override { widgets.erase(h); }
  // The height parameter is hh because h is the handle.
  void Place(std::uint32_t h, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t hh) override {
    if (auto* w_ = Find(h)) {
      w_->spec.x = x;
      w_->spec.y = y;
      w_->spec.width = w;
      w_->spec.height = hh;
    }
  }
  void SetText(std::uint32_t h, const std::string& t) override {
    if (auto* w = Find(h)) w->text = t;
  }
  std::string Text(std::uint32_t h) override { return Find(h) ? Find(h)->text : ""; }
  void SetVisible(std::uint32_t h, bool v) override {
    if (auto* w = Find(h)) w->visible = v;
  }
  void SetEnabled(std::uint32_t h, bool e) override {
    if (auto* w = Find(h)) w->enabled = e;
  }
  void SetCheck(std::uint32_t h, int s) override {
    if (auto* w = Find(h)) w->check = s;
  }
  void Focus(std::uint32_t h) override { focused = h; }
  // Fonts are numbered apart from widgets. fonts_made only grows, while the fonts map shrinks on
  // DeleteFont: tests read the count to see sharing and the map to see what still exists.
  std::uint32_t CreateFont(const FontRequest& f) override {
    fonts[++last_font] = f;
    ++fonts_made;
    return last_font;
  }
  void DeleteFont(std::uint32_t f) override { fonts.erase(f); }
  void SetFont(std::uint32_t h, std::uint32_t f) override {
    if (auto* w = Find(h)) w->font = f;
  }
  void SetColours(std::uint32_t h, std::uint32_t t, std::uint32_t b) override {
    if (auto* w = Find(h)) {
      w->text_rgb = t;
      w->back_rgb = b;
      w->coloured = true;
    }
  }
  // Only the width is kept, which is enough to show an image was set.
  void SetImage(std::uint32_t h, const ControlImage& image) override {
    if (auto* w = Find(h)) w->image_width = image.width;
  }
  void AddItem(std::uint32_t h, const std::string& t) override {
    if (auto* w = Find(h)) w->items.push_back(t);
  }
  void ClearItems(std::uint32_t h) override {
    if (auto* w = Find(h)) w->items.clear();
  }
  std::int32_t ItemCount(std::uint32_t h) override {
    return Find(h) ? static_cast<std::int32_t>(Find(h)->items.size()) : 0;
  }
  void SelectItem(std::uint32_t h, std::int32_t i) override {
    if (auto* w = Find(h)) w->selected = i;
  }
  std::int32_t SelectedItem(std::uint32_t h) override { return Find(h) ? Find(h)->selected : -1; }
  void SetRange(std::uint32_t h, std::int32_t lo, std::int32_t hi, std::int32_t pg) override {
    if (auto* w = Find(h)) {
      w->low = lo;
      w->high = hi;
      w->page = pg;
    }
  }
  void SetPosition(std::uint32_t h, std::int32_t p) override {
    if (auto* w = Find(h)) w->position = p;
  }
  std::int32_t Position(std::uint32_t h) override { return Find(h) ? Find(h)->position : 0; }
  std::vector<std::string> FontFamilies() override { return {"Liberation Sans", "Liberation Serif"}; }
  // Windows take handles from the same counter as widgets and are stored as Dialog widgets, so
  // Find, Place and SetWindowEnabled reach them. Only id, parent, position and size are copied
  // from the spec.
  std::uint32_t CreateWindow(const WindowSpec& spec) override {
    FakeWidget& w = widgets[++last];
    w.spec.kind = ControlKind::Dialog;
    w.spec.id = spec.id;
    w.spec.parent = spec.parent;
    w.spec.x = spec.x;
    w.spec.y = spec.y;
    w.spec.width = spec.width;
    w.spec.height = spec.height;
    return last;
  }
  // The main window has no widget entry, so its state lives in main_enabled, which starts true.
  void SetWindowEnabled(std::uint32_t window, bool enabled) override {
    if (window == 0) main_enabled = enabled;
    else if (auto* w = Find(window)) w->enabled = enabled;
  }
  void SetWindowFrame(std::uint32_t window, const WindowFrame& f) override { frame = f; }
  // Records, in order, the serial of each key handed back to the focused widget. Tests read this
  // to tell whether a key reached the widget or was consumed.
  void ReplayKey(std::uint32_t serial) override { replayed.push_back(serial); }
  // Both outputs are 0 for an unknown handle.
  void Selection(std::uint32_t h, std::int32_t& start, std::int32_t& end) override {
    start = Find(h) ? Find(h)->sel_start : 0;
    end = Find(h) ? Find(h)->sel_end : 0;
  }
  void SetSelection(std::uint32_t h, std::int32_t start, std::int32_t end) override {
    if (auto* w = Find(h)) {
      w->sel_start = start;
      w->sel_end = end;
    }
  }
  // The index is clamped to 0..size: with items {a, b}, index 5 becomes 2 and appends, and -1
  // becomes 0 and puts the item first.
  void InsertItem(std::uint32_t h, std::int32_t index, const std::string& t) override {
    if (auto* w = Find(h)) w->items.insert(w->items.begin() + std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(w->items.size())), t);
  }
  // An index out of range removes nothing. Removing the selected item sets selected back to -1.
  void RemoveItem(std::uint32_t h, std::int32_t index) override {
    if (auto* w = Find(h); w && index >= 0 && index < static_cast<std::int32_t>(w->items.size())) {
      w->items.erase(w->items.begin() + index);
      if (w->selected == index) w->selected = -1;
    }
  }
  // Always reports the dialog as shown; id and handle are ignored.
  bool ShowFind(const FindRequest& request, std::int32_t id, std::uint32_t handle) override {
    find_shown = true;
    find_request = request;
    return true;
  }
  void CloseFind() override { find_shown = false; }

  // Returns null for an unknown handle. The pointer stays valid until that entry is erased, since
  // std::map does not move its nodes.
  FakeWidget* Find(std::uint32_t h) {
    auto it = widgets.find(h);
    return it == widgets.end() ? nullptr : &it->second;
  }

  std::map<std::uint32_t, FakeWidget> widgets;
  std::map<std::uint32_t, FontRequest> fonts;
  std::uint32_t last = 0, last_font = 0, focused = 0;
  int fonts_made = 0;
  bool mode = false, world = false, main_enabled = true, find_shown = false;
  WindowFrame frame;
  FindRequest find_request;
  std::vector<std::uint32_t> replayed;
};

// Tests install this host with SetHost; Controls() returns its own FakeControls, so the test can
// read back every widget the core made.
class FakeWidgetHost : public HeadlessHost {
 public:
  arbor::Controls& Controls() override { return widgets; }
  FakeControls widgets;
};

}  // namespace arbor::test
