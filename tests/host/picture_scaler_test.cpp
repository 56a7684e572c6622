// The world's picture scaled into client pixels: every zoom shows output
// pixel j as picture pixel floor(j / zoom), half size averages 2 x 2, parts
// redrawn match a whole redraw, and the headless host, which scales only
// when its client area is read, ends with what a window that scales at once
// shows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/picture/picture_scaler.h"

namespace arbor {
namespace {

constexpr std::uint32_t kUntouched = 0xDEADBEEF;

// A picture stored bottom up, as the screen keeps it.
struct Picture {
  int width, height;
  std::vector<std::uint8_t> bottom_up;
  std::array<std::uint32_t, 256> palette;

  Picture(int w, int h) : width(w), height(h), bottom_up(static_cast<std::size_t>(w * h)) {
    for (std::size_t i = 0; i < palette.size(); ++i)
      palette[i] = static_cast<std::uint32_t>(i * 0x9E3779B1u) & 0x00FFFFFF;
    for (std::size_t i = 0; i < bottom_up.size(); ++i) bottom_up[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
  }
  std::uint8_t& At(int x, int y_from_top) { return bottom_up[static_cast<std::size_t>((height - 1 - y_from_top) * width + x)]; }
  PictureFrame Frame(double zoom, int offset_x, int offset_y) const {
    PictureFrame f;
    f.top_row = bottom_up.data() + static_cast<std::ptrdiff_t>(height - 1) * width;
    f.row_step = -width;
    f.width = width;
    f.height = height;
    f.palette = palette.data();
    f.zoom = zoom;
    f.output_width = static_cast<int>(std::lround(width * zoom));
    f.output_height = static_cast<int>(std::lround(height * zoom));
    f.offset_x = offset_x;
    f.offset_y = offset_y;
    return f;
  }
};

// What the client area shows, computed pixel by pixel.
std::vector<std::uint32_t> Expected(Picture& p, const PictureFrame& f, int client_width, int client_height) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(client_width * client_height), kUntouched);
  const bool halved = f.output_width * 2 == p.width && f.output_height * 2 == p.height;
  for (int cy = 0; cy < client_height; ++cy)
    for (int cx = 0; cx < client_width; ++cx) {
      const int ox = cx - f.offset_x, oy = cy - f.offset_y;
      if (ox < 0 || oy < 0 || ox >= f.output_width || oy >= f.output_height) continue;
      std::uint32_t& pixel = out[static_cast<std::size_t>(cy * client_width + cx)];
      if (halved) {
        std::uint32_t channels[3] = {};
        for (int k = 0; k < 4; ++k) {
          const std::uint32_t c = p.palette[p.At(2 * ox + k % 2, 2 * oy + k / 2)];
          for (int ch = 0; ch < 3; ++ch) channels[ch] += c >> (8 * ch) & 255;
        }
        pixel = channels[2] / 4 << 16 | channels[1] / 4 << 8 | channels[0] / 4;
      } else {
        const int x = std::min(static_cast<int>(std::floor(ox / f.zoom)), p.width - 1);
        const int y = std::min(static_cast<int>(std::floor(oy / f.zoom)), p.height - 1);
        pixel = p.palette[p.At(x, y)];
      }
    }
  return out;
}

struct Layout {
  double zoom;
  int offset_x, offset_y, client_width, client_height;
};

// Direct, whole zooms, half size, zooms in 32nds and quarters, the
// smallest zoom; pictures cut off at every side and margins.
const Layout kLayouts[] = {
    {1, 0, 0, 64, 48},    {2, 2, 2, 132, 100},  {3, -2, -1, 150, 140}, {0.5, 3, 1, 40, 30},
    {1.03125, 1, 0, 70, 50}, {1.75, -2, 5, 100, 90}, {0.46875, 0, 0, 31, 23}, {1.0 / 32, 0, 0, 4, 4},
    {2.5, 10, -3, 120, 100},
};

TEST(PictureScaler, EveryZoomShowsThePixelsOfTheFormula) {
  Picture p(64, 48);
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(testing::Message() << "zoom " << l.zoom);
    const PictureFrame f = p.Frame(l.zoom, l.offset_x, l.offset_y);
    std::vector<std::uint32_t> client(static_cast<std::size_t>(l.client_width * l.client_height), kUntouched);
    PictureScaler scaler;
    const ClientArea a = scaler.Draw(f, {-5, -5, 100, 100}, {client.data(), l.client_width, l.client_height, l.client_width});
    EXPECT_EQ(client, Expected(p, f, l.client_width, l.client_height));
    EXPECT_EQ(a.x1, std::max(l.offset_x, 0));
    EXPECT_EQ(a.y2, std::min(l.offset_y + f.output_height, l.client_height));
  }
}

// After changes inside some rectangles, drawing only those gives what a
// whole redraw gives, and nothing is written outside the areas returned.
TEST(PictureScaler, RedrawnPartsMatchAWholeRedraw) {
  const PictureRect changes[] = {{0, 0, 32, 32}, {33, 5, 7, 3}, {63, 47, 1, 1}, {10, 40, 20, 20}, {-4, 20, 6, 2}};
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(testing::Message() << "zoom " << l.zoom);
    Picture p(64, 48);
    PictureScaler scaler;
    std::vector<std::uint32_t> client(static_cast<std::size_t>(l.client_width * l.client_height), kUntouched);
    PixelTarget target{client.data(), l.client_width, l.client_height, l.client_width};
    scaler.Draw(p.Frame(l.zoom, l.offset_x, l.offset_y), {0, 0, 64, 48}, target);
    for (const PictureRect& r : changes)
      for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, 48); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, 64); ++x) p.At(x, y) ^= 0x5A;
    const PictureFrame f = p.Frame(l.zoom, l.offset_x, l.offset_y);
    for (const PictureRect& r : changes) {
      std::vector<std::uint32_t> before = client;
      const ClientArea a = scaler.Draw(f, r, target);
      for (int y = 0; y < l.client_height; ++y)
        for (int x = 0; x < l.client_width; ++x) {
          const std::size_t i = static_cast<std::size_t>(y * l.client_width + x);
          if (x < a.x1 || x >= a.x2 || y < a.y1 || y >= a.y2) {
            ASSERT_EQ(client[i], before[i]) << x << ", " << y;
          }
        }
    }
    std::vector<std::uint32_t> whole(client.size(), kUntouched);
    target.pixels = whole.data();
    scaler.Draw(f, {0, 0, 64, 48}, target);
    EXPECT_EQ(client, whole);
  }
}

TEST(PictureScaler, NothingIsDrawnFromAnUnusableFrameOrIntoAnUnusableTarget) {
  Picture p(8, 8);
  std::vector<std::uint32_t> client(64, kUntouched);
  const PixelTarget target{client.data(), 8, 8, 8};
  PictureScaler scaler;
  PictureFrame no_pixels = p.Frame(1, 0, 0);
  no_pixels.top_row = nullptr;
  PictureFrame no_zoom = p.Frame(1, 0, 0);
  no_zoom.zoom = std::nan("");
  for (const PictureFrame& f : {no_pixels, no_zoom}) EXPECT_TRUE(scaler.Draw(f, {0, 0, 8, 8}, target).Empty());
  EXPECT_TRUE(scaler.Draw(p.Frame(1, 0, 0), {0, 0, 8, 8}, {client.data(), 8, 8, 4}).Empty());  // stride too short
  EXPECT_TRUE(scaler.Draw(p.Frame(1, 20, 0), {0, 0, 8, 8}, target).Empty());  // right of the client area
  EXPECT_TRUE(scaler.Draw(p.Frame(1, 0, 0), {8, 0, 5, 5}, target).Empty());   // right of the picture
  EXPECT_EQ(client, std::vector<std::uint32_t>(64, kUntouched));
}

// A window that scales whatever it is shown at once.
struct EagerWindow {
  int width = 0, height = 0;
  std::vector<std::uint32_t> client;
  PictureScaler scaler;
  void Resize(int w, int h) {
    width = w;
    height = h;
    client.assign(static_cast<std::size_t>(w * h), 0);
  }
  void Show(const PictureFrame& f, const PictureRect& r) { scaler.Draw(f, r, {client.data(), width, height, width}); }
};

// Layout changes, clears and resizes between the parts shown; the headless
// host is read after every step in one run and only twice in another.
TEST(HeadlessPicture, ScalingWhenReadShowsWhatScalingAtOnceShows) {
  for (const bool read_every_step : {false, true}) {
    SCOPED_TRACE(read_every_step ? "read after every step" : "read twice");
    Picture p(64, 48);
    HeadlessHost host;
    EagerWindow window;
    auto resize = [&](int w, int h) {
      host.SetClientSize(w, h);
      window.Resize(w, h);
    };
    auto show = [&](double zoom, int ox, int oy, const PictureRect& r) {
      const PictureFrame f = p.Frame(zoom, ox, oy);
      host.ShowPicture(f, {&r, 1});
      window.Show(f, r);
      if (read_every_step) {
        EXPECT_EQ(host.ClientPixels(), window.client);
      }
    };
    auto change = [&](std::uint8_t by) {
      for (std::uint8_t& b : p.bottom_up) b = static_cast<std::uint8_t>(b + by);
    };
    resize(132, 100);
    show(2, 2, 2, {0, 0, 64, 48});
    change(3);
    show(2, 2, 2, {10, 10, 5, 30});
    show(2, 2, 2, {12, 0, 40, 4});
    change(5);
    show(1.5, 0, 3, {0, 0, 20, 20});  // the old layout's picture stays around it
    host.ClearClient();
    window.client.assign(window.client.size(), 0);
    show(1.5, 0, 3, {30, 30, 10, 10});  // only this part on black
    change(1);
    show(0.5, 1, 1, {0, 0, 64, 48});  // smaller: some of the black stays
    EXPECT_EQ(host.ClientPixels(), window.client);
    resize(100, 60);  // what was shown is gone
    show(1.03125, -1, 0, {20, 20, 30, 20});
    EXPECT_EQ(host.ClientPixels(), window.client);
  }
}

}  // namespace
}  // namespace arbor
