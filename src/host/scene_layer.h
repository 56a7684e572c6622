// The 3D scene's frame as a host shows it: RGBA pixels laid over a
// rectangle of the main window's client area, above the picture.
#pragma once

#include <cstdint>
#include <vector>

namespace arbor {

struct SceneLayer {
  int x = 0, y = 0;           // client pixels of the top-left corner
  int width = 0, height = 0;  // client pixels
  std::vector<std::uint8_t> rgba;  // width x height x 4 bytes, rows from the top
};

}  // namespace arbor
