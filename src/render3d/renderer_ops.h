// What the 3D scene asks of a back-end: one table of operations, each with a
// default that does nothing (and answers 0), so that the scene runs with no
// back-end at all. A back-end overrides what it can do.
#pragma once

#include <cstdint>

#include "render3d/matrix.h"

namespace arbor {

struct SceneObject;
struct MeshData;
struct LightRecord;
struct MaterialRecord;
struct TextureRecord;

// Colours as the back-ends take them: red, green, blue, alpha in 0..1.
struct ColourF {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const ColourF&, const ColourF&) = default;
};

struct FogSettings {
  std::uint32_t mode = 0;  // 0 linear, 1 exponential, 2 squared exponential
  bool range = false;
  ColourF colour;
  float start = 0, end = 20, density = 0.1f;
};

// What a back-end says about itself when it starts.
struct BackendAbilities {
  int max_texture_width = 0;
  int max_texture_height = 0;
  int max_texture_aspect = 0;
  bool linear_magnification = false;
  bool linear_minification = false;
  bool mip_maps = false;
  bool lod_bias = false;
  bool texture_factor = false;
  bool alpha_stages = false;
  bool range_fog = false;
  int vertex_limit = 0;
  int texture_stages = 1;
  bool stencil = false;
  std::uint32_t stencil_mask = 0;
};

// One object to draw: its own record (transform, states) and the record
// whose arrays it draws (itself, or for kind 6 its nearest other ancestor).
struct DrawCall {
  const SceneObject& object;
  const SceneObject& data;
  const MeshData& mesh;
};

// What begin frame clears: everything (a background colour), depth and
// stencil only (background -1), or the stencil only (-2: the colour and
// depth of the last frame stay).
enum class FrameClear { kAll, kDepthStencil, kStencil };

class RendererOps {
 public:
  virtual ~RendererOps() = default;

  // Not a table entry: brings the back-end up for a code and display mode,
  // fills `abilities`; false when it cannot start. `automatic`: the code is
  // one try of the automatic order (a back-end may ask more then).
  virtual bool Start(int code, int mode, bool automatic, BackendAbilities& abilities) { return false; }

  virtual void ShutDown() {}                                     // 1
  virtual void WindowPlaced(int x, int y, int width, int height) {}  // 2
  virtual void Present() {}                                      // 4
  // Clears to the colour, then draws the background picture (selected on
  // stage 0) over the whole area when there is one.
  virtual void BeginFrame(const ColourF& background, const TextureRecord* picture, FrameClear clear) {}  // 5
  virtual void SetProjectionMatrix(const Matrix4& m) {}          // 6
  virtual void SetView() {}                                      // 7
  virtual void SetViewMatrix(const Matrix4& m) {}                // 8
  virtual void EndFrame() {}                                     // 9
  virtual void DrawObject(const DrawCall& call) {}               // 10
  virtual void ObjectMeshChanged(const SceneObject& object) {}   // 11
  virtual void ObjectDeleted(const SceneObject& object) {}       // 12
  virtual void FillMode(bool filled) {}                          // 13
  virtual void Lighting(bool lit) {}                             // 14
  virtual void Shading(bool smooth) {}                           // 15
  virtual void Culling(std::uint32_t culling) {}                 // 16
  virtual void MagnificationFilter(int stage, bool linear) {}    // 17
  virtual void MinificationFilter(int stage, bool linear, bool mip_maps) {}  // 18
  virtual void SetLight(int index, const LightRecord& light) {}  // 19
  virtual void SetMaterial(const MaterialRecord& material) {}    // 20
  virtual void DeleteTexture(TextureRecord& texture) {}          // 21
  virtual void SelectTexture(TextureRecord& texture, int stage) {}  // 22
  virtual void TexturingOn(TextureRecord& texture, int stage) {}    // 23
  virtual void TexturingOff(int stage) {}                        // 24
  virtual void AmbientLight(const ColourF& colour) {}            // 27
  virtual std::uint32_t CapacityQuery() { return 0; }            // 28
  virtual void Fog(const FogSettings& fog) {}                    // 29
  virtual void FogEnabled(bool on) {}                            // 30
  virtual void ResetState() {}                                   // 31
  virtual void Blending(bool on, std::uint32_t source, std::uint32_t destination) {}  // 32
  virtual void AlphaTest(bool on, std::uint32_t reference) {}    // 33
  virtual void RealisePalette() {}                               // 34
  virtual void ColourStage(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, int stage) {}  // 35
  virtual void AlphaStage(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, int stage) {}   // 36
  virtual void AddressMode(std::uint32_t u, std::uint32_t v, int stage) {}  // 37
  virtual void LodBias(float bias, int stage) {}                 // 38
  virtual void TextureFactor(const SceneObject& object) {}       // 39
  virtual void DepthFunction(std::uint32_t function) {}          // 40
  virtual void DepthWrite(bool on) {}                            // 41
  virtual void StencilEnabled(bool on) {}                        // 42
  virtual void StencilOperation(std::uint32_t fail, std::uint32_t depth_fail, std::uint32_t pass) {}  // 43
  virtual void StencilFunction(std::uint32_t function, std::uint32_t reference, std::uint32_t mask) {}  // 44
  virtual void StencilWriteMask(std::uint32_t mask) {}           // 45
  virtual void DrawShadowVolume(const SceneObject& object) {}    // 46
  virtual void DarkenShadowedArea() {}                           // 47
};

}  // namespace arbor
