/*
 * Keeps each mesh's arrays in one GL vertex buffer plus one index buffer, keyed by the mesh's
 * address, so a mesh is uploaded once rather than sent at every draw. For looks a mesh up, and
 * rebuilds its entry when the mesh has expired or its arrays moved or changed size since Make
 * recorded them. Make packs positions, normals, colours and texture coordinates into one byte
 * block, records each array's offset in Kept, and uploads it. A mesh that cannot be kept is cached
 * as unusable, so it is not tried again until it changes. Every call except Drop needs the GL
 * context current.
 */
#include "host/gl/gl_mesh_buffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace arbor {
namespace {

// One NaN or infinite coordinate keeps the whole mesh out of buffers; an empty array passes.
bool AllFinite(const std::vector<Vec3f>& positions) {
  return std::all_of(positions.begin(), positions.end(), [](const Vec3f& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  });
}

// Appends an array's bytes; its offset.
template <class T>
std::size_t Append(std::vector<std::uint8_t>& bytes, const std::vector<T>& array) {
  // The offset is the byte size before appending. An empty array adds nothing and returns the
  // current end; memcpy is skipped because an empty vector's data() may be null.
  const std::size_t at = bytes.size();
  bytes.resize(at + array.size() * sizeof(T));
  if (!array.empty()) std::memcpy(bytes.data() + at, array.data(), array.size() * sizeof(T));
  return at;
}

// Packed ARGB colours as the four floats GL takes.
std::size_t AppendColours(std::vector<std::uint8_t>& bytes, const std::vector<std::uint32_t>& colours) {
  // Alpha is the top byte and red, green, blue follow it: 0x80FF0000 becomes (1, 0, 0, about
  // 0.502).
  std::vector<float> floats(colours.size() * 4);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::uint32_t c = colours[i];
    floats[i * 4] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    floats[i * 4 + 1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    floats[i * 4 + 2] = static_cast<float>(c & 0xFF) / 255.0f;
    floats[i * 4 + 3] = static_cast<float>(c >> 24) / 255.0f;
  }
  return Append(bytes, floats);
}

void ClearErrors() {
  // Drains errors left by earlier calls so the check after the uploads sees only theirs; the bound
  // of 16 keeps the loop finite.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

}  // namespace

const GlMeshBuffers::Kept* GlMeshBuffers::For(const std::shared_ptr<MeshData>& mesh, const GlExtensions& ext) {
  if (!mesh || !ext.HasBuffers()) return nullptr;
  const MeshData& m = *mesh;
  auto it = kept_.find(&m);
  if (it != kept_.end()) {
    Entry& e = it->second;
    // An expired weak pointer means the address may now hold another mesh; moved or resized arrays
    // mean a change that went unannounced. Either way the old buffers are deleted and rebuilt.
    if (!e.mesh.expired() && e.positions == m.positions.data() && e.faces == m.faces.data() &&
        e.vertex_count == m.positions.size() && e.face_count == m.faces.size())
      return e.usable ? &e.kept : nullptr;
    Delete(e, ext);
    kept_.erase(it);
  }
  // The sweep runs before the insert, and afterwards the threshold becomes twice the survivors,
  // never below 64: 100 live entries set the next sweep at 200.
  if (kept_.size() >= sweep_at_) DropExpired(ext);
  Entry& e = kept_[&m] = Make(mesh, ext);
  return e.usable ? &e.kept : nullptr;
}

GlMeshBuffers::Entry GlMeshBuffers::Make(const std::shared_ptr<MeshData>& mesh, const GlExtensions& ext) {
  const MeshData& m = *mesh;
  Entry e;
  e.mesh = mesh;
  e.positions = m.positions.data();
  e.faces = m.faces.data();
  e.vertex_count = m.positions.size();
  e.face_count = m.faces.size();
  // Not kept, so drawn as before: face by face past the bad points.
  if (!m.IsUsable() || !AllFinite(m.positions)) return e;
  Kept& k = e.kept;
  std::vector<std::uint8_t> bytes;
  Append(bytes, m.positions);
  k.normals_at = Append(bytes, m.normals);
  if (!m.colours.empty()) k.colours_at = AppendColours(bytes, m.colours);
  for (std::size_t s = 0; s < kTextureStages; ++s)
    k.coords_at[s] = m.tex_coords[s].empty() ? kNone : Append(bytes, m.tex_coords[s]);
  // A stage without coordinates of its own takes stage 0's.
  for (std::size_t s = 1; s < kTextureStages; ++s)
    if (k.coords_at[s] == kNone) k.coords_at[s] = k.coords_at[0];
  // Three indices per face, the count handed to the draw.
  k.index_count = m.faces.size() * 3;
  ClearErrors();
  ext.GenBuffers(1, &k.vertices);
  ext.BindBuffer(GL_ARRAY_BUFFER, k.vertices);
  // Positions sit at offset 0; the other arrays follow at the offsets recorded above.
  ext.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STATIC_DRAW);
  // Unbinding matters: while a buffer is bound to GL_ARRAY_BUFFER, client-array pointers are read
  // as offsets into it.
  ext.BindBuffer(GL_ARRAY_BUFFER, 0);
  ext.GenBuffers(1, &k.indices);
  ext.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, k.indices);
  ext.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.faces.size() * sizeof(Face)), m.faces.data(),
                 GL_STATIC_DRAW);
  ext.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  e.usable = glGetError() == GL_NO_ERROR;
  // Any GL error, such as running out of memory, deletes both buffers and leaves the entry
  // unusable.
  if (!e.usable) Delete(e, ext);
  return e;
}

void GlMeshBuffers::Delete(Entry& entry, const GlExtensions& ext) {
  Kept& k = entry.kept;
  if (k.vertices) ext.DeleteBuffers(1, &k.vertices);
  if (k.indices) ext.DeleteBuffers(1, &k.indices);
  // Zeroed names make a second Delete of the same entry do nothing.
  k.vertices = k.indices = 0;
  entry.usable = false;
}

void GlMeshBuffers::DropExpired(const GlExtensions& ext) {
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (!it->second.mesh.expired()) {
      ++it;
      continue;
    }
    Delete(it->second, ext);
    it = kept_.erase(it);
  }
  // A floor of 64 keeps small maps from being swept at every insert.
  sweep_at_ = std::max<std::size_t>(64, kept_.size() * 2);
}

void GlMeshBuffers::Forget(const MeshData* mesh, const GlExtensions& ext) {
  auto it = kept_.find(mesh);
  // Unknown meshes are ignored.
  if (it == kept_.end()) return;
  Delete(it->second, ext);
  kept_.erase(it);
}

void GlMeshBuffers::Clear(const GlExtensions& ext) {
  for (auto& [mesh, entry] : kept_) Delete(entry, ext);
  kept_.clear();
  sweep_at_ = 64;
}

}  // namespace arbor
