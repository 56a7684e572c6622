// Object transforms: scale, then rotation, then position, for row vectors;
// world matrices down the tree; bounds.
#include <cmath>

#include "render3d/scene.h"

namespace arbor {

// The length is computed in double; a zero, tiny (at most 1e-12), NaN or infinite length returns
// the fallback unchanged.
Vec3f Normalised(const Vec3f& v, const Vec3f& fallback) {
  const double length = std::sqrt(Dot(v, v));
  if (!(length > 1e-12) || !std::isfinite(length)) return fallback;
  return {static_cast<float>(v.x / length), static_cast<float>(v.y / length), static_cast<float>(v.z / length)};
}

// Takes sines and cosines rather than angles; with row vectors, the product X · Y · Z rotates
// about X first, then Y, then Z.
Matrix4 RotationXYZ(double sx, double cx, double sy, double cy, double sz, double cz) {
  Matrix4 x, y, z;
  x.At(1, 1) = static_cast<float>(cx), x.At(1, 2) = static_cast<float>(sx);
  x.At(2, 1) = static_cast<float>(-sx), x.At(2, 2) = static_cast<float>(cx);
  y.At(0, 0) = static_cast<float>(cy), y.At(0, 2) = static_cast<float>(-sy);
  y.At(2, 0) = static_cast<float>(sy), y.At(2, 2) = static_cast<float>(cy);
  z.At(0, 0) = static_cast<float>(cz), z.At(0, 1) = static_cast<float>(sz);
  z.At(1, 0) = static_cast<float>(-sz), z.At(1, 1) = static_cast<float>(cz);
  return Multiply(Multiply(x, y), z);
}

Matrix4 InverseAffine(const Matrix4& a) {
  // The 3 x 3 part by its adjugate, then the translation.
  const double m00 = a.At(0, 0), m01 = a.At(0, 1), m02 = a.At(0, 2);
  const double m10 = a.At(1, 0), m11 = a.At(1, 1), m12 = a.At(1, 2);
  const double m20 = a.At(2, 0), m21 = a.At(2, 1), m22 = a.At(2, 2);
  const double c00 = m11 * m22 - m12 * m21, c01 = m02 * m21 - m01 * m22, c02 = m01 * m12 - m02 * m11;
  const double c10 = m12 * m20 - m10 * m22, c11 = m00 * m22 - m02 * m20, c12 = m02 * m10 - m00 * m12;
  const double c20 = m10 * m21 - m11 * m20, c21 = m01 * m20 - m00 * m21, c22 = m00 * m11 - m01 * m10;
  // The determinant is expanded along the first row, using the first column of the adjugate (c00,
  // c10, c20).
  const double det = m00 * c00 + m01 * c10 + m02 * c20;
  Matrix4 r;
  // A singular or non-finite matrix gives a default-constructed Matrix4 instead of an inverse.
  if (!(std::fabs(det) > 1e-30) || !std::isfinite(det)) return r;
  const double inv = 1.0 / det;
  const double c[3][3] = {{c00, c01, c02}, {c10, c11, c12}, {c20, c21, c22}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.At(i, j) = static_cast<float>(c[i][j] * inv);
  for (int j = 0; j < 3; ++j)
    r.At(3, j) = -(a.At(3, 0) * r.At(0, j) + a.At(3, 1) * r.At(1, j) + a.At(3, 2) * r.At(2, j));
  return r;
}

namespace {

Matrix4 Rotation(double x, double y, double z) {
  return RotationXYZ(std::sin(x), std::cos(x), std::sin(y), std::cos(y), std::sin(z), std::cos(z));
}

// The camera's world matrix, walked up its own chain (billboards need it
// before the traversal reaches the camera).
Matrix4 CameraWorld() {
  Matrix4 world;
  // Each parent's local matrix is multiplied on the right, in the same order as the traversal's
  // world = local · parent world; the walk ends at the root or at the first invalid index.
  for (std::int32_t i = kCameraObject; g_scene.Valid(i); i = g_scene.objects[static_cast<std::size_t>(i)].parent) {
    world = Multiply(world, g_scene.objects[static_cast<std::size_t>(i)].local);
    if (i == kRootObject) break;
  }
  return world;
}

// The rotation the orientation mode gives: 0 X then Y then Z; 1 facing the
// camera, turned about Z; 2 facing the camera about Y only (upright);
// 3 Z then Y then X; 4 Z then X then Y; 5 none.
Matrix4 OrientedRotation(const SceneObject& o, const Matrix4& camera) {
  switch (o.orientation) {
    case 1: {
      // The camera's world rotation rows are normalised to remove its scale and its translation is
      // cleared, so the object takes the camera's orientation; a zero-length row becomes all
      // zeros. rotate_z is applied before that orientation.
      Matrix4 r = camera;
      r.At(3, 0) = r.At(3, 1) = r.At(3, 2) = 0;
      for (int row = 0; row < 3; ++row) {
        const Vec3f axis = Normalised({r.At(row, 0), r.At(row, 1), r.At(row, 2)}, {0, 0, 0});
        r.At(row, 0) = axis.x, r.At(row, 1) = axis.y, r.At(row, 2) = axis.z;
      }
      return Multiply(Rotation(0, 0, o.rotate_z), r);
    }
    case 2: {
      // The offset uses the object's own position fields against the camera's world translation,
      // and only in X and Z, so height never tilts the object.
      const double dx = camera.At(3, 0) - o.position_x, dz = camera.At(3, 2) - o.position_z;
      // Its front (-Z) turned towards the camera.
      return Rotation(0, std::atan2(-dx, -dz), 0);
    }
    case 3: {
      const Matrix4 z = Rotation(0, 0, o.rotate_z), y = Rotation(0, o.rotate_y, 0), x = Rotation(o.rotate_x, 0, 0);
      return Multiply(Multiply(z, y), x);
    }
    case 4: {
      const Matrix4 z = Rotation(0, 0, o.rotate_z), y = Rotation(0, o.rotate_y, 0), x = Rotation(o.rotate_x, 0, 0);
      return Multiply(Multiply(z, x), y);
    }
    case 5: return Matrix4{};
    default: return Rotation(o.rotate_x, o.rotate_y, o.rotate_z);
  }
}

Matrix4 LocalMatrix(const SceneObject& o, const Matrix4& camera) {
  Matrix4 r = OrientedRotation(o, camera);
  const float s[3] = {static_cast<float>(o.scale_x), static_cast<float>(o.scale_y), static_cast<float>(o.scale_z)};
  // Scaling the rows gives S · R, so with row vectors the scale is applied before the rotation.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r.At(row, col) *= s[row];
  r.At(3, 0) = static_cast<float>(o.position_x);
  r.At(3, 1) = static_cast<float>(o.position_y);
  r.At(3, 2) = static_cast<float>(o.position_z);
  return r;
}

}  // namespace

void MarkTransformChanged(SceneObject& object) { object.transform_changed = true; }

void UpdateWorldMatrices() {
  Scene& s = g_scene;
  if (!s.Valid(kRootObject)) return;
  // The camera first: billboards face it.
  for (std::int32_t i = kCameraObject; s.Valid(i); i = s.objects[static_cast<std::size_t>(i)].parent) {
    SceneObject& o = s.objects[static_cast<std::size_t>(i)];
    // The camera's chain is rebuilt with an identity camera matrix. transform_changed is not
    // cleared here, so the traversal below rebuilds these objects again with the real camera.
    if (o.transform_changed) o.local = LocalMatrix(o, Matrix4{});
    if (i == kRootObject) break;
  }
  const Matrix4 camera = CameraWorld();
  // Depth first by first child and next sibling, without recursion.
  std::vector<std::int32_t> stack{kRootObject};
  while (!stack.empty()) {
    const std::int32_t i = stack.back();
    stack.pop_back();
    SceneObject& o = s.objects[static_cast<std::size_t>(i)];
    // Modes 1 and 2 are rebuilt on every update, because they depend on where the camera is.
    if (o.transform_changed || o.orientation == 1 || o.orientation == 2) {
      o.local = LocalMatrix(o, camera);
      o.transform_changed = false;
    }
    // A child is pushed only after its parent has been popped and its world computed, so the
    // parent's world is always current when the child's is built.
    o.world = o.parent >= 0 ? Multiply(o.local, s.objects[static_cast<std::size_t>(o.parent)].world) : o.local;
    for (std::int32_t c = o.first_child; c >= 0; c = s.objects[static_cast<std::size_t>(c)].next_sibling)
      stack.push_back(c);
  }
}

void UpdateBounds(SceneObject& object) {
  // An object with no mesh gets a small non-zero radius of 0.001.
  object.bounding_radius = object.mesh ? BoundingRadius(*object.mesh) : 0.001;
}

void SetMesh(SceneObject& object, MeshData mesh) {
  // The mesh is taken by value, so negating Z for projection 2 and above changes only this
  // function's copy.
  if (g_scene.settings.projection >= 2) NegateZ(mesh);
  object.mesh = std::make_shared<MeshData>(std::move(mesh));
  object.mesh_changed = true;
  object.shadow_dirty = true;
  UpdateBounds(object);
  // Every stage's address modes are reset to the new mesh's modes, which overwrites any values set
  // on the object before.
  for (int s = 0; s < kTextureStages; ++s) {
    object.stages[static_cast<std::size_t>(s)].address_u = object.mesh->address_u;
    object.stages[static_cast<std::size_t>(s)].address_v = object.mesh->address_v;
  }
  g_scene.Ops().ObjectMeshChanged(object);
}

MeshData* OwnMesh(SceneObject& object) {
  if (!object.mesh) return nullptr;
  // Copy on write: a mesh shared with another holder is copied first, so edits through the
  // returned pointer reach only this object. The change flags are set even if the caller then
  // edits nothing.
  if (object.mesh.use_count() > 1) object.mesh = std::make_shared<MeshData>(*object.mesh);
  object.mesh_changed = true;
  object.shadow_dirty = true;
  return object.mesh.get();
}

}  // namespace arbor
