#include "render3d/texture_image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/palette.h"

namespace arbor {
namespace {

// No side grows beyond this whatever the back-end allows: 4096 x 4096 RGBA
// with its levels is already about 90 MB.
constexpr int kMaxTextureSide = 4096;

using Rgba = std::array<std::uint8_t, 4>;

const std::array<Rgba, 256>& PaletteRgba() {
  static const std::array<Rgba, 256> table = [] {
    std::array<Rgba, 256> t{};
    const auto& palette = StandardPalette();
    for (int i = 0; i < 256; ++i) t[i] = {palette[i].red, palette[i].green, palette[i].blue, 255};
    t[kTransparent] = {0, 0, 0, 0};
    // A colour number's top byte is its transparency, so the shadow's alpha
    // is 255 - 0x70.
    t[kShadow] = {0, 0, 0, static_cast<std::uint8_t>(255 - (kShadowColour >> 24))};
    return t;
  }();
  return table;
}

int FloorPowerOfTwo(int value) {
  int p = 1;
  while (p <= value / 2) p *= 2;
  return p;
}

int CeilPowerOfTwo(int value, int cap) {
  int p = 1;
  while (p < value && p < cap) p *= 2;
  return p;
}

// Colours are averaged weighted by their alpha, so that transparent pixels
// (black with alpha 0) do not darken the edges of what they surround.
struct Sum {
  double r = 0, g = 0, b = 0, a = 0, weight = 0;
  void Add(const std::uint8_t* p, double w) {
    const double aw = p[3] * w;
    r += p[0] * aw;
    g += p[1] * aw;
    b += p[2] * aw;
    a += aw;
    weight += w;
  }
  void Store(std::uint8_t* out) const {
    auto byte = [](double x) { return static_cast<std::uint8_t>(std::clamp(std::lround(x), 0L, 255L)); };
    out[0] = a > 0 ? byte(r / a) : 0;
    out[1] = a > 0 ? byte(g / a) : 0;
    out[2] = a > 0 ? byte(b / a) : 0;
    out[3] = weight > 0 ? byte(a / weight) : 0;
  }
};

struct Tap {
  int source;
  double weight;
};

// For each of `to` output samples the source samples it takes: the nearest
// one when growing, the covered ones with their covered share when
// shrinking.
std::vector<std::vector<Tap>> Taps(int from, int to) {
  std::vector<std::vector<Tap>> taps(to);
  const double scale = static_cast<double>(from) / to;
  for (int o = 0; o < to; ++o) {
    if (to >= from) {
      taps[o].push_back({std::min(static_cast<int>((o + 0.5) * scale), from - 1), 1.0});
      continue;
    }
    const double lo = o * scale, hi = (o + 1) * scale;
    for (int s = static_cast<int>(lo); s < from && s < hi; ++s) {
      const double w = std::min(hi, s + 1.0) - std::max(lo, static_cast<double>(s));
      if (w > 0) taps[o].push_back({s, w});
    }
  }
  return taps;
}

// The picture turned top row first, through the palette, resampled.
TextureLevel FirstLevel(std::span<const std::uint8_t> pixels, int width, int height, int to_width, int to_height) {
  const auto& rgba = PaletteRgba();
  const auto x_taps = Taps(width, to_width), y_taps = Taps(height, to_height);
  TextureLevel level{to_width, to_height, std::vector<std::uint8_t>(static_cast<std::size_t>(to_width) * to_height * 4)};
  std::uint8_t* out = level.rgba.data();
  for (int oy = 0; oy < to_height; ++oy) {
    for (int ox = 0; ox < to_width; ++ox, out += 4) {
      Sum sum;
      for (const Tap& ty : y_taps[oy]) {
        const std::size_t row = static_cast<std::size_t>(height - 1 - ty.source) * static_cast<std::size_t>(width);
        for (const Tap& tx : x_taps[ox]) sum.Add(rgba[pixels[row + tx.source]].data(), tx.weight * ty.weight);
      }
      sum.Store(out);
    }
  }
  return level;
}

// The next smaller level: 2 x 2 boxes, or 2 x 1 once a side is down to 1.
TextureLevel HalfLevel(const TextureLevel& from) {
  const int w = std::max(1, from.width / 2), h = std::max(1, from.height / 2);
  const int sx = from.width > 1 ? 2 : 1, sy = from.height > 1 ? 2 : 1;
  TextureLevel level{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Sum sum;
      for (int dy = 0; dy < sy; ++dy)
        for (int dx = 0; dx < sx; ++dx)
          sum.Add(&from.rgba[(static_cast<std::size_t>(y * sy + dy) * from.width + x * sx + dx) * 4], 1.0);
      sum.Store(&level.rgba[(static_cast<std::size_t>(y) * w + x) * 4]);
    }
  }
  return level;
}

int SideLimit(int limit) { return FloorPowerOfTwo(limit <= 0 ? kMaxTextureSide : std::min(limit, kMaxTextureSide)); }

// Within the aspect limit by enlarging the smaller side, or, when that is
// at its own limit, by shrinking the larger one.
void KeepAspect(int& w, int& h, int limit_w, int limit_h, int max_aspect) {
  if (max_aspect <= 0) return;
  while (static_cast<std::int64_t>(w) > static_cast<std::int64_t>(h) * max_aspect) {
    if (h * 2 <= limit_h) h *= 2;
    else w /= 2;
  }
  while (static_cast<std::int64_t>(h) > static_cast<std::int64_t>(w) * max_aspect) {
    if (w * 2 <= limit_w) w *= 2;
    else h /= 2;
  }
}

}  // namespace

TextureImage MakeTextureImage(std::span<const std::uint8_t> pixels, int width, int height,
                              const TextureLimits& limits, bool mip_maps) {
  TextureImage image;
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)) {
    image.levels.push_back({1, 1, {0, 0, 0, 0}});
    return image;
  }
  const int limit_w = SideLimit(limits.max_width), limit_h = SideLimit(limits.max_height);
  int w = CeilPowerOfTwo(width, limit_w), h = CeilPowerOfTwo(height, limit_h);
  KeepAspect(w, h, limit_w, limit_h, limits.max_aspect);
  image.levels.push_back(FirstLevel(pixels, width, height, w, h));
  while (mip_maps && (image.levels.back().width > 1 || image.levels.back().height > 1))
    image.levels.push_back(HalfLevel(image.levels.back()));
  return image;
}

}  // namespace arbor
