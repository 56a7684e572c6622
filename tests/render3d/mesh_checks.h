// Checks that every mesh generator's output must pass.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "render3d/mesh.h"

namespace arbor::test {

inline Vec3f Minus(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float Dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3f Cross(Vec3f a, Vec3f b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3f a) { return std::sqrt(Dot(a, a)); }
inline Vec3f Scale(Vec3f a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// Unnormalised: points to the side the face is clockwise from, in the
// left-handed frame.
inline Vec3f FaceNormal(const MeshData& mesh, const Face& f) {
  return Cross(Minus(mesh.positions[f.b], mesh.positions[f.a]), Minus(mesh.positions[f.c], mesh.positions[f.a]));
}

inline Vec3f Centroid(const MeshData& mesh, const Face& f) {
  const Vec3f a = mesh.positions[f.a], b = mesh.positions[f.b], c = mesh.positions[f.c];
  return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
}

// Usable, unit normals, texture coordinates on stage 0 only and within
// 0..1, every face with an area and wound to the side its normals point to.
inline void ExpectWellFormed(const MeshData& mesh, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(mesh.IsUsable());
  ASSERT_EQ(mesh.tex_coords[0].size(), mesh.VertexCount());
  for (int s = 1; s < kTextureStages; ++s) EXPECT_TRUE(mesh.tex_coords[s].empty());
  for (const Vec3f& n : mesh.normals) ASSERT_NEAR(Length(n), 1.0f, 1e-4f);
  for (const Vec2f& t : mesh.tex_coords[0]) {
    ASSERT_TRUE(t.x >= 0 && t.x <= 1 && t.y >= 0 && t.y <= 1) << t.x << " " << t.y;
  }
  for (const Face& f : mesh.faces) {
    const Vec3f n = FaceNormal(mesh, f);
    ASSERT_GT(Length(n), 1e-7f) << "face without area";
    for (std::uint32_t v : {f.a, f.b, f.c}) ASSERT_GT(Dot(n, mesh.normals[v]), 0) << "winding against the normal";
  }
}

}  // namespace arbor::test
