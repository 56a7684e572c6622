// The cost of the screen per tick: a 40 x 30 main map, 64 sprites walking
// back and forth over it, the picture shown at zoom 2. Each tick moves the
// sprites and refreshes (as a running loop does every tick), composing the
// dirty cells and handing the changed rectangles to the host. Prints the
// time per tick and its share of a 60 ms tick, with the headless host
// (which scales only when its client area is read) and with a host that
// scales every refresh into its client pixels, as the desktop does into its
// window surface (without the toolkit's own drawing).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "graphics/map.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "graphics/sprite_world.h"
#include "host/headless/headless_host.h"
#include "host/picture/picture_scaler.h"
#include "interp/waits.h"
#include "startup/runtime.h"

namespace {

using namespace arbor;

Icon Tile(std::uint8_t colour, bool see_through) {
  Icon icon = NewIcon();
  std::span<std::uint8_t> pixels = WritablePixels(icon);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = see_through && (i % 32 + i / 32) % 3 == 0 ? kTransparent : static_cast<std::uint8_t>(colour + i % 7);
  return icon;
}

Sprite Walker(std::uint8_t colour) {
  Sprite sprite;
  sprite.Data = MakeSpriteLook({2, 4, 1, kDefaultSpriteDelay, kDefaultSpriteLevel, kDefaultStepsPerTile});
  for (std::int64_t i = 0; i < sprite.Data->PictureCount(); ++i) {
    Picture picture = NewPicture(32, 32);
    std::span<std::uint8_t> pixels = WritablePixels(picture);
    for (std::size_t p = 0; p < pixels.size(); ++p) {
      const int x = static_cast<int>(p % 32), y = static_cast<int>(p / 32);
      pixels[p] = x < 4 || x > 27 ? kTransparent : y < 3 ? kShadow : static_cast<std::uint8_t>(colour + i);
    }
    sprite.Data->Pictures()[i] = picture;
  }
  return sprite;
}

// Scales what it is shown at once, as the desktop host does.
class ScalingHost : public HeadlessHost {
 public:
  void ShowPicture(const PictureFrame& frame, std::span<const PictureRect> rects) override {
    const std::size_t size = static_cast<std::size_t>(ClientWidth()) * static_cast<std::size_t>(ClientHeight());
    if (client_.size() != size) client_.assign(size, 0);
    const PixelTarget target{client_.data(), ClientWidth(), ClientHeight(), ClientWidth()};
    for (const PictureRect& rect : rects) scaler_.Draw(frame, rect, target);
  }

 private:
  std::vector<std::uint32_t> client_;
  PictureScaler scaler_;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Figures {
  double moving, everything;
};

// One run: a fresh map and sprites shown through `host`.
Figures Measure(HeadlessHost& host, int ticks, bool report) {
  constexpr int kWide = 40, kHigh = 30, kSprites = 64;
  Runtime runtime;
  SetHost(&host);
  host.CreateMainWindow("refresh");
  Map map = MakeMap(kWide, kHigh);
  const Icon opaque = Tile(40, false), see_through = Tile(120, true);
  for (int i = 0; i < kWide * kHigh; ++i) map->Cells()[i].icon = i % 5 == 0 ? see_through : opaque;
  runtime.values.maps.Push(map);
  for (int s = 0; s < kSprites; ++s) runtime.values.sprites.Push(Walker(static_cast<std::uint8_t>(60 + s)));
  SetMainMap();
  g_screen.window_ready = true;
  host.SetClientSize(2 * 32 * kWide + 4, 2 * 32 * kHigh + 4);
  LayoutPictureArea();
  if (report)
    std::printf("buffer %d x %d, zoom %g, output %d x %d, %d sprites\n", g_screen.BufferWidth, g_screen.BufferHeight,
                g_screen.ZoomFactor, g_screen.OutputWidth, g_screen.OutputHeight, kSprites);

  // Each sprite walks along its own row between two columns.
  auto row_of = [](int s) { return 1.0 + (s % 28); };
  auto left_of = [](int s) { return 1.0 + (s * 7) % 20; };
  for (int s = 0; s < kSprites; ++s) {
    SetSpritePosition(s, left_of(s), row_of(s));
    SetSpriteVisible(s, true);
  }
  Refresh();

  auto run = [&](bool redraw_all) {
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < ticks; ++t) {
      for (int s = 0; s < kSprites; ++s) {
        const Sprite& sprite = runtime.values.sprites[static_cast<std::size_t>(s)];
        if (!sprite.Moving)
          SetSpritePosition(s, sprite.TargetX == left_of(s) ? left_of(s) + 12 : left_of(s), row_of(s));
      }
      TickSprites();
      if (redraw_all) MarkAllDirty();
      Refresh();
    }
    return Seconds(std::chrono::steady_clock::now() - start) / ticks;
  };
  Figures figures;
  figures.moving = run(false);
  figures.everything = run(true);
  SetHost(nullptr);
  return figures;
}

void Print(const char* host, const Figures& f) {
  std::printf("%-15s moving sprites %.3f ms a tick (%.1f %% of a 60 ms tick), whole map redrawn %.3f ms (%.1f %%)\n",
              host, f.moving * 1e3, f.moving / 0.060 * 100, f.everything * 1e3, f.everything / 0.060 * 100);
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 2000;
  HeadlessHost headless;
  Print("headless:", Measure(headless, ticks, true));
  ScalingHost scaling;
  Print("scaled at once:", Measure(scaling, ticks, false));
  return 0;
}
