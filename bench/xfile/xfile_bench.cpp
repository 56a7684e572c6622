// The model loader on a generated text model of about 1 MB: a grid mesh of
// quads with texture coordinates, parsed and built into the scene.
//   bench_xfile [BYTES [RUNS]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "render3d/scene.h"
#include "render3d/xfile.h"

namespace {

// Builds a square grid of side by side quads on n = side + 1 vertices a row, growing side from 2
// until the estimated size reaches target_bytes. For 1 << 20, side 118 gives 119² × 60 + 118² × 14
// = 1044596, still short, so side becomes 119: 14400 vertices and 14161 quads. A target at or
// below the side-2 estimate leaves side at 2.
std::string GridModel(std::size_t target_bytes) {
  // About 60 bytes a vertex with its texture coordinates and 14 a face.
  int side = 2;
  while (static_cast<std::size_t>(side + 1) * (side + 1) * 60 + static_cast<std::size_t>(side) * side * 14 <
         target_bytes)
    ++side;
  const int n = side + 1;
  std::string s = "xof 0303txt 0032\nFrame Grid {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
  s += " Mesh Surface {\n  " + std::to_string(n * n) + ";\n";
  char line[96];
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // Vertices span -0.5 to 0.5 in x and z, with heights of 0 to 0.5 in steps of 0.05; only the
      // very last entry ends the list with ';'.
      std::snprintf(line, sizeof line, "  %.6f;%.6f;%.6f;%c\n", x / double(side) - 0.5, 0.05 * ((x * 7 + z * 3) % 11),
                    z / double(side) - 0.5, z == n - 1 && x == n - 1 ? ';' : ',');
      s += line;
    }
  s += "  " + std::to_string(side * side) + ";\n";
  for (int z = 0; z < side; ++z)
    for (int x = 0; x < side; ++x) {
      // a is the quad's corner at (x, z); going round it gives a, a + 1, a + n + 1, a + n, e.g. 0,
      // 1, 4, 3 for the first quad when n is 3.
      const int a = z * n + x;
      std::snprintf(line, sizeof line, "  4;%d,%d,%d,%d;%c\n", a, a + 1, a + n + 1, a + n,
                    z == side - 1 && x == side - 1 ? ';' : ',');
      s += line;
    }
  s += "  MeshTextureCoords {\n   " + std::to_string(n * n) + ";\n";
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // One pair of coordinates a vertex, in the same order as the positions, running 0 to 1.
      std::snprintf(line, sizeof line, "   %.6f;%.6f;%c\n", x / double(side), z / double(side),
                    z == n - 1 && x == n - 1 ? ';' : ',');
      s += line;
    }
  s += "  }\n  MeshMaterialList { 1; 1; 0;; Material { 0.8;0.8;0.8;1.0;; 8.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;; } }\n";
  return s + " }\n}\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1 << 20;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
  const std::string model = GridModel(bytes);
  const std::span<const std::uint8_t> input(reinterpret_cast<const std::uint8_t*>(model.data()), model.size());
  std::vector<double> ms;
  std::size_t vertices = 0, faces = 0;
  // At least one run even when RUNS is zero or negative.
  for (int r = 0; r < std::max(runs, 1); ++r) {
    // Reset before and shut down after each load, so no run finds objects left by the one before.
    arbor::ResetScene();
    const auto start = std::chrono::steady_clock::now();
    // Only the load itself is timed, not the reset, the lookup or the shutdown.
    const std::int32_t root = arbor::LoadModel(input, {});
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    const arbor::SceneObject& grid = arbor::g_scene.objects[static_cast<std::size_t>(
        arbor::g_scene.objects[static_cast<std::size_t>(root)].first_child)];
    // Counts come from the root's first child and end up being those of the last run; both are 0
    // when that child has no mesh.
    vertices = grid.mesh ? grid.mesh->positions.size() : 0;
    faces = grid.mesh ? grid.mesh->faces.size() : 0;
    arbor::ShutDownScene();
  }
  std::sort(ms.begin(), ms.end());
  std::printf("model %zu bytes: %zu vertices, %zu triangles; parse and build: median %.1f ms, best %.1f ms (%d runs)\n",
              model.size(), vertices, faces, ms[ms.size() / 2], ms.front(), runs);
  return 0;
}
