// The shared records: lights (one per light object), materials (shared by
// content) and textures (one per picture), with their use counts.
#include <algorithm>
#include <cmath>

#include "render3d/scene.h"

namespace arbor {

ColourF ColourToFloats(ColourNumber colour) {
  const auto channel = [&](int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; };
  return {channel(0), channel(8), channel(16), static_cast<float>(255 - ((colour >> 24) & 0xFF)) / 255.0f};
}

std::uint32_t ColourToPacked(ColourNumber colour) {
  const std::uint32_t alpha = 255 - ((colour >> 24) & 0xFF);
  return alpha << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

std::int32_t NewLightRecord(std::int32_t owner) {
  std::vector<LightRecord>& lights = g_scene.lights;
  if (lights.empty()) lights.resize(16);
  auto free = std::find_if(lights.begin(), lights.end(), [](const LightRecord& l) { return !l.in_use; });
  if (free == lights.end()) {
    const std::size_t old = lights.size();
    lights.resize(old * 2);
    free = lights.begin() + static_cast<std::ptrdiff_t>(old);
  }
  *free = LightRecord{};
  free->in_use = true;
  free->owner = owner;
  const std::int32_t index = static_cast<std::int32_t>(free - lights.begin());
  return index;
}

void UpdateLight(SceneObject& object) {
  if (object.light < 0 || static_cast<std::size_t>(object.light) >= g_scene.lights.size()) return;
  LightRecord& l = g_scene.lights[static_cast<std::size_t>(object.light)];
  ColourF c = ColourToFloats(l.colour);
  const auto scaled = [&](float v) { return static_cast<float>(v * l.intensity); };
  l.diffuse = {scaled(c.r), scaled(c.g), scaled(c.b), 1.0f};
  l.specular = l.diffuse;
  l.range = static_cast<float>(l.range_value);
  l.falloff = 1;
  l.attenuation0 = 1;
  l.attenuation1 = static_cast<float>(l.linear);
  l.attenuation2 = static_cast<float>(l.quadratic);
  l.inner_cone = static_cast<float>(l.inner);
  l.outer_cone = static_cast<float>(std::max(l.inner, l.outer));
  l.changed = true;
}

void ReleaseMaterial(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= g_scene.materials.size()) return;
  MaterialRecord& m = g_scene.materials[static_cast<std::size_t>(index)];
  if (m.use_count > 0) --m.use_count;
}

// The mode says which colours the object gives: 0 its own, 1 while a colour
// is being built, 2 when the diffuse colour is none (the parent's shows).
void UpdateMaterial(SceneObject& object) {
  object.material_mode = object.diffuse == 0xFFFFFFFFu ? 2 : 1;
  MaterialRecord wanted;
  wanted.diffuse = ColourToFloats(object.diffuse);
  // No ambient colour of its own: the diffuse one answers the ambient light.
  wanted.ambient = ColourToFloats(object.ambient == 0xFFFFFFFFu ? object.diffuse : object.ambient);
  wanted.specular = ColourToFloats(object.specular);
  wanted.emissive = ColourToFloats(object.emissive);
  wanted.power = static_cast<float>(object.power);
  std::vector<MaterialRecord>& all = g_scene.materials;
  std::int32_t found = -1;
  std::int32_t spare = -1;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].use_count > 0 && all[i].SameColours(wanted)) {
      found = static_cast<std::int32_t>(i);
      break;
    }
    if (all[i].use_count == 0 && spare < 0) spare = static_cast<std::int32_t>(i);
  }
  if (found == object.material && found >= 0) return;
  ReleaseMaterial(object.material);
  if (found < 0) {
    if (spare < 0) {
      all.push_back(wanted);
      found = static_cast<std::int32_t>(all.size() - 1);
    } else {
      all[static_cast<std::size_t>(spare)] = wanted;
      found = spare;
    }
  }
  ++all[static_cast<std::size_t>(found)].use_count;
  object.material = found;
}

std::int32_t TextureForPicture(const Picture& picture) {
  std::vector<TextureRecord>& all = g_scene.textures;
  PictureData* data = picture.Get();
  const std::int32_t slot = data->TextureSlot;
  if (slot >= 0 && static_cast<std::size_t>(slot) < all.size() && all[static_cast<std::size_t>(slot)].use_count > 0 &&
      all[static_cast<std::size_t>(slot)].picture.SameBlock(picture)) {
    ++all[static_cast<std::size_t>(slot)].use_count;
    return slot;
  }
  auto free = std::find_if(all.begin(), all.end(), [](const TextureRecord& t) { return t.use_count == 0; });
  if (free == all.end()) {
    all.emplace_back();
    free = all.end() - 1;
  }
  *free = TextureRecord{};
  free->use_count = 1;
  free->picture = picture;
  free->picture_scale = g_scene.settings.picture_scale;
  const std::int32_t index = static_cast<std::int32_t>(free - all.begin());
  // The static empty picture is shared by everything: it never keeps a slot.
  if (!picture.IsEmpty()) data->TextureSlot = index;
  return index;
}

// The last use gives the slot back to the picture and the texture to the
// back-end, and lets go of the pixels.
void ReleaseTexture(std::int32_t index) {
  std::vector<TextureRecord>& all = g_scene.textures;
  if (index < 0 || static_cast<std::size_t>(index) >= all.size()) return;
  TextureRecord& t = all[static_cast<std::size_t>(index)];
  if (t.use_count == 0 || --t.use_count > 0) return;
  g_scene.Ops().DeleteTexture(t);
  if (t.picture.Get()->TextureSlot == index) t.picture.Get()->TextureSlot = -1;
  t = TextureRecord{};
}

}  // namespace arbor
