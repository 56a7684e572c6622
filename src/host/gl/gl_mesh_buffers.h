// Meshes kept in GL buffer objects. Drawn from client arrays, Mesa copies
// every array into fresh memory at each draw (and the kernel faults that
// memory in again every frame); a mesh's arrays change only through the
// scene, which says so, so they are sent once and drawn from GL's copy.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <memory>
#include <unordered_map>

#include "host/gl/gl_context.h"
#include "render3d/mesh.h"

namespace arbor {

class GlMeshBuffers {
 public:
  static constexpr std::size_t kNone = ~std::size_t{0};

  // One mesh's copy: byte offsets into its vertex buffer (kNone: the mesh
  // has no such array), and its indices in a buffer of their own.
  struct Kept {
    GLuint vertices = 0, indices = 0;
    std::size_t normals_at = kNone, colours_at = kNone;
    std::array<std::size_t, kTextureStages> coords_at{};
    std::size_t index_count = 0;
  };

  // The mesh's buffers, made on first use; null when the mesh is not kept
  // (no buffer objects, a point at infinity, GL out of memory): it is then
  // drawn as before. `mesh` must be usable (MeshData::IsUsable).
  const Kept* For(const std::shared_ptr<MeshData>& mesh, const GlExtensions& ext);
  // The mesh's arrays changed in place: its copy is made again when drawn.
  void Forget(const MeshData* mesh, const GlExtensions& ext);
  // Deletes every copy (the context is current).
  void Clear(const GlExtensions& ext);
  // Drops every copy without GL (the context is gone).
  void Drop() { kept_.clear(); }

 private:
  struct Entry {
    std::weak_ptr<MeshData> mesh;  // expired: the address may hold another mesh now
    // What the copy was made from, so that a change that went unannounced
    // (the arrays moved or were resized) is still noticed.
    const void* positions = nullptr;
    const void* faces = nullptr;
    std::size_t vertex_count = 0, face_count = 0;
    bool usable = false;  // buffers made (else drawn as before)
    Kept kept;
  };
  Entry Make(const std::shared_ptr<MeshData>& mesh, const GlExtensions& ext);
  void Delete(Entry& entry, const GlExtensions& ext);
  void DropExpired(const GlExtensions& ext);

  std::unordered_map<const MeshData*, Entry> kept_;
  std::size_t sweep_at_ = 64;  // size at which expired copies are deleted
};

}  // namespace arbor
