// The fixed meshes: square, triangle, crossed squares, cube and disc.
//
// Every generator winds its faces clockwise seen from outside (the side the
// normal points to) in the left-handed frame with Z into the screen, which
// is what culling mode 1 keeps.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "render3d/detail/mesh_math.h"
#include "render3d/mesh.h"

namespace arbor {
namespace {

using detail::Vec3d;

void AddVertex(MeshData& mesh, Vec3d position, Vec3d normal, Vec2f uv) {
  mesh.positions.push_back(detail::ToF(position));
  mesh.normals.push_back(detail::ToF(normal));
  mesh.tex_coords[0].push_back(uv);
}

std::uint32_t NextIndex(const MeshData& mesh) { return static_cast<std::uint32_t>(mesh.positions.size()); }

// A square of side 1 around `centre` facing along `normal`, with `up` the
// direction of the picture's top. Texture (0, 0) is the top left seen from
// the front.
void AddQuad(MeshData& mesh, Vec3d centre, Vec3d normal, Vec3d up) {
  const Vec3d right = detail::Scale(detail::Cross(normal, up), 0.5);
  const Vec3d half_up = detail::Scale(up, 0.5);
  const std::uint32_t base = NextIndex(mesh);
  using detail::Add;
  using detail::Sub;
  AddVertex(mesh, Sub(Sub(centre, right), half_up), normal, {0, 1});  // bottom left
  AddVertex(mesh, Add(Sub(centre, right), half_up), normal, {0, 0});  // top left
  AddVertex(mesh, Add(Add(centre, right), half_up), normal, {1, 0});  // top right
  AddVertex(mesh, Sub(Add(centre, right), half_up), normal, {1, 1});  // bottom right
  mesh.faces.push_back({base, base + 1, base + 2});
  mesh.faces.push_back({base, base + 2, base + 3});
}

// The same four corners again, seen from behind: normals reversed, faces
// wound the other way, texture where it was (so the back shows the mirror
// image, as a sheet would).
void AddBackOfLastQuad(MeshData& mesh) {
  const std::uint32_t front = NextIndex(mesh) - 4;
  for (std::uint32_t i = 0; i < 4; ++i) {
    const Vec3f n = mesh.normals[front + i];
    AddVertex(mesh, detail::ToD(mesh.positions[front + i]), {-n.x, -n.y, -n.z}, mesh.tex_coords[0][front + i]);
  }
  const std::uint32_t back = front + 4;
  mesh.faces.push_back({back, back + 2, back + 1});
  mesh.faces.push_back({back, back + 3, back + 2});
}

constexpr Vec3d kToCamera{0, 0, -1};
constexpr Vec3d kUp{0, 1, 0};

}  // namespace

MeshData MakeSquare() {
  MeshData mesh;
  AddQuad(mesh, {}, kToCamera, kUp);
  return mesh;
}

MeshData MakeTriangle() {
  MeshData mesh;
  const Vec2f corners[] = {{-0.5f, -0.5f}, {0, 0.5f}, {0.5f, -0.5f}};
  for (const Vec2f& c : corners) AddVertex(mesh, {c.x, c.y, 0}, kToCamera, {c.x + 0.5f, 0.5f - c.y});
  mesh.faces.push_back({0, 1, 2});
  return mesh;
}

MeshData MakeCross() {
  MeshData mesh;
  AddQuad(mesh, {}, kToCamera, kUp);
  AddBackOfLastQuad(mesh);
  AddQuad(mesh, {}, {-1, 0, 0}, kUp);
  AddBackOfLastQuad(mesh);
  // The picture's edge pixels must not wrap round onto the opposite edge.
  mesh.address_u = kAddressClamp;
  mesh.address_v = kAddressClamp;
  return mesh;
}

MeshData MakeCube(bool top_cap, bool bottom_cap) {
  MeshData mesh;
  AddQuad(mesh, {0, 0, -0.5}, {0, 0, -1}, kUp);  // front
  AddQuad(mesh, {0.5, 0, 0}, {1, 0, 0}, kUp);    // right
  AddQuad(mesh, {0, 0, 0.5}, {0, 0, 1}, kUp);    // back
  AddQuad(mesh, {-0.5, 0, 0}, {-1, 0, 0}, kUp);  // left
  if (top_cap) AddQuad(mesh, {0, 0.5, 0}, {0, 1, 0}, {0, 0, 1});
  if (bottom_cap) AddQuad(mesh, {0, -0.5, 0}, {0, -1, 0}, {0, 0, -1});
  return mesh;
}

MeshData MakeDisc(int segments) {
  // Two rim points would make a line: a disc has at least a triangle's rim.
  const int rim = std::clamp(segments, 3, 200);
  MeshData mesh;
  AddVertex(mesh, {}, kToCamera, {0.5f, 0.5f});
  for (int j = 0; j < rim; ++j) {
    const double angle = 2 * std::numbers::pi * j / rim;
    const double x = 0.5 * std::cos(angle), y = 0.5 * std::sin(angle);
    AddVertex(mesh, {x, y, 0}, kToCamera, {static_cast<float>(x + 0.5), static_cast<float>(0.5 - y)});
  }
  // The rim runs counter-clockwise seen from the camera, so each face takes
  // its two rim corners in reverse.
  for (int j = 0; j < rim; ++j) {
    const auto here = static_cast<std::uint32_t>(1 + j);
    const auto next = static_cast<std::uint32_t>(1 + (j + 1) % rim);
    mesh.faces.push_back({0, next, here});
  }
  return mesh;
}

}  // namespace arbor
