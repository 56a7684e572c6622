// The 3D scene's last frame as the window shows it: kept in the window's
// own pixel format, so that every repaint lays it over the picture without
// the back-end drawing again.
#pragma once

#include <cairo.h>

#include "host/scene_layer.h"

namespace arbor {

class SceneLayerView {
 public:
  SceneLayerView() = default;
  ~SceneLayerView() { Hide(); }
  SceneLayerView(const SceneLayerView&) = delete;
  SceneLayerView& operator=(const SceneLayerView&) = delete;

  // Takes a frame's pixels; a frame whose pixels do not fill its rectangle
  // hides the layer instead.
  void Show(const SceneLayer& layer);
  void Hide();
  bool Shown() const { return surface_ != nullptr; }
  // Client pixels; empty while nothing is shown.
  const cairo_rectangle_int_t& Area() const { return area_; }
  // Over whatever `cr` has drawn so far.
  void Paint(cairo_t* cr) const;
  // The picture with the frame over it, as the window shows them (a new
  // reference).
  cairo_surface_t* Over(cairo_surface_t* picture) const;

 private:
  cairo_surface_t* surface_ = nullptr;
  cairo_rectangle_int_t area_{};
};

}  // namespace arbor
