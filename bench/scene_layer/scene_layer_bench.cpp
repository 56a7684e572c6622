// What the desktop host spends on each 3D frame besides the back-end's
// drawing: taking the frame's RGBA pixels into the window's format, and
// laying them over the picture when the window is drawn (into an image
// surface of a 1024 x 768 window here, without the toolkit's own work).
// Prints the median and the best of each and the total's share of a frame
// at 60 frames a second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/desktop/scene_layer_view.h"

namespace {

double Median(std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace arbor;
  using Clock = std::chrono::steady_clock;
  const int width = argc > 2 ? std::max(1, std::atoi(argv[1])) : 640;
  const int height = argc > 2 ? std::max(1, std::atoi(argv[2])) : 480;
  const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 300;
  SceneLayer layer{100, 80, width, height, {}};
  layer.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1024, 768);
  SceneLayerView view;
  std::vector<double> take, paint;
  for (int f = 0; f < frames; ++f) {
    for (std::size_t i = 0; i < layer.rgba.size(); i += 97) layer.rgba[i] = static_cast<std::uint8_t>(f + i);
    const auto t0 = Clock::now();
    view.Show(layer);
    const auto t1 = Clock::now();
    cairo_t* cr = cairo_create(window);
    view.Paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(window);
    const auto t2 = Clock::now();
    take.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    paint.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const double best_take = *std::min_element(take.begin(), take.end());
  const double best_paint = *std::min_element(paint.begin(), paint.end());
  const double median_take = Median(take), median_paint = Median(paint);
  std::printf("%d x %d frame: taken in %.3f ms (best %.3f), painted in %.3f ms (best %.3f); "
              "%.1f%% of a 60 fps frame\n",
              width, height, median_take, best_take, median_paint, best_paint,
              (median_take + median_paint) / (1000.0 / 60) * 100);
  cairo_surface_destroy(window);
  return view.Shown() ? 0 : 1;
}
