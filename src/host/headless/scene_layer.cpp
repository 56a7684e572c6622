// The 3D scene's frames over the headless window's client area.
#include <algorithm>

#include "host/headless/headless_host.h"
#include "host/modules/scene_backend.h"

namespace arbor {

std::unique_ptr<RendererOps> HeadlessHost::CreateSceneBackend(int code) { return CreateGlSceneBackend(*this); }

void HeadlessHost::ShowSceneLayer(const SceneLayer& layer) {
  const std::size_t size = static_cast<std::size_t>(std::max(layer.width, 0)) * static_cast<std::size_t>(std::max(layer.height, 0)) * 4;
  // A layer whose pixels do not fill its rectangle is not shown.
  if (layer.rgba.size() != size) return;
  layer_.x = layer.x;
  layer_.y = layer.y;
  layer_.width = layer.width;
  layer_.height = layer.height;
  layer_.rgba.assign(layer.rgba.begin(), layer.rgba.end());
  layer_shown_ = true;
  ++scene_layers_shown_;
}

const std::vector<std::uint32_t>& HeadlessHost::ClientPixels() const {
  ScalePending();
  MakeClient();
  if (!layer_shown_) return client_;
  composed_ = client_;
  // The layer is opaque: its pixels replace the picture's, clipped to the
  // client area.
  const int x0 = std::max(layer_.x, 0), y0 = std::max(layer_.y, 0);
  const int x1 = std::min(layer_.x + layer_.width, width_), y1 = std::min(layer_.y + layer_.height, height_);
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* src =
        layer_.rgba.data() + (static_cast<std::size_t>(y - layer_.y) * static_cast<std::size_t>(layer_.width) +
                              static_cast<std::size_t>(x0 - layer_.x)) * 4;
    std::uint32_t* dst = composed_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    for (int x = x0; x < x1; ++x, src += 4)
      dst[x] = std::uint32_t{src[0]} << 16 | std::uint32_t{src[1]} << 8 | src[2];
  }
  return composed_;
}

}  // namespace arbor
