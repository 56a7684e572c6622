// The scene's back-end on OpenGL: code 1 (immediate mode), code 2 (client
// arrays and texture objects), and codes 4 to 8 (the DirectX back-ends'
// entries, their texture stages through texture-env-combine). It draws
// offscreen at the 3D area's size and hands each presented frame to the
// host as a layer over the main window.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/gl/gl_context.h"
#include "host/gl/gl_mesh_buffers.h"
#include "host/gl/gl_profile.h"
#include "host/host.h"
#include "host/scene_layer.h"
#include "render3d/scene.h"

namespace arbor {

class GlBackend : public RendererOps {
 public:
  explicit GlBackend(Host& host) : host_(host) {}
  ~GlBackend() override;

  bool Start(int code, int mode, bool automatic, BackendAbilities& abilities) override;
  void ShutDown() override;
  void WindowPlaced(int x, int y, int width, int height) override;
  void Present() override;
  void BeginFrame(const ColourF& background, const TextureRecord* picture, FrameClear clear) override;
  void SetProjectionMatrix(const Matrix4& m) override;
  void SetViewMatrix(const Matrix4& m) override;
  void DrawObject(const DrawCall& call) override;
  void ObjectMeshChanged(const SceneObject& object) override;
  void FillMode(bool filled) override;
  void Lighting(bool lit) override;
  void Shading(bool smooth) override;
  void Culling(std::uint32_t culling) override;
  void MagnificationFilter(int stage, bool linear) override;
  void MinificationFilter(int stage, bool linear, bool mip_maps) override;
  void SetLight(int index, const LightRecord& light) override;
  void SetMaterial(const MaterialRecord& material) override;
  void DeleteTexture(TextureRecord& texture) override;
  void SelectTexture(TextureRecord& texture, int stage) override;
  void TexturingOn(TextureRecord& texture, int stage) override;
  void TexturingOff(int stage) override;
  void AmbientLight(const ColourF& colour) override;
  std::uint32_t CapacityQuery() override { return 0x400000; }
  void Fog(const FogSettings& fog) override;
  void FogEnabled(bool on) override;
  void ResetState() override;
  void Blending(bool on, std::uint32_t source, std::uint32_t destination) override;
  void AlphaTest(bool on, std::uint32_t reference) override;
  void ColourStage(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, int stage) override;
  void AlphaStage(std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, int stage) override;
  void AddressMode(std::uint32_t u, std::uint32_t v, int stage) override;
  void LodBias(float bias, int stage) override;
  void TextureFactor(const SceneObject& object) override;
  void DepthFunction(std::uint32_t function) override;
  void DepthWrite(bool on) override;
  void StencilEnabled(bool on) override;
  void StencilOperation(std::uint32_t fail, std::uint32_t depth_fail, std::uint32_t pass) override;
  void StencilFunction(std::uint32_t function, std::uint32_t reference, std::uint32_t mask) override;
  void StencilWriteMask(std::uint32_t mask) override;
  void DrawShadowVolume(const SceneObject& object) override;
  void DarkenShadowedArea() override;

 private:
  // What a texture stage holds; GL keeps filters and wrapping per texture,
  // the scene per stage, so they are applied again to each texture bound.
  struct Stage {
    GLuint bound = 0;           // 0: no texture of the scene's
    bool bound_mips = false;    // the bound texture has its smaller levels
    bool has_texture = false;   // a texture is selected (texturing on)
    bool op_disables = false;   // the colour operation turns texturing off
    GLint env_mode = GL_MODULATE;
    bool mag_linear = true, min_linear = true, mip = true;
    GLint wrap_s = GL_REPEAT, wrap_t = GL_REPEAT;
    std::uint32_t colour_op = 4, colour_arg1 = 2, colour_arg2 = 1;
    std::uint32_t alpha_op = 4, alpha_arg1 = 2, alpha_arg2 = 1;
  };
  // A texture's own filter and wrap parameters as last set: setting them
  // again on a texture in use makes the renderer finish what it queued.
  struct TextureParameters {
    GLint mag = -1, min = -1, wrap_s = -1, wrap_t = -1;
  };
  struct SentLight {
    bool enabled = false;
    std::uint32_t type = 1;
    Vec3f position{}, direction{0, 0, 1};
  };

  bool Active() const { return started_; }
  void Unit(int stage);
  void ApplyTextureParameters(int stage);
  void ApplyTexturing(int stage);
  void ApplyCombine(int stage);
  void ApplyEnvMode(int stage);
  GLuint Upload(TextureRecord& texture, GLuint name, bool& with_mips);
  GLuint WhiteTexture();
  void PlaceLight(int index);
  void DrawImmediate(const DrawCall& call);
  // From the mesh's buffers when it has them, else from its own arrays.
  void DrawArrays(const DrawCall& call, const GlMeshBuffers::Kept* kept);
  void DrawScreenSpace(const DrawCall& call);
  void DrawBackground(const TextureRecord& picture);
  void FullWindowStrip();
  void AddShadowArea(const ShadowVolume& volume, std::size_t count, const Matrix4& world);
  const std::vector<Vec2f>* CoordsFor(const MeshData& mesh, int stage) const;
  // Whether the stage's unit samples a texture while drawing.
  bool TextureUnitOn(int stage) const;

  Host& host_;
  GlContext context_;
  GlProfile profile_;
  GlCapabilities caps_;
  bool started_ = false;
  int mode_ = 0;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  Matrix4 projection_, view_;
  // Window pixels (from the bottom left) that this frame's shadow volumes
  // may have counted in the stencil; only those can be darkened.
  struct ShadowArea {
    bool any = false, whole = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  ShadowArea shadow_area_;
  ColourF diffuse_{1, 1, 1, 1};
  ColourF clear_colour_{-1, -1, -1, -1};
  bool stencil_on_ = false;
  int max_lights_ = 8;
  std::vector<SentLight> lights_;
  std::array<Stage, kTextureStages> stages_{};
  int active_unit_ = 0;
  GLuint immediate_texture_ = 0;  // code 1: one texture, uploaded at each select
  GLuint white_ = 0;              // for stages that combine without a texture
  SceneLayer layer_;
  GlMeshBuffers buffers_;
  std::vector<float> colour_scratch_;
  std::unordered_map<GLuint, TextureParameters> texture_parameters_;
  GLfloat max_lod_bias_ = 0;
  bool factor_sent_ = false;
  ColourNumber factor_ = 0;
};

}  // namespace arbor
