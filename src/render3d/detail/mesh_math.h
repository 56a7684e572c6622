// Small vector helpers and the position hash that the mesh functions share.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "render3d/mesh.h"

namespace arbor::detail {

// Doubles for the arithmetic: float inputs near their limit would overflow
// in a cross product.
struct Vec3d {
  double x = 0, y = 0, z = 0;
};

inline Vec3d ToD(Vec3f v) { return {v.x, v.y, v.z}; }
inline Vec3f ToF(Vec3d v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
inline Vec3d Sub(Vec3d a, Vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3d Add(Vec3d a, Vec3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3d Scale(Vec3d a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d Cross(Vec3d a, Vec3d b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3d a) { return std::sqrt(Dot(a, a)); }

// The unit vector along `a`, or `fallback` when `a` has no usable direction.
inline Vec3d Normalize(Vec3d a, Vec3d fallback) {
  const double length = Length(a);
  if (!(length > 0) || !std::isfinite(length)) return fallback;
  return Scale(a, 1 / length);
}

inline constexpr Vec3d kDefaultNormal{0, 0, 1};

// The face's normal scaled by twice its area: the cross product of its two
// edges from the first corner. Faces are clockwise seen from outside in the
// left-handed frame, which makes this point outward.
inline Vec3d AreaNormal(const MeshData& mesh, const Face& f) {
  const Vec3d a = ToD(mesh.positions[f.a]);
  return Cross(Sub(ToD(mesh.positions[f.b]), a), Sub(ToD(mesh.positions[f.c]), a));
}

inline bool FaceInRange(const Face& f, std::size_t vertex_count) {
  return f.a < vertex_count && f.b < vertex_count && f.c < vertex_count;
}

// Numbers every distinct position so that vertices split for their normals
// or texture coordinates still meet: group[v] is the same for equal
// positions (+0 and -0 alike).
inline std::vector<std::uint32_t> PositionGroups(const std::vector<Vec3f>& positions,
                                                 std::uint32_t* group_count) {
  struct Key {
    std::uint32_t x, y, z;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
      h ^= (h >> 29) + k.y * 0xBF58476D1CE4E5B9ull;
      h ^= (h >> 31) + k.z * 0x94D049BB133111EBull;
      return static_cast<std::size_t>(h ^ (h >> 32));
    }
  };
  auto bits = [](float f) {
    if (f == 0) f = 0;  // -0 meets +0
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  std::unordered_map<Key, std::uint32_t, KeyHash> ids;
  ids.reserve(positions.size());
  std::vector<std::uint32_t> group(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const Vec3f& p = positions[i];
    const auto [it, added] = ids.try_emplace(Key{bits(p.x), bits(p.y), bits(p.z)},
                                             static_cast<std::uint32_t>(ids.size()));
    group[i] = it->second;
  }
  if (group_count != nullptr) *group_count = static_cast<std::uint32_t>(ids.size());
  return group;
}

}  // namespace arbor::detail
