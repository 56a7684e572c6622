// libFuzzer target: any bytes given to the model loader (text, binary or
// compressed) build objects under a new root without reading out of bounds,
// and every mesh they make is usable.
#include <cstdint>
#include <cstdlib>
#include <span>

#include <stdlib.h>

#include "render3d/scene.h"
#include "render3d/xfile.h"
#include "system/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace arbor;
  // Texture names reach the file system: only an empty directory of our own.
  static const bool confined = [] {
    static char dir[] = "/tmp/arbor-xfile-fuzz-XXXXXX";
    ConfigureDrives({{'C', mkdtemp(dir) ? dir : "/nonexistent"}, {'Z', ""}});
    return true;
  }();
  (void)confined;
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
