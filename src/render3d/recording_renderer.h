// A back-end that draws nothing and writes down every call it gets, one line
// each, for tests and for `--render-log`.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "render3d/renderer_ops.h"

namespace arbor {

// Where the lines go: a list in memory, or a file.
class RenderLog {
 public:
  virtual ~RenderLog() = default;
  virtual void Line(const std::string& line) = 0;
};

class MemoryRenderLog : public RenderLog {
 public:
  void Line(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

class RecordingRenderer : public RendererOps {
 public:
  // `accepted` lists the codes it starts for (none: every code but 3).
  RecordingRenderer(RenderLog& log, BackendAbilities abilities, std::vector<int> accepted = {});

  bool Start(int code, int mode, bool automatic, BackendAbilities& abilities) override;
  void ShutDown() override;
  void WindowPlaced(int x, int y, int width, int height) override;
  void Present() override;
  void BeginFrame(const ColourF& background, const TextureRecord* picture, FrameClear clear) override;
  void SetProjectionMatrix(const Matrix4& m) override;
  void SetView() override;
  void SetViewMatrix(const Matrix4& m) override;
  void EndFrame() override;
  void DrawObject(const DrawCall& call) override;
  void ObjectMeshChanged(const SceneObject& object) override;
  void ObjectDeleted(const SceneObject& object) override;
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
  void Log(const std::string& line) { log_.Line(line); }
  RenderLog& log_;
  BackendAbilities abilities_;
  std::vector<int> accepted_;
  std::uintptr_t next_handle_ = 1;
};

// The abilities of a full back-end: every filter, eight stages, a stencil.
BackendAbilities FullAbilities();

// For the command line: every back-end is a recording one writing to
// `path` (empty: no log, the usual back-ends). False when the file cannot
// be opened.
bool SetRenderLogFile(const std::string& path);

}  // namespace arbor
