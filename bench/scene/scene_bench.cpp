// The scene's own share of a frame: world matrices, the traversal with its
// view-volume test, sorting and the state cache, for OBJECTS visible
// objects, drawn through a back-end that does nothing. Half the objects are
// blended (a sorted group), the rest opaque, with a few materials and
// textures so that the cache has work. Prints the median and the best
// frame time and their share of a 60 ms tick.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "render3d/scene.h"

namespace {

class NullBackend : public arbor::RendererOps {
 public:
  bool Start(int, int, bool, arbor::BackendAbilities& a) override {
    a.linear_magnification = a.linear_minification = a.mip_maps = true;
    a.texture_stages = 8;
    return true;
  }
};

std::unique_ptr<arbor::RendererOps> MakeNull(int) { return std::make_unique<NullBackend>(); }

}  // namespace

int main(int argc, char** argv) {
  using namespace arbor;
  const int objects = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
  ResetScene();
  SetBackendFactory(MakeNull);
  g_scene.display.width = 640;
  g_scene.display.height = 480;
  g_scene.display.requested_code = 1;
  g_scene.display.running = true;
  g_scene.display.backend = MakeNull(1);
  g_scene.display.backend->Start(1, 0, false, g_scene.display.abilities);
  const MeshData cube = MakeCube(true, true);
  std::vector<Picture> pictures(4);
  for (auto& p : pictures) p = NewPicture(16, 16);
  for (int i = 0; i < objects; ++i) {
    const std::int32_t index = NewObject(kKindMesh);
    SceneObject& o = g_scene.objects[static_cast<std::size_t>(index)];
    SetMesh(o, cube);
    // A grid in front of the camera, all inside the view.
    o.position_x = (i % 40 - 20) * 0.5;
    o.position_y = (i / 40 % 25 - 12) * 0.4;
    o.position_z = 30 + (i * 7919 % 97) * 0.2;
    o.diffuse = static_cast<ColourNumber>(0x102030 * (i % 5));
    UpdateMaterial(o);
    o.stages[0].texture = TextureForPicture(pictures[static_cast<std::size_t>(i % 4)]);
    if (i % 2) {
      o.blend_code = 54, o.blend_source = 4, o.blend_destination = 5, o.blending = true, o.needs_sorting = true;
      o.render_group = 10;
    }
  }
  std::vector<double> ms;
  for (int f = 0; f < frames; ++f) {
    // Every object moves a little, so matrices and the sort are redone.
    for (std::size_t i = 3; i < g_scene.objects.size(); ++i)
      if (g_scene.in_use[i]) {
        g_scene.objects[i].rotate_y = f * 0.01;
        g_scene.objects[i].transform_changed = true;
      }
    const auto t0 = std::chrono::steady_clock::now();
    RenderFrameNow();
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  std::printf("%d objects, %d drawn a frame: median %.3f ms (%.2f%% of a 60 ms tick), best %.3f ms\n", objects,
              static_cast<int>(g_scene.display.drawn_last_frame), median, median / 60.0 * 100, ms.front());
  return g_scene.display.drawn_last_frame == static_cast<std::uint32_t>(objects) ? 0 : 1;
}
