// What the desktop host keeps about one window control: its widgets, the
// state the toolkit cannot hold for it, and where its reports go.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>

#include "host/controls.h"

namespace arbor {

using ControlSink = std::function<void(const ControlReport&)>;

struct ControlRecord {
  ControlKind kind = ControlKind::PushButton;
  std::int32_t id = 0;
  std::uint32_t handle = 0;
  std::uint32_t window = 0;       // the dialog window it stands in; 0: the main window
  const ControlSink* sink = nullptr;

  GtkWidget* layer = nullptr;    // the GtkLayout of its window
  GtkWidget* outer = nullptr;    // the clip bin placed in the layer
  GtkWidget* main = nullptr;     // the widget that acts: button, entry, view, combo, range, ...
  GtkWidget* entry = nullptr;    // the edit line of kinds 14 and 16
  GtkWidget* partner = nullptr;  // radios: the hidden member that takes the check away
  GtkListStore* store = nullptr; // list box, kind 14, list view (owned by its view)
  GtkTextBuffer* buffer = nullptr;  // multi-line edits (owned by the view)
  GtkAdjustment* adjustment = nullptr;  // ranges (owned by the range)

  int check = 0;  // 0, 1, 2: the toolkit's buttons cannot show all three
  int quiet = 0;  // above 0 while the program sets something: no reports
  std::int32_t low = 0, high = 100, page = 0, position = 0;
  cairo_surface_t* picture = nullptr;  // kinds 4, 18, 19: the image as given
  GtkCssProvider* colours = nullptr;
  GtkCssProvider* font = nullptr;

  void Report(ControlSignal signal, std::int32_t value = 0, ScrollType scroll = ScrollType::EndScroll) const {
    if (quiet > 0 || sink == nullptr || !*sink) return;
    (*sink)(ControlReport{handle, id, signal, value, scroll, {}});
  }
};

// Keeps reports quiet for one programmatic change.
struct Quiet {
  ControlRecord& record;
  explicit Quiet(ControlRecord& r) : record(r) { ++record.quiet; }
  ~Quiet() { --record.quiet; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
};

}  // namespace arbor
