// libFuzzer target: any bytes given to the model loader (text, binary or
// compressed) build objects under a new root without reading out of bounds,
// and every mesh they make is usable.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "render3d/scene.h"
#include "render3d/xfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace arbor;
  ResetScene();
  const std::int32_t root = LoadModel(std::span<const std::uint8_t>(data, size), "C:\\models");
  if (root < 0 || g_scene.settings.current != root) std::abort();
  for (std::size_t i = 0; i < g_scene.objects.size(); ++i) {
    const SceneObject& o = g_scene.objects[i];
    if (g_scene.in_use[i] && o.mesh && !o.mesh->IsUsable()) std::abort();
  }
  ShutDownScene();
  return 0;
}
