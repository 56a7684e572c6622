/*
 * Keeps the last 3D frame as an opaque cairo RGB24 surface together with its rectangle in client
 * pixels. Show checks that the frame's pixels fill its rectangle, reuses the surface while the
 * size stays the same, and copies the pixels in with alpha dropped. Paint lays the kept frame over
 * a cairo context at its rectangle. Over makes a new surface with the frame over a picture. Hide
 * frees the surface and empties the rectangle; the failure paths in Show and the destructor go
 * through it.
 */
#include "host/desktop/scene_layer_view.h"

#include <cstddef>
#include <cstdint>

namespace arbor {
namespace {

// The frame replaces what lies under it, as a window of its own would:
// the back-end's alpha says how it blended, not how see-through it is.
void CopyOpaque(const SceneLayer& layer, cairo_surface_t* surface) {
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const std::uint8_t* in = layer.rgba.data();
  for (int row = 0; row < layer.height; ++row) {
    // Rows are addressed through the stride, which may be larger than width * 4.
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
    for (int column = 0; column < layer.width; ++column, in += 4)
      out[column] = 0xFF000000u | std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
  }
}

}  // namespace

void SceneLayerView::Show(const SceneLayer& layer) {
  // Dividing the byte count, instead of multiplying width * height * 4, avoids overflow; for
  // example, 640x480 needs at least 1228800 bytes.
  const bool whole = layer.width > 0 && layer.height > 0 &&
                     layer.rgba.size() / 4 / static_cast<std::size_t>(layer.width) >=
                         static_cast<std::size_t>(layer.height);
  if (!whole) {
    Hide();
    return;
  }
  // Frames mostly keep their size: the surface is made once for it.
  if (surface_ && (area_.width != layer.width || area_.height != layer.height)) Hide();
  if (!surface_) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, layer.width, layer.height);
    // A failed surface is still stored in surface_, so Hide destroys it and leaves the view not
    // shown.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
      Hide();
      return;
    }
  }
  // Direct writes into image data must come after a flush and be followed by mark_dirty, as cairo
  // requires.
  cairo_surface_flush(surface_);
  CopyOpaque(layer, surface_);
  cairo_surface_mark_dirty(surface_);
  // The area is set only after every step has worked, so any failure path leaves it empty.
  area_ = {layer.x, layer.y, layer.width, layer.height};
}

void SceneLayerView::Hide() {
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  area_ = {};
}

void SceneLayerView::Paint(cairo_t* cr) const {
  if (!surface_) return;
  cairo_save(cr);
  cairo_set_source_surface(cr, surface_, area_.x, area_.y);
  // Fills only the frame's rectangle, so the rest of the context is left as drawn.
  cairo_rectangle(cr, area_.x, area_.y, area_.width, area_.height);
  cairo_fill(cr);
  cairo_restore(cr);
}

cairo_surface_t* SceneLayerView::Over(cairo_surface_t* picture) const {
  cairo_surface_flush(picture);
  // Either way the caller receives one reference to release; with nothing shown it is the same
  // picture.
  if (!surface_) return cairo_surface_reference(picture);
  // The result is RGB24, so any alpha in the picture is not kept.
  cairo_surface_t* both = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(picture),
                                                     cairo_image_surface_get_height(picture));
  cairo_t* cr = cairo_create(both);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  Paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(both);
  return both;
}

}  // namespace arbor
