// 4 x 4 matrices of floats for row vectors (v' = v * M), with the
// translation in the last row, as the back-ends take them.
#pragma once

#include <array>
#include <cmath>

#include "render3d/mesh.h"

namespace arbor {

struct Matrix4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& At(int row, int col) { return m[static_cast<std::size_t>(row * 4 + col)]; }
  float At(int row, int col) const { return m[static_cast<std::size_t>(row * 4 + col)]; }
  friend bool operator==(const Matrix4&, const Matrix4&) = default;
};

inline Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.At(i, k) * b.At(k, j);
      r.At(i, j) = s;
    }
  return r;
}

inline Vec3f TransformPoint(const Vec3f& v, const Matrix4& m) {
  return {v.x * m.At(0, 0) + v.y * m.At(1, 0) + v.z * m.At(2, 0) + m.At(3, 0),
          v.x * m.At(0, 1) + v.y * m.At(1, 1) + v.z * m.At(2, 1) + m.At(3, 1),
          v.x * m.At(0, 2) + v.y * m.At(1, 2) + v.z * m.At(2, 2) + m.At(3, 2)};
}

inline Vec3f TransformDirection(const Vec3f& v, const Matrix4& m) {
  return {v.x * m.At(0, 0) + v.y * m.At(1, 0) + v.z * m.At(2, 0),
          v.x * m.At(0, 1) + v.y * m.At(1, 1) + v.z * m.At(2, 1),
          v.x * m.At(0, 2) + v.y * m.At(1, 2) + v.z * m.At(2, 2)};
}

// The inverse of an affine matrix (last column 0, 0, 0, 1); the identity
// when it is singular, so that a zero scale never spreads NaN.
Matrix4 InverseAffine(const Matrix4& a);

// The rotation of the three angles, X first: R = Rx * Ry * Rz for row
// vectors. The model loader's decomposition of a frame matrix relies on
// this order (Z from m12/m11, X from m23/m33, Y from m13).
Matrix4 RotationXYZ(double sx, double cx, double sy, double cy, double sz, double cz);

inline double Dot(const Vec3f& a, const Vec3f& b) {
  return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}
inline Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Unit length, or `fallback` for a vector of no length (or not finite).
Vec3f Normalised(const Vec3f& v, const Vec3f& fallback);

}  // namespace arbor
