/*
 * Turns every renderer call into one line of text, so a test or a log file can see exactly what
 * the scene asked of a back-end without anything being drawn. Each method builds its line from
 * small formatters (Num, Colour, Vec, MatrixText, Flag) and hands it to Log, which passes it to
 * the RenderLog the renderer was built with. The only state the renderer keeps between calls is
 * the next texture handle, handed out the first time SelectTexture meets a texture whose handle is
 * 0. SetRenderLogFile opens the file, keeps the file log in a global, and only then installs
 * RecordingBackend as the factory, since that factory dereferences the global.
 */
#include "render3d/recording_renderer.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "render3d/scene.h"

namespace arbor {
namespace {

// Prints with "%.6g", at most six significant digits, so 0.1234567 becomes "0.123457" and 1e7
// becomes "1e+07". Anything within 5e-7 of zero, including -0, prints as "0". Thirty-two
// characters hold any "%.6g" output.
std::string Num(double v) {
  char buffer[32];
  // Small values of no meaning (rounding) print as 0, so logs stay stable.
  if (v > -5e-7 && v < 5e-7) v = 0;
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

std::string Colour(const ColourF& c) {
  return Num(c.r) + "," + Num(c.g) + "," + Num(c.b) + "," + Num(c.a);
}

std::string Vec(const Vec3f& v) { return Num(v.x) + "," + Num(v.y) + "," + Num(v.z); }

// Reads the matrix row by row through At(row, col) and puts " |" between rows. Every number gets a
// leading space, so callers append the result straight after a word, as in "view 1 0 0 0 | 0 1 0 0
// | ...".
std::string MatrixText(const Matrix4& m) {
  std::string s;
  for (int row = 0; row < 4; ++row) {
    if (row) s += " |";
    for (int col = 0; col < 4; ++col) s += " " + Num(m.At(row, col));
  }
  return s;
}

std::string Flag(bool on) { return on ? "on" : "off"; }

}  // namespace

// Fields not set here keep whatever BackendAbilities gives them by default.
BackendAbilities FullAbilities() {
  BackendAbilities a;
  a.max_texture_width = a.max_texture_height = 2048;
  a.linear_magnification = a.linear_minification = a.mip_maps = true;
  a.lod_bias = a.texture_factor = a.alpha_stages = a.range_fog = true;
  a.vertex_limit = 65535;
  a.texture_stages = 8;
  a.stencil = true;
  a.stencil_mask = 255;
  return a;
}

RecordingRenderer::RecordingRenderer(RenderLog& log, BackendAbilities abilities, std::vector<int> accepted)
    : log_(log), abilities_(abilities), accepted_(std::move(accepted)) {}

// With no accepted list every code but 3 starts; otherwise only listed codes do. On a refusal the
// line ends in " refused" and the caller's abilities are left as they were. Example: accepted {1,
// 2} with code 3 gives false.
bool RecordingRenderer::Start(int code, int mode, bool automatic, BackendAbilities& abilities) {
  const bool ok = accepted_.empty() ? code != 3
                                    : std::find(accepted_.begin(), accepted_.end(), code) != accepted_.end();
  Log("start " + std::to_string(code) + " mode " + std::to_string(mode) + (ok ? "" : " refused"));
  if (ok) abilities = abilities_;
  return ok;
}

void RecordingRenderer::ShutDown() { Log("shut_down"); }
void RecordingRenderer::WindowPlaced(int x, int y, int w, int h) {
  Log("window_placed " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
      std::to_string(h));
}
void RecordingRenderer::Present() { Log("present"); }
// kDepthStencil adds " keep colour" and kStencil adds " keep colour depth"; any other value adds
// nothing. A null picture leaves out the picture part.
void RecordingRenderer::BeginFrame(const ColourF& background, const TextureRecord* picture, FrameClear clear) {
  const char* keeps = clear == FrameClear::kDepthStencil ? " keep colour" : clear == FrameClear::kStencil ? " keep colour depth" : "";
  Log("begin_frame " + Colour(background) + (picture ? " picture " + std::to_string(picture->handle) : "") + keeps);
}
void RecordingRenderer::SetProjectionMatrix(const Matrix4& m) { Log("projection" + MatrixText(m)); }
void RecordingRenderer::SetView() { Log("set_view"); }
void RecordingRenderer::SetViewMatrix(const Matrix4& m) { Log("view" + MatrixText(m)); }
void RecordingRenderer::EndFrame() { Log("end_frame"); }

// The position logged is the fourth row of the world matrix, where these matrices keep their
// translation. The mesh counts come from the call, not from the object.
void RecordingRenderer::DrawObject(const DrawCall& call) {
  const SceneObject& o = call.object;
  Log("draw " + std::to_string(o.own_index) + " kind " + std::to_string(o.kind) + " group " +
      std::to_string(o.render_group) + " data " + std::to_string(call.data.own_index) + " vertices " +
      std::to_string(call.mesh.VertexCount()) + " faces " + std::to_string(call.mesh.FaceCount()) + " at " +
      Vec({o.world.At(3, 0), o.world.At(3, 1), o.world.At(3, 2)}));
}

void RecordingRenderer::ObjectMeshChanged(const SceneObject& o) { Log("mesh_changed " + std::to_string(o.own_index)); }
void RecordingRenderer::ObjectDeleted(const SceneObject& o) { Log("deleted " + std::to_string(o.own_index)); }
void RecordingRenderer::FillMode(bool filled) { Log(std::string("fill ") + (filled ? "solid" : "lines")); }
void RecordingRenderer::Lighting(bool lit) { Log("lighting " + Flag(lit)); }
void RecordingRenderer::Shading(bool smooth) { Log(std::string("shading ") + (smooth ? "smooth" : "flat")); }
void RecordingRenderer::Culling(std::uint32_t culling) { Log("culling " + std::to_string(culling)); }
void RecordingRenderer::MagnificationFilter(int stage, bool linear) {
  Log("mag_filter " + std::to_string(stage) + (linear ? " linear" : " nearest"));
}
void RecordingRenderer::MinificationFilter(int stage, bool linear, bool mip_maps) {
  Log("min_filter " + std::to_string(stage) + (linear ? " linear" : " nearest") + (mip_maps ? " mip" : ""));
}

void RecordingRenderer::SetLight(int index, const LightRecord& l) {
  Log("light " + std::to_string(index) + " " + Flag(l.enabled) + " type " + std::to_string(l.type) + " diffuse " +
      Colour(l.diffuse) + " position " + Vec(l.position) + " direction " + Vec(l.direction) + " range " +
      Num(l.range) + " attenuation " + Num(l.attenuation0) + "," + Num(l.attenuation1) + "," + Num(l.attenuation2) +
      " cone " + Num(l.inner_cone) + "," + Num(l.outer_cone));
}

void RecordingRenderer::SetMaterial(const MaterialRecord& m) {
  Log("material diffuse " + Colour(m.diffuse) + " ambient " + Colour(m.ambient) + " specular " + Colour(m.specular) +
      " emissive " + Colour(m.emissive) + " power " + Num(m.power));
}

// Setting the handle to 0 makes the next SelectTexture on this record log a fresh create_texture
// with a new number.
void RecordingRenderer::DeleteTexture(TextureRecord& t) {
  Log("delete_texture " + std::to_string(t.handle));
  t.handle = 0;
}

void RecordingRenderer::SelectTexture(TextureRecord& t, int stage) {
  // A handle the first time, as a real back-end creates its texture.
  if (t.handle == 0) {
    // Handles start at 1, so 0 stays free to mean "not created", and they are never reused. A
    // texture that is deleted and selected again gets a higher number than before.
    t.handle = next_handle_++;
    Log("create_texture " + std::to_string(t.handle) + " " + std::to_string(t.picture->Width) + "x" +
        std::to_string(t.picture->Height));
  }
  Log("select_texture " + std::to_string(t.handle) + " stage " + std::to_string(stage));
}

// Only the stage goes into the line; the texture argument is not used.
void RecordingRenderer::TexturingOn(TextureRecord& t, int stage) { Log("texturing_on " + std::to_string(stage)); }
void RecordingRenderer::TexturingOff(int stage) { Log("texturing_off " + std::to_string(stage)); }
void RecordingRenderer::AmbientLight(const ColourF& c) { Log("ambient " + Colour(c)); }
void RecordingRenderer::Fog(const FogSettings& f) {
  Log("fog mode " + std::to_string(f.mode) + (f.range ? " range" : "") + " colour " + Colour(f.colour) + " start " +
      Num(f.start) + " end " + Num(f.end) + " density " + Num(f.density));
}
void RecordingRenderer::FogEnabled(bool on) { Log("fog " + Flag(on)); }
void RecordingRenderer::ResetState() { Log("reset_state"); }
void RecordingRenderer::Blending(bool on, std::uint32_t s, std::uint32_t d) {
  // The source and destination factors are printed only while blending is on, so "blending off"
  // has nothing after it.
  Log("blending " + Flag(on) + (on ? " " + std::to_string(s) + " " + std::to_string(d) : ""));
}
void RecordingRenderer::AlphaTest(bool on, std::uint32_t ref) {
  Log("alpha_test " + Flag(on) + (on ? " " + std::to_string(ref) : ""));
}
void RecordingRenderer::ColourStage(std::uint32_t op, std::uint32_t a1, std::uint32_t a2, int stage) {
  Log("colour_stage " + std::to_string(stage) + " " + std::to_string(op) + " " + std::to_string(a1) + " " +
      std::to_string(a2));
}
void RecordingRenderer::AlphaStage(std::uint32_t op, std::uint32_t a1, std::uint32_t a2, int stage) {
  Log("alpha_stage " + std::to_string(stage) + " " + std::to_string(op) + " " + std::to_string(a1) + " " +
      std::to_string(a2));
}
void RecordingRenderer::AddressMode(std::uint32_t u, std::uint32_t v, int stage) {
  Log("address " + std::to_string(stage) + " " + std::to_string(u) + " " + std::to_string(v));
}
void RecordingRenderer::LodBias(float bias, int stage) { Log("lod_bias " + std::to_string(stage) + " " + Num(bias)); }
void RecordingRenderer::TextureFactor(const SceneObject& o) {}
void RecordingRenderer::DepthFunction(std::uint32_t f) { Log("depth_function " + std::to_string(f)); }
void RecordingRenderer::DepthWrite(bool on) { Log("depth_write " + Flag(on)); }
void RecordingRenderer::StencilEnabled(bool on) { Log("stencil " + Flag(on)); }
void RecordingRenderer::StencilOperation(std::uint32_t f, std::uint32_t df, std::uint32_t p) {
  Log("stencil_operation " + std::to_string(f) + " " + std::to_string(df) + " " + std::to_string(p));
}
void RecordingRenderer::StencilFunction(std::uint32_t f, std::uint32_t r, std::uint32_t m) {
  Log("stencil_function " + std::to_string(f) + " " + std::to_string(r) + " " + std::to_string(m));
}
void RecordingRenderer::StencilWriteMask(std::uint32_t m) { Log("stencil_write_mask " + std::to_string(m)); }
// The polygon count is the number of entries in the shadow volume's polygon_sizes list.
void RecordingRenderer::DrawShadowVolume(const SceneObject& o) {
  Log("shadow_volume " + std::to_string(o.own_index) + " polygons " + std::to_string(o.shadow_volume.polygon_sizes.size()) +
      " direction " + Vec(o.shadow_direction));
}
void RecordingRenderer::DarkenShadowedArea() { Log("darken_shadowed_area"); }

namespace {

// Owns the FILE it is given and closes it when destroyed. Each line is written with a newline
// appended.
class FileRenderLog : public RenderLog {
 public:
  explicit FileRenderLog(std::FILE* file) : file_(file) {}
  ~FileRenderLog() override { std::fclose(file_); }
  void Line(const std::string& line) override {
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
  }

 private:
  std::FILE* file_;
};

// Stays alive until it is replaced or the program ends. Every renderer made by RecordingBackend
// holds a reference to the log inside it.
std::unique_ptr<FileRenderLog> g_file_log;

// The code is ignored. Every renderer gets FullAbilities and an empty accepted list, so its Start
// refuses only code 3.
std::unique_ptr<RendererOps> RecordingBackend(int code) {
  return std::make_unique<RecordingRenderer>(*g_file_log, FullAbilities());
}

}  // namespace

// An empty path returns true and changes nothing. A file that cannot be opened returns false and
// leaves the factory as it was. Mode "w" empties any existing file.
bool SetRenderLogFile(const std::string& path) {
  if (path.empty()) return true;
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  g_file_log = std::make_unique<FileRenderLog>(file);
  SetBackendFactory(RecordingBackend);
  return true;
}

}  // namespace arbor
