// A model's Mesh as one object's arrays: fanned triangles, texture
// coordinates, vertex colours, normals through the normal faces and the
// material of each face. A vertex whose corners need different normals or
// materials is duplicated, since every per-vertex array holds one value.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "render3d/detail/xfile_data.h"

namespace arbor::xfile {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint64_t kUnset = ~std::uint64_t{0};

std::uint32_t Byte(float channel) {
  const float c = std::isnan(channel) ? 0.0f : std::clamp(channel, 0.0f, 1.0f);
  return static_cast<std::uint32_t>(std::lround(c * 255.0f));
}

// Vertex colours are packed as the back-ends take them: 0xAARRGGBB.
std::uint32_t Packed(float r, float g, float b, float a) {
  return Byte(a) << 24 | Byte(r) << 16 | Byte(g) << 8 | Byte(b);
}

// A ColourNumber 0xTTBBGGRR, TT being the transparency.
std::uint32_t ColourNumberOf(const std::vector<float>& v, std::size_t at, bool alpha) {
  const auto channel = [&](std::size_t i, float fallback) { return at + i < v.size() ? v[at + i] : fallback; };
  const std::uint32_t t = alpha ? 255 - Byte(channel(3, 1)) : 0;
  return t << 24 | Byte(channel(2, 1)) << 16 | Byte(channel(1, 1)) << 8 | Byte(channel(0, 1));
}

std::uint32_t PackedOfNumber(std::uint32_t n) {
  return (255 - (n >> 24)) << 24 | (n & 0xFF) << 16 | (n & 0xFF00) | ((n >> 16) & 0xFF);
}

MeshMaterial MaterialOf(const DataObject& m) {
  const std::vector<float>& v = m.values;
  MeshMaterial out;
  out.diffuse = ColourNumberOf(v, 0, true);
  const float power = v.size() > 4 && std::isfinite(v[4]) ? v[4] : 0;
  out.power = std::clamp(static_cast<double>(power), 0.0, 128.0);
  out.specular = v.size() > 5 ? ColourNumberOf(v, 5, false) : 0;
  out.emissive = v.size() > 8 ? ColourNumberOf(v, 8, false) : 0;
  return out;
}

template <class F>
void ForChildren(const DataList& list, const std::vector<std::size_t>& ends, std::size_t parent, F f) {
  for (std::size_t k = parent + 1; k < ends[parent]; k = ends[k]) f(k);
}

struct Parts {
  const DataObject* tex_coords = nullptr;
  const DataObject* colours = nullptr;
  const DataObject* normals = nullptr;
  const DataObject* material_list = nullptr;
  std::vector<const DataObject*> materials;
  std::vector<std::string> textures;  // of each material ("" for none)
};

Parts FindParts(const DataList& list, const std::vector<std::size_t>& ends, std::size_t mesh) {
  Parts p;
  ForChildren(list, ends, mesh, [&](std::size_t k) {
    const DataObject& o = list[k];
    if (o.type == kMeshTextureCoords && !p.tex_coords) p.tex_coords = &o;
    if (o.type == kMeshVertexColors && !p.colours) p.colours = &o;
    if (o.type == kMeshNormals && !p.normals) p.normals = &o;
    if (o.type == kMeshMaterialList && !p.material_list) {
      p.material_list = &o;
      ForChildren(list, ends, k, [&](std::size_t j) {
        if (list[j].type != kMaterial) return;
        p.materials.push_back(&list[j]);
        std::string texture;
        ForChildren(list, ends, j, [&](std::size_t t) {
          if (list[t].type == kTextureFilename && texture.empty()) texture = list[t].texture;
        });
        p.textures.push_back(std::move(texture));
      });
    }
  });
  return p;
}

// The material of each triangle, through the faces they were made of; a
// list shorter than the faces repeats its last entry.
std::vector<std::uint32_t> TriangleMaterials(const DataObject& mesh, const Parts& p) {
  std::vector<std::uint32_t> out;
  if (p.materials.empty()) return out;
  const std::vector<std::uint32_t>& of_face = p.material_list->indices;
  out.reserve(mesh.faces.size());
  for (std::size_t f = 0; f < mesh.face_triangles.size(); ++f) {
    std::uint32_t m = f < of_face.size() ? of_face[f] : of_face.empty() ? 0 : of_face.back();
    if (m >= p.materials.size()) m = 0;
    out.insert(out.end(), mesh.face_triangles[f], m);
  }
  return out;
}

// The normal of each triangle corner, through the normal face of the same
// input face; kNone where the normals say nothing.
std::vector<std::uint32_t> CornerNormals(const DataObject& mesh, const DataObject* normals) {
  std::vector<std::uint32_t> out;
  if (!normals || normals->vertices.empty() || normals->faces.empty()) return out;
  out.assign(3 * mesh.faces.size(), kNone);
  std::size_t tm = 0, tn = 0;
  const std::vector<std::uint32_t>& per_face = normals->face_triangles;
  for (std::size_t f = 0; f < mesh.face_triangles.size(); ++f) {
    const std::uint32_t made = f < per_face.size() ? per_face[f] : 0;
    for (std::uint32_t j = 0; j < mesh.face_triangles[f]; ++j, ++tm) {
      if (made == 0) continue;
      const Face& n = normals->faces[tn + std::min(j, made - 1)];
      out[3 * tm] = n.a, out[3 * tm + 1] = n.b, out[3 * tm + 2] = n.c;
    }
    tn += made;
  }
  return out;
}

struct CornerKey {
  std::uint32_t vertex;
  std::uint64_t key;
  bool operator==(const CornerKey&) const = default;
};
struct CornerHash {
  std::size_t operator()(const CornerKey& k) const {
    return std::hash<std::uint64_t>()(k.key * 0x9E3779B97F4A7C15ull ^ k.vertex);
  }
};

// Gives every corner a vertex of its own (material, normal) pair: the
// first pair a vertex meets keeps it, others get copies. `keys` gets the
// pair of every vertex (kUnset: unused).
void SplitVertices(MeshData& mesh, const std::vector<std::uint32_t>& materials,
                   const std::vector<std::uint32_t>& normals, std::vector<std::uint64_t>& keys) {
  keys.assign(mesh.positions.size(), kUnset);
  std::unordered_map<CornerKey, std::uint32_t, CornerHash> copies;
  for (std::size_t t = 0; t < mesh.faces.size(); ++t) {
    std::uint32_t* corner[3] = {&mesh.faces[t].a, &mesh.faces[t].b, &mesh.faces[t].c};
    for (int c = 0; c < 3; ++c) {
      const std::uint64_t m = materials.empty() ? 0 : materials[t];
      const std::uint64_t key = m << 32 | (normals.empty() ? kNone : normals[3 * t + static_cast<std::size_t>(c)]);
      const std::uint32_t v = *corner[c];
      if (keys[v] == kUnset) keys[v] = key;
      if (keys[v] == key) continue;
      const auto [it, made] = copies.try_emplace({v, key}, static_cast<std::uint32_t>(mesh.positions.size()));
      if (made) {
        mesh.positions.push_back(mesh.positions[v]);
        mesh.tex_coords[0].push_back(mesh.tex_coords[0][v]);
        if (!mesh.colours.empty()) mesh.colours.push_back(mesh.colours[v]);
        keys.push_back(key);
      }
      *corner[c] = it->second;
    }
  }
}

}  // namespace

bool ConvertMesh(const DataList& list, const std::vector<std::size_t>& ends, std::size_t mesh_index,
                 ConvertedMesh& out) {
  const DataObject& mesh = list[mesh_index];
  const std::size_t n = mesh.vertices.size();
  if (n == 0 || mesh.faces.empty()) return false;
  const Parts parts = FindParts(list, ends, mesh_index);
  MeshData& data = out.data;
  data.positions = mesh.vertices;
  data.faces = mesh.faces;
  data.tex_coords[0].assign(n, Vec2f{});
  if (parts.tex_coords) {
    const std::size_t count = std::min(n, parts.tex_coords->tex_coords.size());
    std::copy_n(parts.tex_coords->tex_coords.begin(), count, data.tex_coords[0].begin());
  }
  if (parts.colours) {
    data.colours.assign(n, 0xFFFFFFFFu);  // white where no colour is given
    for (const VertexColour& c : parts.colours->colours)
      if (c.vertex < n) data.colours[c.vertex] = Packed(c.r, c.g, c.b, c.a);
  }

  std::vector<std::uint32_t> materials = TriangleMaterials(mesh, parts);
  const bool several = std::any_of(materials.begin(), materials.end(),
                                   [&](std::uint32_t m) { return m != materials.front(); });
  if (!materials.empty() && !several) {
    out.has_material = true;
    out.material = MaterialOf(*parts.materials[materials.front()]);
    out.texture = parts.textures[materials.front()];
  }
  if (several) {
    // Each material's face colour goes to its faces' vertices; one texture
    // is all an object can have: the first material's that names one.
    for (const std::string& t : parts.textures)
      if (out.texture.empty()) out.texture = t;
  } else {
    materials.clear();
  }

  const std::vector<std::uint32_t> normals = CornerNormals(mesh, parts.normals);
  std::vector<std::uint64_t> keys;
  if (several || !normals.empty()) SplitVertices(data, materials, normals, keys);
  if (several) {
    std::vector<std::uint32_t> colour_of;
    for (const DataObject* m : parts.materials) colour_of.push_back(PackedOfNumber(MaterialOf(*m).diffuse));
    if (data.colours.empty()) data.colours.assign(data.positions.size(), 0xFFFFFFFFu);
    for (std::size_t v = 0; v < keys.size(); ++v)
      if (keys[v] != kUnset) data.colours[v] = colour_of[keys[v] >> 32];
  }
  const bool all_given =
      !normals.empty() && std::find(normals.begin(), normals.end(), kNone) == normals.end();
  if (all_given) {
    data.normals.assign(data.positions.size(), Vec3f{0, 0, 1});
  } else {
    ComputeNormals(data, 0.5);
  }
  for (std::size_t v = 0; v < keys.size(); ++v) {
    const std::uint32_t nrm = keys[v] == kUnset ? kNone : static_cast<std::uint32_t>(keys[v]);
    if (nrm != kNone) data.normals[v] = parts.normals->vertices[nrm];
  }
  return data.IsUsable();
}

}  // namespace arbor::xfile
