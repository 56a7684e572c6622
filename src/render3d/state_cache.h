// The render-state cache in front of the back-end: an entry is called only
// when its value differs from the one last sent, or after a back-end start.
#pragma once

#include "render3d/scene.h"

namespace arbor {

void SendFill(bool filled);
void SendLighting(bool lit);
void SendShading(bool smooth);
void SendCulling(std::uint32_t culling);
void SendFilters(int stage, bool linear_mag, bool linear_min, bool mip_map);
void SendColourStage(int stage, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2);
void SendAlphaStage(int stage, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2);
void SendAddressMode(int stage, std::uint32_t u, std::uint32_t v);
void SendLodBias(int stage, float bias);
void SendDepthFunction(std::uint32_t function);
void SendDepthWrite(bool on);
void SendBlending(bool on, std::uint32_t source, std::uint32_t destination);
void SendAlphaTest(bool on, std::uint32_t reference);
// The stage's texture: select and turn on, or turn off.
void SendTexture(int stage, std::int32_t texture);

}  // namespace arbor
