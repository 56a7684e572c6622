// Whole frames of the GL back-end at 640 x 480: the scene's traversal, GL
// drawing lit and textured objects, the read-back and the hand-over to the
// (headless) host. Three cases, each the median of FRAMES frames:
//   100 objects of 100 triangles (10k), at most 10 ms a frame;
//   200 objects of 250 triangles (50k), at most 30 ms a frame;
//   20 shadow casters over a floor, at most twice the same scene unshadowed
//   (standing still; turning, the volumes are built again each frame, which
//   is shown too).
//   bench_render3d [FRAMES [CASE]]: CASE 100, 200 or shadows runs only that
//   one (for profiling).
// Beside the wall time each case gives the process's CPU time a frame (all
// threads, llvmpipe's included), which says more on a loaded machine.
// Exits 1 when a case misses its mark.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/gl/gl_backend.h"
#include "host/headless/headless_host.h"
#include "render3d/scene.h"

namespace {

using namespace arbor;

// A height field of exactly `triangles` (even) triangles, with normals.
MeshData Patch(int triangles) {
  Terrain t;
  t.width = 6;
  t.depth = triangles / 10 + 1;
  t.heights.resize(static_cast<std::size_t>(t.width * t.depth));
  for (std::size_t i = 0; i < t.heights.size(); ++i) t.heights[i] = static_cast<float>((i * 37 % 11)) * 0.02f;
  MeshData m = MakeTerrainMesh(t);
  ComputeNormals(m, 0.5);
  return m;
}

bool StartGl(HeadlessHost& host) {
  ResetScene();
  SceneDisplay& d = g_scene.display;
  d.width = 640;
  d.height = 480;
  d.backend = std::make_unique<GlBackend>(host);
  if (!d.backend->Start(8, 0, true, d.abilities) && !d.backend->Start(2, 0, true, d.abilities)) return false;
  d.code = 8;
  d.running = true;
  d.backend->WindowPlaced(0, 0, 640, 480);
  return true;
}

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double g_cpu_ms = 0;  // of the last MedianFrame, a frame on average

// `turning`: every object turns a little each frame (matrices redone, and
// shadow volumes built again).
double MedianFrame(int frames, bool turning = true) {
  std::vector<double> ms;
  double cpu_start = 0;
  for (int f = 0; f < frames + 3; ++f) {
    for (std::size_t i = 3; turning && i < g_scene.objects.size(); ++i)
      if (g_scene.in_use[i] && g_scene.objects[i].kind == kKindMesh && g_scene.objects[i].shadow_length >= 0) {
        g_scene.objects[i].rotate_y = f * 0.01;
        g_scene.objects[i].transform_changed = true;
      }
    if (f == 3) cpu_start = CpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    RenderFrameNow();
    const auto t1 = std::chrono::steady_clock::now();
    if (f >= 3) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  g_cpu_ms = (CpuMs() - cpu_start) / frames;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// `count` textured, lit objects of `triangles` each on a grid in view.
void Objects(int count, int triangles, double shadow_length) {
  const MeshData mesh = Patch(triangles);
  std::vector<Picture> pictures(4);
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    pictures[p] = NewPicture(64, 64);
    std::span<std::uint8_t> px = WritablePixels(pictures[p]);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(16 + (i / 8 + p * 40) % 200);
  }
  const int columns = count >= 100 ? 20 : 5;
  for (int i = 0; i < count; ++i) {
    const std::int32_t index = NewObject(kKindMesh);
    SceneObject& o = g_scene.objects[static_cast<std::size_t>(index)];
    SetMesh(o, mesh);
    o.position_x = (i % columns - columns / 2) * 1.1;
    o.position_y = (i / columns % 10 - 5) * 0.9;
    o.position_z = 22;
    o.rotate_x = -1.2;
    o.stages[0].texture = TextureForPicture(pictures[static_cast<std::size_t>(i % 4)]);
    o.shadow_length = shadow_length;
    o.casts_shadow = shadow_length > 0;
  }
}

void Floor() {
  const std::int32_t index = NewObject(kKindMesh);
  SceneObject& o = g_scene.objects[static_cast<std::size_t>(index)];
  SetMesh(o, MakeSquare());
  o.scale_x = o.scale_y = 40;
  o.rotate_x = 1.5707963267948966;
  o.position_y = -6;
  o.position_z = 22;
  o.shadow_length = -1;  // not turned with the others
}

bool Report(const char* what, double ms, double limit) {
  const bool ok = ms <= limit;
  std::printf("%-42s %4u drawn, median %7.2f ms, cpu %7.2f ms a frame (limit %.2f ms) %s\n", what,
              g_scene.display.drawn_last_frame, ms, g_cpu_ms, limit, ok ? "ok" : "MISSED");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  const char* only = argc > 2 ? argv[2] : nullptr;
  auto runs = [&](const char* name) { return !only || std::strcmp(only, name) == 0; };
  if (only && !runs("100") && !runs("200") && !runs("shadows")) {
    std::fprintf(stderr, "bench_render3d: CASE is 100, 200 or shadows\n");
    return 2;
  }
  HeadlessHost host;
  bool ok = true;
  if (!StartGl(host)) {
    std::fprintf(stderr, "bench_render3d: no GL\n");
    return 2;
  }
  if (runs("100")) {
    Objects(100, 100, 0);
    ok &= Report("100 objects, 10k triangles", MedianFrame(frames), 10);
  }
  if (runs("200")) {
    StartGl(host);
    Objects(200, 250, 0);
    ok &= Report("200 objects, 50k triangles", MedianFrame(frames), 30);
  }
  for (bool turning : {false, true}) {
    if (!runs("shadows")) break;
    StartGl(host);
    Floor();
    Objects(20, 100, 0);
    const double plain = MedianFrame(frames, turning);
    const double plain_cpu = g_cpu_ms;
    Report(turning ? "20 turning objects over a floor" : "20 objects over a floor", plain, 1e9);
    StartGl(host);
    Floor();
    Objects(20, 100, 8);
    const double shadowed = MedianFrame(frames, turning);
    const bool within = Report("  the same, each casting a shadow", shadowed, 2 * plain);
    std::printf("  shadows cost %.2fx the frame (cpu %.2fx)\n", shadowed / plain, g_cpu_ms / plain_cpu);
    if (!turning) ok &= within;
  }
  ShutDownScene();
  return ok ? 0 : 1;
}
