// A parsed model as scene objects: a new root, one object per frame with
// its transform taken apart into scale, rotation and position, and one
// object per mesh with its arrays, material and texture.
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

#include "graphics/image_files.h"
#include "graphics/picture_ops.h"
#include "graphics/pictures.h"
#include "render3d/detail/xfile_data.h"
#include "render3d/scene_access.h"
#include "render3d/xfile.h"
#include "system/host_files.h"
#include "system/paths.h"
#include "values/text.h"

namespace arbor {
namespace {

using namespace xfile;

constexpr std::size_t kMaxTextureBytes = std::size_t{64} << 20;

SceneObject& Obj(std::int32_t index) { return g_scene.objects[static_cast<std::size_t>(index)]; }

// Rows r1..r4 of a frame matrix as scale, rotation (R = Rx * Ry * Rz for
// row vectors) and position.
void SetTransform(SceneObject& o, const std::vector<float>& v) {
  if (v.size() < 16) return;
  const auto m = [&](int row, int col) { return static_cast<double>(v[static_cast<std::size_t>((row - 1) * 4 + col - 1)]); };
  const auto length = [&](int row) { return std::sqrt(m(row, 1) * m(row, 1) + m(row, 2) * m(row, 2) + m(row, 3) * m(row, 3)); };
  const double sx = length(1), sy = length(2), sz = length(3);
  // A row of no length has no direction: its entries are all 0 anyway.
  const double ry = sy > 0 ? sy : 1, rz = sz > 0 ? sz : 1;
  double x = 0, y = 0, z = 0;
  if (std::fabs(m(1, 1)) < 1e-6 && std::fabs(m(1, 2)) < 1e-6) {
    // Y at a quarter turn: X and Z turn about the same axis, Z takes none.
    y = m(1, 3) < 0 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
    x = std::atan2(-m(3, 2) / rz, m(2, 2) / ry);
  } else {
    z = std::atan2(m(1, 2), m(1, 1));
    x = std::atan2(m(2, 3) / ry, m(3, 3) / rz);
    // cos Y from whichever of sin Z and cos Z is the larger: sin Z alone is
    // 0 for every frame that does not turn about Z.
    const double s = std::sin(z), c = std::cos(z);
    y = std::atan2(-m(1, 3), std::fabs(s) > std::fabs(c) ? m(1, 2) / s : m(1, 1) / c);
  }
  o.scale_x = Finite(sx, 1), o.scale_y = Finite(sy, 1), o.scale_z = Finite(sz, 1);
  o.rotate_x = NormalisedAngle(x), o.rotate_y = NormalisedAngle(y), o.rotate_z = NormalisedAngle(z);
  o.position_x = Finite(m(4, 1)), o.position_y = Finite(m(4, 2)), o.position_z = Finite(m(4, 3));
  MarkTransformChanged(o);
  UpdateBounds(o);
}

class Builder {
 public:
  Builder(const DataList& list, std::string_view directory)
      : list_(list), ends_(SubtreeEnds(list)), directory_(directory) {}

  std::int32_t Build() {
    const std::int32_t root = NewObject(kKindNode);
    if (root < 0) return -1;
    MakeCurrent(root);
    bool frames = false, root_taken = false;
    for (std::size_t k = 0; k < list_.size(); k = ends_[k]) {
      if (list_[k].type != kFrame) continue;
      frames = true;
      // A first frame without a transform is the root itself.
      if (!root_taken && !HasChild(k, kFrameTransformMatrix)) {
        root_taken = true;
        FillFrame(k, root, 1);
      } else if (const std::int32_t o = NewChild(root, kKindNode); o >= 0) {
        FillFrame(k, o, 1);
      }
    }
    // With frames, top-level meshes are what the frames refer to.
    if (!frames) {
      bool first = true;
      for (std::size_t k = 0; k < list_.size(); k = ends_[k])
        if (list_[k].type == kMesh) AddMesh(k, root, first);
    }
    return root;
  }

 private:
  template <class F>
  void Children(std::size_t parent, F f) {
    for (std::size_t k = parent + 1; k < ends_[parent]; k = ends_[k]) f(k);
  }

  bool HasChild(std::size_t parent, Type type) {
    bool found = false;
    Children(parent, [&](std::size_t k) { found = found || list_[k].type == type; });
    return found;
  }

  std::int32_t NewChild(std::int32_t parent, std::uint32_t kind) {
    const std::int32_t o = NewObject(kind);
    if (o >= 0) AttachObject(o, parent);
    return o;
  }

  void FillFrame(std::size_t frame, std::int32_t object, int level) {
    bool transformed = false, first_mesh = true;
    Children(frame, [&](std::size_t k) {
      if (list_[k].type == kFrameTransformMatrix && !transformed) {
        SetTransform(Obj(object), list_[k].values);
        transformed = true;
      }
      if (list_[k].type == kMesh) AddMesh(k, object, first_mesh);
    });
    // References can nest copies deeper than the parser's own limit.
    if (level >= kMaxDepth) return;
    Children(frame, [&](std::size_t k) {
      if (list_[k].type != kFrame) return;
      if (const std::int32_t o = NewChild(object, kKindNode); o >= 0) FillFrame(k, o, level + 1);
    });
  }

  // The first mesh of a level fills its object, the others are children.
  void AddMesh(std::size_t mesh, std::int32_t object, bool& first) {
    ConvertedMesh converted;
    if (!ConvertMesh(list_, ends_, mesh, converted)) return;
    std::int32_t target = object;
    if (!first) target = NewChild(object, kKindMesh);
    first = false;
    if (target < 0) return;
    SceneObject& o = Obj(target);
    o.kind = kKindMesh;
    SetMesh(o, std::move(converted.data));
    if (converted.has_material) {
      o.diffuse = converted.material.diffuse;
      o.specular = converted.material.specular;
      o.emissive = converted.material.emissive;
      o.power = converted.material.power;
      UpdateMaterial(o);
    }
    Picture picture;
    if (!converted.texture.empty() && Texture(converted.texture, picture)) SetStageTexture(Obj(target), 0, picture);
  }

  // A texture file, its name relative to the model's directory unless it
  // holds one of its own; each file is read once per model.
  bool Texture(const std::string& name, Picture& out) {
    std::string path = name;
    if (!directory_.empty() && name.find_first_of("\\:") == std::string::npos) path = directory_ + "\\" + name;
    const auto [it, fresh] = pictures_.try_emplace(path);
    if (fresh) it->second.ok = LoadPicture(path, it->second.picture);
    out = it->second.picture;
    return it->second.ok;
  }

  static bool LoadPicture(const std::string& path, Picture& out) {
    std::string host, reason;
    bool exists = false;
    std::vector<std::uint8_t> bytes;
    if (!ResolvePath(arbor::Text(path.data(), static_cast<int>(path.size())).ToUtf8(), host, exists) || !exists ||
        !hostfs::ReadWholeInput(host, bytes, kMaxTextureBytes, false, reason))
      return false;
    const PictureRead read = ReadPictureFile(bytes, PictureFileColours());
    const IndexedImage& image = read.image;
    if (!read.ok || image.width < 1 || image.height < 1 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
      return false;
    out = NewPicture(image.width, image.height);
    const std::span<std::uint8_t> pixels = WritablePixels(out);
    std::memcpy(pixels.data(), image.pixels.data(), pixels.size());
    return true;
  }

  struct Loaded {
    Picture picture;
    bool ok = false;
  };

  const DataList& list_;
  const std::vector<std::size_t> ends_;
  const std::string directory_;
  std::map<std::string, Loaded> pictures_;
};

}  // namespace

std::int32_t LoadModel(std::span<const std::uint8_t> bytes, std::string_view directory) {
  const DataList list = ParseModel(bytes);
  return Builder(list, directory).Build();
}

}  // namespace arbor
