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

std::unique_ptr<RendererOps> CreateBackend(int code) {
  if (g_factory) return g_factory(code);
  Host* host = CurrentHost();
  return host ? host->CreateSceneBackend(code) : nullptr;
}

// Starts the back-end of one code; true when it runs.
bool TryStart(int code) {
  std::unique_ptr<RendererOps> backend = CreateBackend(code);
  if (!backend) return false;
  BackendAbilities abilities;
  const bool automatic = g_scene.display.requested_code == 0;
  if (!backend->Start(code, g_scene.display.requested_mode, automatic, abilities)) return false;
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

void StopDisplay(bool keep_frame) {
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
  if (Host* host = CurrentHost(); host && !keep_frame) host->HideSceneLayer();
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

namespace {

// The buffer rectangle in window pixels: zoomed, placed like the picture,
// y from the top.
void WindowRect(SceneDisplay& d) {
  const ScreenState& screen = g_screen;
  const double zoom = screen.ZoomFactor > 0 ? screen.ZoomFactor : 1.0;
  const auto at = [&](std::int64_t v) { return static_cast<int>(std::lround(static_cast<double>(v) * zoom)); };
  d.x = screen.OffsetX + at(d.buffer_x);
  d.y = screen.OffsetY + at(std::int64_t{screen.BufferHeight} - d.buffer_y - d.buffer_height);
  d.width = std::max(1, at(d.buffer_width));
  d.height = std::max(1, at(d.buffer_height));
}

bool FullScreenNow() {
  Host* host = CurrentHost();
  return host && host->FullScreen();
}

}  // namespace

void SetArea3D(double x, double y, double width, double height) {
  Host* host = CurrentHost();
  if (host) host->PresentMainWindow();
  const std::int64_t bw = g_screen.BufferWidth, bh = g_screen.BufferHeight;
  const std::int64_t px = std::clamp<std::int64_t>(ToPixels(x), 0, bw);
  const std::int64_t py = std::clamp<std::int64_t>(ToPixels(y), 0, bh);
  const std::int64_t pw = std::clamp<std::int64_t>(ToPixels(width), 0, bw - px);
  const std::int64_t ph = std::clamp<std::int64_t>(ToPixels(height), 0, bh - py);
  SceneDisplay& d = g_scene.display;
  if (pw <= 0 || ph <= 0) {
    StopDisplay();
    d.buffer_width = d.buffer_height = d.width = d.height = 0;
    MarkAllDirty();
    return;
  }
  d.buffer_x = static_cast<int>(px);
  d.buffer_y = static_cast<int>(py);
  d.buffer_width = static_cast<int>(pw);
  d.buffer_height = static_cast<int>(ph);
  WindowRect(d);
  d.full_screen = FullScreenNow();
  g_scene.settings.projection_changed = true;
  if (!d.running)
    StartDisplay();
  else
    d.backend->WindowPlaced(d.x, d.y, d.width, d.height);
  MarkAllDirty();
}

void PlaceSceneArea() {
  SceneDisplay& d = g_scene.display;
  if (d.buffer_width <= 0 || d.buffer_height <= 0) return;
  const int x = d.x, y = d.y, w = d.width, h = d.height;
  WindowRect(d);
  // Entering or leaving full screen releases the output; it is set up
  // again for the new display.
  if (FullScreenNow() != d.full_screen) {
    d.full_screen = !d.full_screen;
    StopDisplay();
    StartDisplay();
    return;
  }
  if (x == d.x && y == d.y && w == d.width && h == d.height) return;
  g_scene.settings.projection_changed = true;
  if (d.running) d.backend->WindowPlaced(d.x, d.y, d.width, d.height);
}

}  // namespace arbor
