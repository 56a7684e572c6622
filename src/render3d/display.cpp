// The 3D area of the main window and the back-end that draws it: starting
// by code (automatic selection tries several), restarting when the program
// asks for another code or mode, and stopping.
#include <algorithm>
#include <cmath>

#include "graphics/screen.h"
#include "host/host.h"
#include "render3d/scene.h"
#include "interp/waits.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

BackendFactory g_factory = nullptr;

// Starts the back-end of one code; true when it runs.
bool TryStart(int code) {
  if (!g_factory) return false;
  std::unique_ptr<RendererOps> backend = g_factory(code);
  if (!backend) return false;
  BackendAbilities abilities;
  if (!backend->Start(code, g_scene.display.requested_mode, abilities)) return false;
  SceneDisplay& d = g_scene.display;
  d.backend = std::move(backend);
  d.abilities = abilities;
  d.code = code;
  return true;
}

void StartDisplay() {
  SceneDisplay& d = g_scene.display;
  const int code = SelectBackend(d.requested_code, TryStart);
  d.running = code >= 0;
  // Everything is sent again to a new back-end.
  g_scene.cache.Forget();
  g_scene.settings.projection_changed = true;
  g_scene.settings.ambient_changed = true;
  g_scene.settings.fog_changed = true;
  for (LightRecord& l : g_scene.lights) l.changed = true;
  if (d.running) d.backend->WindowPlaced(d.x, d.y, d.width, d.height);
}

}  // namespace

void SetBackendFactory(BackendFactory factory) { g_factory = factory; }

void StopDisplay() {
  SceneDisplay& d = g_scene.display;
  if (!d.backend) {
    d.running = false;
    return;
  }
  // The back-end's textures go with it; the records stay for the next one.
  for (TextureRecord& t : g_scene.textures)
    if (t.use_count > 0 && t.handle != 0) d.backend->DeleteTexture(t);
  d.backend->ShutDown();
  d.backend.reset();
  d.running = false;
  d.abilities = BackendAbilities{};
  g_scene.cache.Forget();
}

void RestartDisplay() {
  SceneDisplay& d = g_scene.display;
  if (!d.running) return;
  StopDisplay();
  StartDisplay();
}

void SetArea3D(double x, double y, double width, double height) {
  Host* host = CurrentHost();
  if (host) host->PresentMainWindow();
  const ScreenState& screen = g_screen;
  const std::int64_t bw = screen.BufferWidth, bh = screen.BufferHeight;
  const std::int64_t px = std::clamp<std::int64_t>(ToPixels(x), 0, bw);
  const std::int64_t py = std::clamp<std::int64_t>(ToPixels(y), 0, bh);
  const std::int64_t pw = std::clamp<std::int64_t>(ToPixels(width), 0, bw - px);
  const std::int64_t ph = std::clamp<std::int64_t>(ToPixels(height), 0, bh - py);
  SceneDisplay& d = g_scene.display;
  if (pw <= 0 || ph <= 0) {
    StopDisplay();
    d.width = d.height = 0;
    MarkAllDirty();
    return;
  }
  // Window pixels: zoomed, placed like the picture, y from the top.
  const double zoom = screen.ZoomFactor > 0 ? screen.ZoomFactor : 1.0;
  const auto at = [&](std::int64_t v) { return static_cast<int>(std::lround(static_cast<double>(v) * zoom)); };
  d.x = screen.OffsetX + at(px);
  d.y = screen.OffsetY + at(bh - py - ph);
  d.width = std::max(1, at(pw));
  d.height = std::max(1, at(ph));
  g_scene.settings.projection_changed = true;
  if (!d.running)
    StartDisplay();
  else
    d.backend->WindowPlaced(d.x, d.y, d.width, d.height);
  MarkAllDirty();
}

}  // namespace arbor
