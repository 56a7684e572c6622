// Height-field terrain: a grid of samples over -0.5..0.5 in X and Z.
//
// Sample (i, k) lies at x = -0.5 + i / (width - 1), z = -0.5 + k / (depth - 1);
// each cell is cut along its diagonal from (i, k) to (i + 1, k + 1).
#include <algorithm>
#include <cmath>

#include "render3d/detail/mesh_math.h"
#include "render3d/mesh.h"

namespace arbor {
namespace {

// Each side at most this many samples: a million vertices is far beyond any
// picture or map a program would turn into ground.
constexpr int kMaxTerrainSide = 1024;

bool IsValid(const Terrain& t) {
  return t.width >= 2 && t.depth >= 2 && t.width <= kMaxTerrainSide && t.depth <= kMaxTerrainSide &&
         t.heights.size() >= static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.depth);
}

// A height that is not a finite number counts as flat ground.
double HeightOf(const Terrain& t, int i, int k) {
  const float h = t.heights[static_cast<std::size_t>(k) * static_cast<std::size_t>(t.width) +
                            static_cast<std::size_t>(i)];
  return std::isfinite(h) ? h : 0.0;
}

}  // namespace

MeshData MakeTerrainMesh(const Terrain& terrain) {
  if (!IsValid(terrain)) return {};
  const int w = terrain.width, d = terrain.depth;
  MeshData mesh;
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(d);
  mesh.positions.reserve(count);
  mesh.tex_coords[0].reserve(count);
  for (int k = 0; k < d; ++k) {
    for (int i = 0; i < w; ++i) {
      const double u = static_cast<double>(i) / (w - 1), s = static_cast<double>(k) / (d - 1);
      mesh.positions.push_back({static_cast<float>(u - 0.5), static_cast<float>(HeightOf(terrain, i, k)),
                                static_cast<float>(s - 0.5)});
      // Row 0 of the samples is the picture's bottom row, which the texture
      // shows at v = 1.
      mesh.tex_coords[0].push_back({static_cast<float>(u), static_cast<float>(1 - s)});
    }
  }
  mesh.faces.reserve(static_cast<std::size_t>(w - 1) * static_cast<std::size_t>(d - 1) * 2);
  for (int k = 0; k + 1 < d; ++k) {
    for (int i = 0; i + 1 < w; ++i) {
      const auto p00 = static_cast<std::uint32_t>(k * w + i), p10 = p00 + 1;
      const auto p01 = p00 + static_cast<std::uint32_t>(w), p11 = p01 + 1;
      mesh.faces.push_back({p00, p01, p11});
      mesh.faces.push_back({p00, p11, p10});
    }
  }
  // Every sample is one vertex, so the faces around it are simply summed.
  std::vector<detail::Vec3d> sums(count);
  for (const Face& f : mesh.faces) {
    const detail::Vec3d n = detail::AreaNormal(mesh, f);
    for (std::uint32_t v : {f.a, f.b, f.c}) sums[v] = detail::Add(sums[v], n);
  }
  mesh.normals.reserve(count);
  for (const detail::Vec3d& s : sums) mesh.normals.push_back(detail::ToF(detail::Normalize(s, {0, 1, 0})));
  return mesh;
}

double TerrainHeightAt(const Terrain& terrain, double x, double z) {
  if (!IsValid(terrain) || !(x >= -0.5 && x <= 0.5 && z >= -0.5 && z <= 0.5)) return 0;
  const double fx = (x + 0.5) * (terrain.width - 1), fz = (z + 0.5) * (terrain.depth - 1);
  const int i = std::min(static_cast<int>(fx), terrain.width - 2);
  const int k = std::min(static_cast<int>(fz), terrain.depth - 2);
  const double s = fx - i, t = fz - k;
  const double h00 = HeightOf(terrain, i, k), h11 = HeightOf(terrain, i + 1, k + 1);
  if (t >= s) return h00 + t * (HeightOf(terrain, i, k + 1) - h00) + s * (h11 - HeightOf(terrain, i, k + 1));
  const double h10 = HeightOf(terrain, i + 1, k);
  return h00 + s * (h10 - h00) + t * (h11 - h10);
}

}  // namespace arbor
