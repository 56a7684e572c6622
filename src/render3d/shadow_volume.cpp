// Shadow volumes: the sides of the space a mesh keeps its light from.
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "render3d/detail/mesh_math.h"
#include "render3d/mesh.h"

namespace arbor {
namespace {

using detail::Vec3d;

std::uint64_t EdgeKey(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return std::uint64_t{a} << 32 | b;
}

}  // namespace

// A face faces the light when the light travels against its normal. Every
// edge of a lit face that no other lit face shares is on the silhouette:
// the far side is unlit or there is no face at all (an open edge). Edges
// meet by position, so vertices split for normals or texture coordinates
// still close the surface. Each silhouette edge becomes one quad from the
// edge to the edge moved by direction * length, wound to face out of the
// volume; there are no caps. Quads come in face order.
ShadowVolume BuildShadowVolume(const MeshData& mesh, Vec3f direction, float length) {
  ShadowVolume volume;
  Vec3d d = detail::Normalize(detail::ToD(direction), {0, -1, 0});
  if (!(length > 0) || !std::isfinite(length)) return volume;
  d = detail::Scale(d, length);

  const std::vector<std::uint32_t> group = detail::PositionGroups(mesh.positions, nullptr);
  std::vector<std::uint32_t> lit;
  for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
    const Face& face = mesh.faces[f];
    if (detail::FaceInRange(face, mesh.positions.size()) &&
        detail::Dot(detail::AreaNormal(mesh, face), d) < 0)
      lit.push_back(f);
  }
  // Lit faces per edge; an edge used an even number of times is inside the
  // lit part.
  std::unordered_map<std::uint64_t, std::uint32_t> uses;
  uses.reserve(lit.size() * 3);
  auto edges = [&](const Face& f) {
    return std::array<std::pair<std::uint32_t, std::uint32_t>, 3>{{{f.a, f.b}, {f.b, f.c}, {f.c, f.a}}};
  };
  for (std::uint32_t f : lit) {
    for (auto [a, b] : edges(mesh.faces[f])) ++uses[EdgeKey(group[a], group[b])];
  }
  for (std::uint32_t f : lit) {
    for (auto [a, b] : edges(mesh.faces[f])) {
      if (uses[EdgeKey(group[a], group[b])] % 2 == 0) continue;
      const Vec3d pa = detail::ToD(mesh.positions[a]), pb = detail::ToD(mesh.positions[b]);
      volume.vertices.push_back(detail::ToF(pb));
      volume.vertices.push_back(detail::ToF(pa));
      volume.vertices.push_back(detail::ToF(detail::Add(pa, d)));
      volume.vertices.push_back(detail::ToF(detail::Add(pb, d)));
      volume.polygon_sizes.push_back(4);
    }
  }
  return volume;
}

}  // namespace arbor
