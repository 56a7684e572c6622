// The object table: records chained through a free list, the tree links,
// creating, deleting, attaching and copying objects.
#include <algorithm>

#include "render3d/scene.h"

namespace arbor {

Scene g_scene;

namespace {

// More objects than any scene can draw; past it creating functions give -1
// rather than growing the table without end.
constexpr std::size_t kMaxObjects = std::size_t{1} << 22;

void InitStages(SceneObject& o) {
  for (int s = 0; s < kTextureStages; ++s) o.stages[static_cast<std::size_t>(s)] = TextureStage{};
  TextureStage& first = o.stages[0];
  first.colour_op = first.alpha_op = 4;
}

// Grows by the current number of records (at least 64), chaining the new
// ones in index order.
bool GrowTable() {
  Scene& s = g_scene;
  const std::size_t old = s.objects.size();
  const std::size_t added = std::max<std::size_t>(old, 64);
  if (old + added > kMaxObjects) return false;
  s.objects.resize(old + added);
  s.in_use.resize(old + added, 0);
  for (std::size_t i = old; i < old + added; ++i)
    s.objects[i].kind = static_cast<std::uint32_t>(i + 1 < old + added ? i + 1 : static_cast<std::size_t>(-1));
  // The new chain ends in what was left of the old one (nothing).
  s.objects[old + added - 1].kind = static_cast<std::uint32_t>(s.free_head);
  s.free_head = static_cast<std::int32_t>(old);
  return true;
}

void Unlink(SceneObject& o) {
  Scene& s = g_scene;
  if (o.previous_sibling >= 0)
    s.objects[static_cast<std::size_t>(o.previous_sibling)].next_sibling = o.next_sibling;
  else if (o.parent >= 0 && s.Valid(o.parent))
    s.objects[static_cast<std::size_t>(o.parent)].first_child = o.next_sibling;
  if (o.next_sibling >= 0) s.objects[static_cast<std::size_t>(o.next_sibling)].previous_sibling = o.previous_sibling;
  o.parent = o.previous_sibling = o.next_sibling = -1;
}

// At the head of the parent's child list.
void LinkFirst(SceneObject& o, std::int32_t parent) {
  SceneObject& p = g_scene.objects[static_cast<std::size_t>(parent)];
  o.parent = parent;
  o.previous_sibling = -1;
  o.next_sibling = p.first_child;
  if (p.first_child >= 0) g_scene.objects[static_cast<std::size_t>(p.first_child)].previous_sibling = o.own_index;
  p.first_child = o.own_index;
}

bool IsAncestor(std::int32_t ancestor, std::int32_t index) {
  for (int guard = 0; index >= 0 && guard < (1 << 23); ++guard) {
    if (index == ancestor) return true;
    index = g_scene.objects[static_cast<std::size_t>(index)].parent;
  }
  return false;
}

// Gives back what the record holds and returns it to the free chain (the
// last freed is the first reused).
void FreeRecord(std::int32_t index) {
  Scene& s = g_scene;
  SceneObject& o = s.objects[static_cast<std::size_t>(index)];
  s.Ops().ObjectDeleted(o);
  if (o.light >= 0 && static_cast<std::size_t>(o.light) < s.lights.size())
    s.lights[static_cast<std::size_t>(o.light)] = LightRecord{};
  ReleaseMaterial(o.material);
  for (TextureStage& st : o.stages) ReleaseTexture(st.texture);
  if (s.settings.current == index) s.settings.current = -1;
  if (s.settings.current_terrain == index) s.settings.current_terrain = -1;
  o = SceneObject{};
  o.kind = static_cast<std::uint32_t>(s.free_head);
  s.in_use[static_cast<std::size_t>(index)] = 0;
  s.free_head = index;
}

void DeleteSubtree(std::int32_t index) {
  // Children first, without recursion: a deep chain must not exhaust the stack.
  std::vector<std::int32_t> order{index};
  for (std::size_t i = 0; i < order.size(); ++i)
    for (std::int32_t c = g_scene.objects[static_cast<std::size_t>(order[i])].first_child; c >= 0;
         c = g_scene.objects[static_cast<std::size_t>(c)].next_sibling)
      order.push_back(c);
  Unlink(g_scene.objects[static_cast<std::size_t>(index)]);
  for (auto it = order.rbegin(); it != order.rend(); ++it) FreeRecord(*it);
}

}  // namespace

// Every entry as never sent, so the next use of each sends it.
void StateCache::Forget() {
  *this = StateCache{};
  mag.fill(-1);
  min.fill(-1);
  textures.fill(-2);
}

std::int32_t NewObject(std::uint32_t kind) {
  Scene& s = g_scene;
  if (s.free_head < 0 && !GrowTable()) return -1;
  const std::int32_t index = s.free_head;
  SceneObject& o = s.objects[static_cast<std::size_t>(index)];
  s.free_head = static_cast<std::int32_t>(o.kind);
  o = SceneObject{};
  InitStages(o);
  o.kind = kind;
  o.own_index = index;
  s.in_use[static_cast<std::size_t>(index)] = 1;
  if (index != kRootObject && s.Valid(kRootObject)) LinkFirst(o, kRootObject);
  return index;
}

void DeleteObject(std::int32_t index) {
  if (index <= kCameraObject || !g_scene.Valid(index)) return;
  // A level-of-detail chain ends before this object.
  const SceneObject& o = g_scene.objects[static_cast<std::size_t>(index)];
  std::int32_t i = o.lod_first;
  for (int guard = 0; g_scene.Valid(i) && guard < (1 << 22); ++guard) {
    SceneObject& link = g_scene.objects[static_cast<std::size_t>(i)];
    i = link.lod_next;
    if (i == index) link.lod_next = -1;
  }
  DeleteSubtree(index);
}

void AttachObject(std::int32_t child, std::int32_t parent) {
  Scene& s = g_scene;
  if (child <= kRootObject || !s.Valid(child) || !s.Valid(parent) || child == parent) return;
  // A parent inside the child's own subtree would make a cycle.
  if (IsAncestor(child, parent)) return;
  SceneObject& c = s.objects[static_cast<std::size_t>(child)];
  Unlink(c);
  LinkFirst(c, parent);
  MarkTransformChanged(c);
}

namespace {

std::int32_t CopyOne(std::int32_t index, std::int32_t parent) {
  const std::int32_t copy = NewObject(kKindNode);
  if (copy < 0) return -1;
  Scene& s = g_scene;
  SceneObject& c = s.objects[static_cast<std::size_t>(copy)];
  const SceneObject& o = s.objects[static_cast<std::size_t>(index)];
  const std::int32_t p = c.parent, prev = c.previous_sibling, next = c.next_sibling;
  c = o;
  c.own_index = copy;
  c.parent = p;
  c.previous_sibling = prev;
  c.next_sibling = next;
  c.first_child = -1;
  c.lod_first = c.lod_next = -1;
  c.transform_changed = true;
  // Uses of the shared records go up; the arrays stay shared.
  if (c.material >= 0) ++s.materials[static_cast<std::size_t>(c.material)].use_count;
  for (TextureStage& st : c.stages)
    if (st.texture >= 0) ++s.textures[static_cast<std::size_t>(st.texture)].use_count;
  if (o.light >= 0) {
    const std::int32_t light = NewLightRecord(copy);
    LightRecord copied = s.lights[static_cast<std::size_t>(o.light)];
    copied.owner = copy;
    copied.changed = true;
    s.lights[static_cast<std::size_t>(light)] = copied;
    s.objects[static_cast<std::size_t>(copy)].light = light;
  }
  if (parent >= 0) AttachObject(copy, parent);
  return copy;
}

}  // namespace

std::int32_t CopyObject(std::int32_t index) {
  Scene& s = g_scene;
  if (index <= kCameraObject || !s.Valid(index)) return -1;
  const std::int32_t top = CopyOne(index, -1);
  if (top < 0) return -1;
  // Breadth first over the original subtree, each copy under its parent's copy.
  std::vector<std::pair<std::int32_t, std::int32_t>> work{{index, top}};
  for (std::size_t i = 0; i < work.size(); ++i) {
    std::vector<std::int32_t> children;
    for (std::int32_t c = s.objects[static_cast<std::size_t>(work[i].first)].first_child; c >= 0;
         c = s.objects[static_cast<std::size_t>(c)].next_sibling)
      children.push_back(c);
    // Attaching puts each at the head: go from the last so the order stays.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      const std::int32_t copy = CopyOne(*it, work[i].second);
      if (copy < 0) return top;
      work.emplace_back(*it, copy);
    }
  }
  return top;
}

std::size_t ObjectsInUse() {
  return static_cast<std::size_t>(std::count(g_scene.in_use.begin(), g_scene.in_use.end(), 1));
}

void ResetScene() {
  ShutDownScene();
  Scene& s = g_scene;
  s.settings = SceneSettings{};
  s.display = SceneDisplay{};  // the requested code, mode and area are the run's own
  for (int g : {8, 9, 10, 11}) s.settings.sorted_groups[static_cast<std::size_t>(g)] = true;
  s.cache.Forget();
  NewObject(kKindNode);    // 0, the root
  const std::int32_t camera = NewObject(kKindCamera);
  s.objects[static_cast<std::size_t>(camera)].position_z = -2;
  const std::int32_t light = NewObject(kKindLight);
  SceneObject& l = s.objects[static_cast<std::size_t>(light)];
  l.light = NewLightRecord(light);
  g_scene.lights[static_cast<std::size_t>(l.light)].type = 3;  // the default light is directional
  UpdateLight(l);
  l.position_x = -10;
  l.position_y = 10;
  l.position_z = -10;
  l.rotate_x = 0.78539816339744831;
  s.settings.current = -1;
}

void ShutDownScene() {
  Scene& s = g_scene;
  StopDisplay(true);
  s.objects.clear();
  s.in_use.clear();
  s.free_head = -1;
  s.lights.clear();
  s.materials.clear();
  s.textures.clear();
}

}  // namespace arbor
