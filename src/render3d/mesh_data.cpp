/*
 * Checks a mesh's arrays against the size rules in the header, measures its bounding radius, and
 * flips its normals and winding or its Z axis in place.
 */
#include <algorithm>
#include <cmath>

#include "render3d/detail/mesh_math.h"
#include "render3d/mesh.h"

namespace arbor {

bool MeshData::IsUsable() const {
  const std::size_t n = positions.size();
  // Normals are required for every position, while colours and each texture stage may be left
  // empty.
  if (n < 3 || faces.empty() || normals.size() != n) return false;
  if (!colours.empty() && colours.size() != n) return false;
  for (const auto& stage : tex_coords) {
    if (!stage.empty() && stage.size() != n) return false;
  }
  return std::all_of(faces.begin(), faces.end(),
                     [n](const Face& f) { return detail::FaceInRange(f, n); });
}

double BoundingRadius(const MeshData& mesh) {
  double largest = 0;
  for (const Vec3f& p : mesh.positions) {
    const double r = detail::Length(detail::ToD(p));
    // Non-finite lengths are skipped, so a NaN or infinite position never becomes the radius.
    if (std::isfinite(r)) largest = std::max(largest, r);
  }
  // A radius of 0 would make every view-volume test fail.
  return std::max(largest, 0.001);
}

void TurnInsideOut(MeshData& mesh) {
  for (Vec3f& n : mesh.normals) n = {-n.x, -n.y, -n.z};
  for (Face& f : mesh.faces) std::swap(f.a, f.b);
}

void NegateZ(MeshData& mesh) {
  for (Vec3f& p : mesh.positions) p.z = -p.z;
  for (Vec3f& n : mesh.normals) n.z = -n.z;
}

}  // namespace arbor
