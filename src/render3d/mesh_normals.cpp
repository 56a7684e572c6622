// Vertex normals from positions and from faces.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "render3d/detail/mesh_math.h"
#include "render3d/mesh.h"

namespace arbor {
namespace {

using detail::Vec3d;

// Faces around one position beyond this count are not compared pairwise:
// a vertex there takes its own faces only, which keeps the work linear in
// the face count whatever the mesh.
constexpr std::size_t kMaxSharedFaces = 512;

// Index lists in one array: items of bucket b at [offsets[b], offsets[b + 1]).
struct Buckets {
  std::vector<std::uint32_t> offsets, items;
  std::span<const std::uint32_t> Of(std::size_t b) const {
    return std::span<const std::uint32_t>(items).subspan(offsets[b], offsets[b + 1] - offsets[b]);
  }
};

// `keys_of(face, emit)` calls emit(bucket) for each bucket the face is in.
template <typename KeysOf>
Buckets Bucket(std::size_t bucket_count, std::size_t face_count, KeysOf keys_of) {
  Buckets buckets;
  buckets.offsets.assign(bucket_count + 1, 0);
  for (std::size_t f = 0; f < face_count; ++f) keys_of(f, [&](std::uint32_t b) { ++buckets.offsets[b + 1]; });
  for (std::size_t b = 0; b < bucket_count; ++b) buckets.offsets[b + 1] += buckets.offsets[b];
  buckets.items.resize(buckets.offsets.back());
  std::vector<std::uint32_t> fill(buckets.offsets.begin(), buckets.offsets.end() - 1);
  for (std::size_t f = 0; f < face_count; ++f)
    keys_of(f, [&](std::uint32_t b) { buckets.items[fill[b]++] = static_cast<std::uint32_t>(f); });
  return buckets;
}

double AngleBetween(Vec3d a, Vec3d b) {
  return std::atan2(detail::Length(detail::Cross(a, b)), detail::Dot(a, b));
}

std::array<double, 3> CornerAngles(const MeshData& mesh, const Face& f) {
  const Vec3d a = detail::ToD(mesh.positions[f.a]), b = detail::ToD(mesh.positions[f.b]),
              c = detail::ToD(mesh.positions[f.c]);
  using detail::Sub;
  return {AngleBetween(Sub(b, a), Sub(c, a)), AngleBetween(Sub(c, b), Sub(a, b)),
          AngleBetween(Sub(a, c), Sub(b, c))};
}

}  // namespace

void NormalsFromPositions(MeshData& mesh) {
  mesh.normals.resize(mesh.positions.size());
  for (std::size_t i = 0; i < mesh.positions.size(); ++i)
    mesh.normals[i] = detail::ToF(detail::Normalize(detail::ToD(mesh.positions[i]), detail::kDefaultNormal));
}

// The vertices keep their number: a vertex's normal is the mean of the
// faces at its position that lie within the smoothing angle of one of the
// vertex's own faces, each weighted by its angle at that corner (so how a
// surface is cut into triangles does not tilt the result). Meshes whose
// vertices are split at sharp edges (every generator's) keep them sharp.
void ComputeNormals(MeshData& mesh, double smoothing_angle) {
  const std::size_t vertex_count = mesh.positions.size();
  mesh.normals.assign(vertex_count, detail::ToF(detail::kDefaultNormal));
  if (std::isnan(smoothing_angle)) smoothing_angle = 0.5;
  const double min_cos = std::cos(std::clamp(smoothing_angle, 0.0, std::numbers::pi));

  // Unit normals of the faces that have an area; the others take no part.
  std::vector<Vec3d> unit(mesh.faces.size());
  std::vector<std::array<double, 3>> corner_angles(mesh.faces.size());
  std::vector<bool> usable(mesh.faces.size(), false);
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    const Face& face = mesh.faces[f];
    if (!detail::FaceInRange(face, vertex_count)) continue;
    unit[f] = detail::Normalize(detail::AreaNormal(mesh, face), {});
    usable[f] = detail::Length(unit[f]) > 0;
    if (usable[f]) corner_angles[f] = CornerAngles(mesh, face);
  }
  std::uint32_t group_count = 0;
  const std::vector<std::uint32_t> group = detail::PositionGroups(mesh.positions, &group_count);
  auto corners = [&](std::size_t f, auto emit, auto key) {
    if (!usable[f]) return;
    const Face& face = mesh.faces[f];
    emit(key(face.a));
    emit(key(face.b));
    emit(key(face.c));
  };
  const Buckets own = Bucket(vertex_count, mesh.faces.size(), [&](std::size_t f, auto emit) {
    corners(f, emit, [](std::uint32_t v) { return v; });
  });
  const Buckets near = Bucket(group_count, mesh.faces.size(), [&](std::size_t f, auto emit) {
    corners(f, emit, [&](std::uint32_t v) { return group[v]; });
  });

  for (std::size_t v = 0; v < vertex_count; ++v) {
    const auto own_faces = own.Of(v);
    const auto near_faces = near.Of(group[v]);
    // The face's angle at the corner where this vertex's position is.
    auto weighted = [&](std::uint32_t g) {
      const Face& face = mesh.faces[g];
      const int k = group[face.a] == group[v] ? 0 : group[face.b] == group[v] ? 1 : 2;
      return detail::Scale(unit[g], corner_angles[g][k]);
    };
    Vec3d sum;
    if (own_faces.empty() && near_faces.size() <= kMaxSharedFaces) {
      // A vertex no face uses (such as a pole's spare seam column) takes
      // everything at its position.
      for (std::uint32_t g : near_faces) sum = detail::Add(sum, weighted(g));
    } else if (near_faces.size() > kMaxSharedFaces) {
      for (std::uint32_t f : own_faces) sum = detail::Add(sum, weighted(f));
    } else {
      for (std::uint32_t g : near_faces) {
        for (std::uint32_t f : own_faces) {
          if (f == g || detail::Dot(unit[f], unit[g]) >= min_cos) {
            sum = detail::Add(sum, weighted(g));
            break;
          }
        }
      }
    }
    mesh.normals[v] = detail::ToF(detail::Normalize(sum, detail::kDefaultNormal));
  }
}

}  // namespace arbor
