/*
 * Each Send function filters a requested render state through the scene settings and the back-end
 * abilities, then compares it with the value last sent, held in g_scene.cache, and calls the
 * matching RendererOps entry only when that value differs. Per-stage functions ignore any stage
 * outside 0..kTextureStages - 1 and touch nothing for it. States with several parts are compared
 * part by part or packed into one integer key, so a change to any part resends the whole state.
 */
#include "render3d/state_cache.h"

namespace arbor {
namespace {

StateCache& Cache() { return g_scene.cache; }
RendererOps& Ops() { return g_scene.Ops(); }

// True when `value` must be sent; remembers it.
template <class T, class U>
bool Changed(T& cached, U value) {
  // The comparison is made after converting to the cache's type, so for example a bool cached as
  // an int compares as 0 or 1.
  if (cached == static_cast<T>(value)) return false;
  cached = static_cast<T>(value);
  return true;
}

bool ValidStage(int stage) { return stage >= 0 && stage < kTextureStages; }

}  // namespace

void SendFill(bool filled) {
  const bool value = filled && g_scene.settings.fill_enable;
  if (Changed(Cache().fill, value)) Ops().FillMode(value);
}

void SendLighting(bool lit) {
  const bool value = lit && g_scene.settings.lighting_enable;
  if (Changed(Cache().lighting, value)) Ops().Lighting(value);
}

void SendShading(bool smooth) {
  const bool value = smooth && g_scene.settings.shading_enable;
  if (Changed(Cache().shading, value)) Ops().Shading(value);
}

void SendCulling(std::uint32_t culling) {
  if (Changed(Cache().culling, culling)) Ops().Culling(culling);
}

void SendFilters(int stage, bool linear_mag, bool linear_min, bool mip_map) {
  if (!ValidStage(stage)) return;
  const SceneSettings& s = g_scene.settings;
  const BackendAbilities& a = g_scene.display.abilities;
  // When the display's requested mode is 6, all three filters are sent off whatever the caller
  // asked for.
  const bool filtering = g_scene.display.requested_mode != 6;
  const bool mag = linear_mag && s.mag_filter_all && a.linear_magnification && filtering;
  const bool min = linear_min && s.min_filter_all && a.linear_minification && filtering;
  const bool mip = mip_map && s.mip_map_all && a.mip_maps && filtering;
  const auto i = static_cast<std::size_t>(stage);
  if (Changed(Cache().mag[i], mag ? 1 : 0)) Ops().MagnificationFilter(stage, mag);
  // The minification cache packs two bits, 1 for linear and 2 for mip-mapping; with both on the
  // key is 3, so turning either one off changes the key and resends.
  if (Changed(Cache().min[i], (min ? 1 : 0) | (mip ? 2 : 0))) Ops().MinificationFilter(stage, min, mip);
}

void SendColourStage(int stage, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2) {
  if (!ValidStage(stage)) return;
  StateCache::Stage& c = Cache().stages[static_cast<std::size_t>(stage)];
  // Bitwise | rather than || makes all three Changed calls run, so every cached part is updated;
  // with || an earlier change would skip the later updates and leave their cache stale.
  if (Changed(c.colour_op, op) | Changed(c.colour_arg1, arg1) | Changed(c.colour_arg2, arg2))
    Ops().ColourStage(op, arg1, arg2, stage);
}

void SendAlphaStage(int stage, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2) {
  if (!ValidStage(stage)) return;
  StateCache::Stage& c = Cache().stages[static_cast<std::size_t>(stage)];
  if (Changed(c.alpha_op, op) | Changed(c.alpha_arg1, arg1) | Changed(c.alpha_arg2, arg2))
    Ops().AlphaStage(op, arg1, arg2, stage);
}

void SendAddressMode(int stage, std::uint32_t u, std::uint32_t v) {
  if (!ValidStage(stage)) return;
  StateCache::Stage& c = Cache().stages[static_cast<std::size_t>(stage)];
  if (Changed(c.address_u, u) | Changed(c.address_v, v)) Ops().AddressMode(u, v, stage);
}

void SendLodBias(int stage, float bias) {
  if (!ValidStage(stage)) return;
  StateCache::Stage& c = Cache().stages[static_cast<std::size_t>(stage)];
  // bias_sent marks the first send, so a bias that happens to equal the cache's starting value is
  // still sent once; a NaN bias never compares equal and is resent on every call.
  if (c.bias_sent && c.lod_bias == bias) return;
  c.bias_sent = true;
  c.lod_bias = bias;
  Ops().LodBias(bias, stage);
}

void SendDepthFunction(std::uint32_t function) {
  if (Changed(Cache().depth_function, function)) Ops().DepthFunction(function);
}

void SendDepthWrite(bool on) {
  if (Changed(Cache().depth_write, on ? 1 : 0)) Ops().DepthWrite(on);
}

void SendBlending(bool on, std::uint32_t source, std::uint32_t destination) {
  // The key puts the on flag at bit 40, the source at bit 20 and the destination in the low bits,
  // e.g. on with source 5 and destination 6 gives (1 << 40) | (5 << 20) | 6; when off the key is
  // 0, so changing the factors while blending is off sends nothing.
  const std::int64_t key = on ? (std::int64_t{1} << 40) | (std::int64_t{source} << 20) | destination : 0;
  if (Changed(Cache().blend, key)) Ops().Blending(on, source, destination);
}

void SendAlphaTest(bool on, std::uint32_t reference) {
  // As with blending, the key is 0 whenever the test is off, so the reference is ignored until it
  // is turned on.
  const std::int64_t key = on ? (std::int64_t{1} << 40) | reference : 0;
  if (Changed(Cache().alpha_test, key)) Ops().AlphaTest(on, reference);
}

void SendTexture(int stage, std::int32_t texture) {
  if (!ValidStage(stage)) return;
  std::vector<TextureRecord>& all = g_scene.textures;
  // An index past the records, or one whose record has a use count of 0, is treated as -1, which
  // turns texturing off.
  if (texture >= 0 && (static_cast<std::size_t>(texture) >= all.size() || all[static_cast<std::size_t>(texture)].use_count == 0))
    texture = -1;
  std::int32_t& cached = Cache().textures[static_cast<std::size_t>(stage)];
  // Textures are compared by record; a record rebuilt since (level change)
  // was deleted in the back-end and is selected again by the caller.
  if (cached == texture) return;
  // TexturingOn is called only when the stage goes from off to on; switching from one texture to
  // another only selects the new record.
  const bool was_on = cached >= 0;
  cached = texture;
  if (texture < 0) {
    Ops().TexturingOff(stage);
    return;
  }
  TextureRecord& record = all[static_cast<std::size_t>(texture)];
  Ops().SelectTexture(record, stage);
  if (!was_on) Ops().TexturingOn(record, stage);
}

}  // namespace arbor
