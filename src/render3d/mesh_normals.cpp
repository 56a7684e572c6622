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

// What the vertex normals are made of: each face's unit normal and its
// angle at each corner; faces without an area (or out of range) are not
// usable and take no part.
struct FaceData {
  std::vector<Vec3d> unit;
  std::vector<std::array<double, 3>> corner_angles;
  std::vector<bool> usable;
};

FaceData MeasureFaces(const MeshData& mesh) {
  const std::size_t n = mesh.faces.size();
  FaceData data{std::vector<Vec3d>(n), std::vector<std::array<double, 3>>(n), std::vector<bool>(n, false)};
  for (std::size_t f = 0; f < n; ++f) {
    const Face& face = mesh.faces[f];
    if (!detail::FaceInRange(face, mesh.positions.size())) continue;
    data.unit[f] = detail::Normalize(detail::AreaNormal(mesh, face), {});
    data.usable[f] = detail::Length(data.unit[f]) > 0;
    if (data.usable[f]) data.corner_angles[f] = CornerAngles(mesh, face);
  }
  return data;
}

// The usable faces by vertex (`key` the identity) or by position group.
template <typename Key>
Buckets FacesBy(const MeshData& mesh, const FaceData& faces, std::size_t bucket_count, Key key) {
  return Bucket(bucket_count, mesh.faces.size(), [&](std::size_t f, auto emit) {
    if (!faces.usable[f]) return;
    emit(key(mesh.faces[f].a));
    emit(key(mesh.faces[f].b));
    emit(key(mesh.faces[f].c));
  });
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
  if (std::isnan(smoothing_angle)) smoothing_angle = 0.5;
  const double min_cos = std::cos(std::clamp(smoothing_angle, 0.0, std::numbers::pi));
  const FaceData faces = MeasureFaces(mesh);
  std::uint32_t group_count = 0;
  const std::vector<std::uint32_t> group = detail::PositionGroups(mesh.positions, &group_count);
  const Buckets own = FacesBy(mesh, faces, mesh.positions.size(), [](std::uint32_t v) { return v; });
  const Buckets near = FacesBy(mesh, faces, group_count, [&](std::uint32_t v) { return group[v]; });

  mesh.normals.resize(mesh.positions.size());
  for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
    const auto own_faces = own.Of(v);
    const auto near_faces = near.Of(group[v]);
    // The face's angle at the corner where this vertex's position is.
    auto weighted = [&](std::uint32_t g) {
      const Face& face = mesh.faces[g];
      const int k = group[face.a] == group[v] ? 0 : group[face.b] == group[v] ? 1 : 2;
      return detail::Scale(faces.unit[g], faces.corner_angles[g][k]);
    };
    auto within_angle = [&](std::uint32_t g) {
      return std::any_of(own_faces.begin(), own_faces.end(), [&](std::uint32_t f) {
        return f == g || detail::Dot(faces.unit[f], faces.unit[g]) >= min_cos;
      });
    };
    Vec3d sum;
    if (near_faces.size() > kMaxSharedFaces) {
      for (std::uint32_t f : own_faces) sum = detail::Add(sum, weighted(f));
    } else {
      // A vertex no face uses (such as a pole's spare seam column) takes
      // everything at its position.
      for (std::uint32_t g : near_faces)
        if (own_faces.empty() || within_angle(g)) sum = detail::Add(sum, weighted(g));
    }
    mesh.normals[v] = detail::ToF(detail::Normalize(sum, detail::kDefaultNormal));
  }
}

}  // namespace arbor
