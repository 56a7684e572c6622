/*
 * Implements the screen-free picture operations on pictures stored as width * height palette
 * indices, row after row. Exact reorderings (mirrors, quarter and half turns, nearest-pixel
 * resizing, colour exchange) work on the indices directly; smooth resizing and dithered brightness
 * convert to 5-byte true-colour pixels with IndicesToPixels, compute in doubles and convert back
 * through PixelsToIndices. Their large temporaries are Scratch blocks from the player's allocator.
 * Picture loading shares one FileColourMap across files, built as the identity on first use and
 * reset only by ResetPictureFileColours.
 */
#include "graphics/picture_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

#include "graphics/image_files.h"
#include "startup/memory.h"
#include "system/files.h"
#include "system/host_files.h"

namespace arbor {
namespace {

constexpr std::size_t kPx = kTrueColourPixelSize;

// A scratch block from the player's allocator, so that a picture too large
// for memory ends the program through the out-of-memory handler.
class Scratch {
 public:
  // Allocates at construction and frees at destruction, so a block lives exactly as long as the
  // scope that declares it.
  explicit Scratch(std::size_t size)
      : data_(static_cast<std::uint8_t*>(MemoryAlloc(static_cast<std::ptrdiff_t>(size)))), size_(size) {}
  ~Scratch() { MemoryFree(data_); }
  // Copying is forbidden because two copies would free the same block twice.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::uint8_t* data() { return data_; }
  std::span<std::uint8_t> span() { return {data_, size_}; }

 private:
  std::uint8_t* data_;
  std::size_t size_;
};

// Every side produced here lies in 1..kMaxResizeSide: 0 or a negative side gives 1, 40000 gives
// 32768.
std::int32_t ClampSide(std::int64_t side) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(side, 1, kMaxResizeSide));
}

// Multiplied in size_t, so 32768 * 32768 and its later multiples by kPx do not overflow 32-bit
// ints.
std::size_t Area(std::int32_t width, std::int32_t height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Rounds to the nearest byte value: 254.6 and 300 give 255, -3 gives 0, and NaN also gives 0
// because the test is written as !(r > 0).
std::uint8_t ChannelByte(double value) {
  const double r = std::nearbyint(value);
  if (!(r > 0)) return 0;
  return r >= 255 ? 255 : static_cast<std::uint8_t>(r);
}

// One resampling pass over `lines` lines of n samples into m samples. Sample
// i of line l is at in + l * in_line + i * in_step (bytes), likewise out.
void ResamplePass(const std::uint8_t* in, std::uint8_t* out, std::int32_t lines, std::int32_t n, std::int32_t m,
                  std::size_t in_step, std::size_t in_line, std::size_t out_step, std::size_t out_line) {
  // The taps depend only on n and m, so they are computed once and used for every line.
  const std::vector<ResampleTap> taps = ResampleTaps(n, m);
  for (std::int32_t l = 0; l < lines; ++l) {
    const std::uint8_t* source = in + static_cast<std::size_t>(l) * in_line;
    std::uint8_t* dest = out + static_cast<std::size_t>(l) * out_line;
    for (std::int32_t j = 0; j < m; ++j) {
      const ResampleTap& tap = taps[static_cast<std::size_t>(j)];
      // All five channels, transparency and shadow included, are filtered with the same weights.
      double sum[kPx] = {};
      for (std::size_t t = 0; t < tap.weights.size(); ++t) {
        const std::uint8_t* p = source + (static_cast<std::size_t>(tap.first) + t) * in_step;
        const double w = tap.weights[t];
        for (std::size_t c = 0; c < kPx; ++c) sum[c] += p[c] * w;
      }
      // Partly transparent results: the colour of the opaque share is
      // brightened so that edges do not darken towards transparency.
      const double a = sum[3] + sum[4];
      if (a > 0.0001 && a < 254) {
        // The gain is 1 / (1 - a / 1024): a = 128 gives 1 / 0.875, about 1.14, and a = 253 about
        // 1.33.
        const double gain = 1.0 / (1.0 - a / 1024.0);
        for (int c = 0; c < 3; ++c) sum[c] *= gain;
      }
      std::uint8_t* q = dest + static_cast<std::size_t>(j) * out_step;
      // ChannelByte clamps each channel, since the kernel turns negative between 1 and 2 and sums
      // can fall below 0 or pass 255.
      for (std::size_t c = 0; c < kPx; ++c) q[c] = ChannelByte(sum[c]);
    }
  }
}

Picture FromTrueColour(std::span<const std::uint8_t> pixels, std::int32_t width, std::int32_t height, bool dither) {
  Picture result = NewPicture(width, height);
  PixelsToIndices(pixels, static_cast<std::size_t>(width), static_cast<std::size_t>(height), dither,
                  WritablePixels(result));
  return result;
}

Picture Copy(Picture& source) {
  std::span<const std::uint8_t> pixels = PixelsOf(source);
  Picture result = NewPicture(source->Width, source->Height);
  std::memcpy(WritablePixels(result).data(), pixels.data(), pixels.size());
  return result;
}

// Quarter turns (counter-clockwise when `left`) and the half turn.
Picture QuarterTurn(Picture& source, bool left) {
  // The result is h wide and w tall. Output (x, y) takes source (y, h - 1 - x) when `left`, else
  // (w - 1 - y, x); for a 3-wide, 2-tall source turned left, output (0, 0) reads source (0, 1).
  const std::int32_t w = source->Width, h = source->Height;
  std::span<const std::uint8_t> in = PixelsOf(source);
  Picture result = NewPicture(h, w);
  std::uint8_t* out = WritablePixels(result).data();
  for (std::int32_t y = 0; y < w; ++y) {
    for (std::int32_t x = 0; x < h; ++x) {
      const std::int32_t sx = left ? y : w - 1 - y;
      const std::int32_t sy = left ? h - 1 - x : x;
      out[static_cast<std::size_t>(y) * h + x] = in[static_cast<std::size_t>(sy) * w + sx];
    }
  }
  return result;
}

Picture HalfTurn(Picture& source) {
  // Reversing the whole row-major buffer reverses both the row order and each row, which is the
  // half turn; working on a copy leaves the source unchanged.
  Picture result = Copy(source);
  std::span<std::uint8_t> pixels = WritablePixels(result);
  std::reverse(pixels.begin(), pixels.end());
  return result;
}

bool Near(double a, double b) { return std::fabs(a - b) < 0.0001; }

FileColourMap IdentityColours() {
  FileColourMap m{};
  // Entries 224..255, never produced, map to black.
  for (int i = 0; i < 256; ++i) m[static_cast<std::size_t>(i)] = i < kPaletteColours ? static_cast<PaletteIndex>(i) : kBlack;
  return m;
}

FileColourMap& FileColours() {
  // Built on the first call and shared by every load and by ResetPictureFileColours.
  static FileColourMap map = IdentityColours();
  return map;
}

}  // namespace

// At 0 the kernel gives 16/18, about 0.889, at 1 about 0.056, is slightly negative between 1 and 2
// and 0 from 2 on.
double MitchellKernel(double x) {
  x = std::fabs(x);
  if (x < 1) return (7 * x * x * x - 12 * x * x + 16.0 / 3) / 6;
  if (x < 2) return (-7.0 / 3 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3) / 6;
  return 0;
}

std::vector<ResampleTap> ResampleTaps(std::int32_t n, std::int32_t m) {
  std::vector<ResampleTap> taps(static_cast<std::size_t>(std::max(m, 0)));
  if (n < 1 || m < 1) return taps;
  // When shrinking (s < 1) the kernel is widened by w = 1 / s so each output sample covers all the
  // source samples it replaces.
  const double s = static_cast<double>(m) / n;
  const double w = std::max(1.0, 1.0 / s);
  for (std::int32_t j = 0; j < m; ++j) {
    // Output sample j is centred on source position j / s, with no half-sample offset. Example n =
    // 4, m = 2: s = 0.5, w = 2, and j = 1 has c = 2, window 0..3, weights K(1)/2, K(0.5)/2,
    // K(0)/2, K(0.5)/2 before normalising.
    const double c = j / s;
    const double lo = std::max(0.0, std::nearbyint(c - 2 * w - 0.0000001));
    const double hi = std::min(static_cast<double>(n - 1), std::nearbyint(c + 2 * w + 0.0000001));
    ResampleTap& tap = taps[static_cast<std::size_t>(j)];
    // A window wholly outside the source keeps no weights, and ResamplePass then writes 0 in all
    // five channels for that sample.
    if (hi < lo) continue;
    tap.first = static_cast<std::int32_t>(lo);
    double sum = 0;
    for (auto i = static_cast<std::int32_t>(lo); i <= static_cast<std::int32_t>(hi); ++i) {
      tap.weights.push_back(MitchellKernel(std::fabs(i - c) / w) / w);
      sum += tap.weights.back();
    }
    // Normalised so the weights sum to 1 and a flat area keeps its colour; a zero sum is left
    // alone rather than divided by.
    if (sum != 0 && sum != 1)
      for (double& weight : tap.weights) weight /= sum;
  }
  return taps;
}

Picture ResizeNearest(Picture& source, std::int32_t width, std::int32_t height) {
  width = ClampSide(width);
  height = ClampSide(height);
  std::span<const std::uint8_t> in = PixelsOf(source);
  const std::int64_t old_w = source->Width, old_h = source->Height;
  Picture result = NewPicture(width, height);
  std::uint8_t* out = WritablePixels(result).data();
  // Source columns are computed once for all rows, in 64 bits since i * old width can pass 32
  // bits; old width 3 to width 5 gives columns 0, 0, 1, 1, 2, and the min keeps each inside the
  // source.
  std::vector<std::int32_t> columns(static_cast<std::size_t>(width));
  for (std::int32_t i = 0; i < width; ++i)
    columns[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::min(i * old_w / width, old_w - 1));
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int64_t sy = std::min(y * old_h / height, old_h - 1);
    const std::uint8_t* row = in.data() + static_cast<std::size_t>(sy * old_w);
    std::uint8_t* dest = out + static_cast<std::size_t>(y) * width;
    for (std::int32_t x = 0; x < width; ++x) dest[x] = row[columns[static_cast<std::size_t>(x)]];
  }
  return result;
}

Picture ResizeSmooth(Picture& source, std::int32_t width, std::int32_t height, bool dither) {
  width = ClampSide(width);
  height = ClampSide(height);
  std::span<const std::uint8_t> in = PixelsOf(source);
  const std::int32_t old_w = source->Width, old_h = source->Height;
  Scratch original(in.size() * kPx);
  IndicesToPixels(in, original.span());
  Scratch final_pixels(Area(width, height) * kPx);
  // When the height shrinks the vertical pass runs first (middle is old_w by height), otherwise
  // the horizontal pass does (middle is width by old_h).
  if (height < old_h) {
    Scratch middle(Area(old_w, height) * kPx);
    // Vertical pass: each of the old_w columns is a line whose samples lie one row (old_w * kPx
    // bytes) apart, and lines lie kPx apart.
    ResamplePass(original.data(), middle.data(), old_w, old_h, height, old_w * kPx, kPx, old_w * kPx, kPx);
    ResamplePass(middle.data(), final_pixels.data(), height, old_w, width, kPx, old_w * kPx, kPx, width * kPx);
  } else {
    Scratch middle(Area(width, old_h) * kPx);
    // Horizontal pass: each row is a line of adjacent 5-byte samples, rows old_w * kPx bytes apart
    // in and width * kPx apart out.
    ResamplePass(original.data(), middle.data(), old_h, old_w, width, kPx, old_w * kPx, kPx, width * kPx);
    ResamplePass(middle.data(), final_pixels.data(), width, old_h, height, width * kPx, kPx, width * kPx, kPx);
  }
  return FromTrueColour(final_pixels.span(), width, height, dither);
}

Picture ResizePicture(Picture& source, std::int64_t width, std::int64_t height, bool smooth, bool dither) {
  // A zero side or the empty picture gives the empty picture before anything is decoded.
  if (width == 0 || height == 0 || source.IsEmpty()) return Picture();
  DecodePicture(source);
  const std::int64_t old_w = source->Width, old_h = source->Height;
  const bool wide = width < -kMaxResizeSide || width > kMaxResizeSide;
  const bool tall = height < -kMaxResizeSide || height > kMaxResizeSide;
  // Both sides beyond the limit return the source picture itself.
  if (wide && tall) return source;
  // Only the magnitude of the other side counts; the side computed keeps
  // the aspect ratio and does not mirror.
  if (wide) width = ClampSide(std::llround(static_cast<double>(height < 0 ? -height : height) * old_w / old_h));
  if (tall) height = ClampSide(std::llround(static_cast<double>(width < 0 ? -width : width) * old_h / old_w));
  // Example: a 100 by 50 source with width 64000000 and height -25 gets width round(25 * 100 / 50)
  // = 50, then a 50 by 25 result mirrored vertically afterwards.
  const std::int64_t new_w = width < 0 ? -width : width;
  const std::int64_t new_h = height < 0 ? -height : height;
  // Mirroring the smaller of the two pictures.
  const bool mirror_before_h = width < 0 && new_w > old_w;
  const bool mirror_before_v = height < 0 && new_h > old_h;
  Picture work = source;
  if (mirror_before_h) MirrorHorizontal(work);
  if (mirror_before_v) MirrorVertical(work);
  Picture result = smooth ? ResizeSmooth(work, static_cast<std::int32_t>(new_w), static_cast<std::int32_t>(new_h), dither)
                          : ResizeNearest(work, static_cast<std::int32_t>(new_w), static_cast<std::int32_t>(new_h));
  // Otherwise the mirror is applied to the result, which is then no larger than the source.
  if (width < 0 && !mirror_before_h) MirrorHorizontal(result);
  if (height < 0 && !mirror_before_v) MirrorVertical(result);
  return result;
}

Picture ScaleBrightness(Picture& source, double factor, bool dither) {
  // std::min passes a NaN factor through, since no comparison with NaN is true, so the isnan test
  // still catches it; -2 becomes 2 and 5000 becomes 1000.
  factor = std::min(std::fabs(factor), 1000.0);
  if (std::isnan(factor) || factor == 1) return source;
  std::span<const std::uint8_t> in = PixelsOf(source);
  const std::int32_t w = source->Width, h = source->Height;
  // Dithered: each pixel's colour is scaled in true colour, transparency and shadow untouched,
  // then converted back with dither.
  if (dither) {
    Scratch pixels(in.size() * kPx);
    IndicesToPixels(in, pixels.span());
    std::uint8_t* p = pixels.data();
    for (std::size_t i = 0; i < in.size(); ++i, p += kPx)
      for (int c = 0; c < 3; ++c) p[c] = ChannelByte(std::min(255.0, p[c] * factor));
    return FromTrueColour(pixels.span(), w, h, true);
  }
  // Undithered: each of the 256 indices is scaled once through its palette entry and matched by
  // TrueColourToIndex, so each pixel costs one lookup; Transparent and Shadow keep themselves and
  // 224..255 become black.
  std::array<PaletteIndex, 256> map{};
  const auto& palette = StandardPalette();
  map[kTransparent] = kTransparent;
  map[kShadow] = kShadow;
  for (int i = 2; i < 256; ++i) {
    if (i >= kPaletteColours) {
      map[i] = kBlack;
      continue;
    }
    const PaletteEntry& e = palette[i];
    map[i] = TrueColourToIndex(ChannelByte(e.blue * factor), ChannelByte(e.green * factor), ChannelByte(e.red * factor));
  }
  Picture result = NewPicture(w, h);
  std::uint8_t* out = WritablePixels(result).data();
  for (std::size_t i = 0; i < in.size(); ++i) out[i] = map[in[i]];
  return result;
}

Picture RotatePicture(Picture& source, double angle, bool smooth, bool dither) {
  constexpr double kPi = std::numbers::pi;
  if (!std::isfinite(angle)) return source;
  // Whole turns added rather than a remainder of a negative angle; a huge
  // negative angle would take forever that way and is reduced directly.
  if (angle < 0 && angle > -256 * kPi * 1000)
    while (angle < 0) angle += 256 * kPi;
  // Example: -1 becomes -1 + 256 pi, about 803.25, and the remainder leaves 2 pi - 1, about 5.283;
  // each loop step adds 128 whole turns, so the loop runs at most 1000 times.
  angle = std::fmod(angle, 2 * kPi);
  // fmod keeps the sign of a negative angle too large for the loop, so one turn is added.
  if (angle < 0) angle += 2 * kPi;
  // Rounding in the remainder may leave a whole turn just below 2 pi.
  if (std::fabs(angle) < 0.0001 || Near(angle, 2 * kPi)) return source;
  DecodePicture(source);
  if (Near(angle, kPi / 2)) return QuarterTurn(source, true);
  if (Near(angle, kPi)) return HalfTurn(source);
  if (Near(angle, 3 * kPi / 2)) return QuarterTurn(source, false);

  // Smooth rotation works on a nearest-pixel copy of twice the size and halves the rotated result
  // with ResizeSmooth at the end.
  Picture work = smooth ? ResizeNearest(source, source->Width * 2, source->Height * 2) : source;
  std::span<const std::uint8_t> in = PixelsOf(work);
  const std::int32_t w = work->Width, h = work->Height;
  const double half_diagonal = std::hypot(w, h) / 2;
  const double corner = std::atan2(h, w);
  // The bounding box is the diagonal times the larger projection of the two corner directions: a
  // 10 by 10 picture at pi/4 has half_diagonal about 7.071 and span_x 1, so new_w = round(14.142 +
  // 0.4) = 15; the + 0.4 rounds most fractions up.
  const double span_x = std::max(std::fabs(std::cos(angle + corner)), std::fabs(std::cos(angle - corner)));
  const double span_y = std::max(std::fabs(std::sin(angle + corner)), std::fabs(std::sin(angle - corner)));
  const std::int32_t new_w = ClampSide(std::llround(2 * half_diagonal * span_x + 0.4));
  const std::int32_t new_h = ClampSide(std::llround(2 * half_diagonal * span_y + 0.4));
  Picture rotated = NewPicture(new_w, new_h);
  std::uint8_t* out = WritablePixels(rotated).data();
  const double cos_a = std::cos(angle), sin_a = std::sin(angle);
  const double old_cx = (w - 1) / 2.0, old_cy = (h - 1) / 2.0;
  const double new_cx = (new_w - 1) / 2.0, new_cy = (new_h - 1) / 2.0;
  for (std::int32_t y = 0; y < new_h; ++y) {
    const double dy = y - new_cy;
    for (std::int32_t x = 0; x < new_w; ++x) {
      const double dx = x - new_cx;
      // Each output pixel is rotated back about the centres onto the nearest source pixel, so the
      // output has no holes; positions outside the source stay Transparent.
      const double sx = std::nearbyint(cos_a * dx + sin_a * dy + old_cx);
      const double sy = std::nearbyint(-sin_a * dx + cos_a * dy + old_cy);
      PaletteIndex p = kTransparent;
      if (sx >= 0 && sx < w && sy >= 0 && sy < h)
        p = in[static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(sx)];
      out[static_cast<std::size_t>(y) * new_w + x] = p;
    }
  }
  if (!smooth) return rotated;
  // (new_w + 1) / 2 halves with rounding up, undoing the doubling before the turn.
  return ResizeSmooth(rotated, (new_w + 1) / 2, (new_h + 1) / 2, dither);
}

void MirrorHorizontal(Picture& picture) {
  std::span<std::uint8_t> pixels = WritablePixels(picture);
  const auto w = static_cast<std::size_t>(picture->Width);
  for (std::size_t row = 0; row < pixels.size(); row += w) std::reverse(pixels.begin() + row, pixels.begin() + row + w);
}

void MirrorVertical(Picture& picture) {
  std::span<std::uint8_t> pixels = WritablePixels(picture);
  const auto w = static_cast<std::size_t>(picture->Width);
  const auto h = static_cast<std::size_t>(picture->Height);
  // Row y is swapped with row h - 1 - y across the top half; the middle row of an odd height stays
  // where it is.
  for (std::size_t y = 0; y < h / 2; ++y)
    std::swap_ranges(pixels.begin() + y * w, pixels.begin() + (y + 1) * w, pixels.begin() + (h - 1 - y) * w);
}

void MaskPicture(Picture& picture, Picture& mask) {
  std::span<std::uint8_t> pixels = WritablePixels(picture);
  std::span<const std::uint8_t> masks = PixelsOf(mask);
  const std::int32_t w = picture->Width, h = picture->Height;
  const std::int32_t mw = mask->Width, mh = mask->Height;
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      // Mask pixels are found at the same (x, y) using the mask's own width; pixels beyond the
      // mask's width or height are cleared.
      if (x < mw && y < mh && masks[static_cast<std::size_t>(y) * mw + x] != kTransparent) continue;
      pixels[static_cast<std::size_t>(y) * w + x] = kTransparent;
    }
  }
}

void ExchangeColours(Picture& picture, PaletteIndex a, PaletteIndex b) {
  for (std::uint8_t& p : WritablePixels(picture)) {
    // One pass with else-if, so each pixel changes at most once; with a equal to b nothing
    // changes.
    if (p == a)
      p = b;
    else if (p == b)
      p = a;
  }
}

void ReplaceColour(Picture& picture, PaletteIndex from, PaletteIndex to) {
  for (std::uint8_t& p : WritablePixels(picture))
    if (p == from) p = to;
}

Picture PictureFromIcon(Icon& icon) {
  std::span<const std::uint8_t> in = PixelsOf(icon);
  Picture result = NewPicture(kIconSize, kIconSize);
  std::memcpy(WritablePixels(result).data(), in.data(), in.size());
  return result;
}

Picture PictureFromMap(Map& map) {
  MapData* data = map.Get();
  // Full sizes in 64 bits, then clamped to 1..32768, so a map of 0 cells still gives a 1 by 1
  // picture with no cell drawn.
  const std::int64_t full_w = static_cast<std::int64_t>(data->Width) * kIconSize;
  const std::int64_t full_h = static_cast<std::int64_t>(data->Height) * kIconSize;
  const std::int32_t w = ClampSide(full_w), h = ClampSide(full_h);
  Picture result = NewPicture(w, h);
  std::uint8_t* out = WritablePixels(result).data();
  // Only cells that begin inside the clamped picture are drawn, the last cut by `columns` and by
  // the row test: a 1100-cell-wide map is 35200 pixels, cut to 32768, drawing 1024 cells.
  const std::int32_t cells_x = std::min<std::int32_t>(data->Width, (w + kIconSize - 1) / kIconSize);
  const std::int32_t cells_y = std::min<std::int32_t>(data->Height, (h + kIconSize - 1) / kIconSize);
  for (std::int32_t cy = 0; cy < cells_y; ++cy) {
    for (std::int32_t cx = 0; cx < cells_x; ++cx) {
      std::span<const std::uint8_t> tile = PixelsOf(data->At(cx, cy).icon);
      const std::int32_t x0 = cx * kIconSize;
      const std::int32_t columns = std::min(kIconSize, w - x0);
      for (std::int32_t row = 0; row < kIconSize && cy * kIconSize + row < h; ++row) {
        std::memcpy(out + static_cast<std::size_t>(cy * kIconSize + row) * w + x0,
                    tile.data() + static_cast<std::size_t>(row) * kIconSize, static_cast<std::size_t>(columns));
      }
    }
  }
  return result;
}

bool LoadPictureFile(Picture& picture) {
  // Saved so a failed load can put the offset back.
  const std::uint32_t offset = g_files.ReadOffset;
  std::vector<std::uint8_t> bytes;
  PictureRead read;
  // ReadPictureFile reads through the shared file colour map.
  if (ReadRestOfReadFile(bytes)) read = ReadPictureFile(bytes, FileColours());
  // Besides the reader's flag, the image must be at least 1 by 1 and hold width * height pixels,
  // since exactly that many are copied below.
  if (!read.ok || read.image.width < 1 || read.image.height < 1 ||
      read.image.pixels.size() < Area(read.image.width, read.image.height)) {
    picture = Picture();
    g_files.ReadOffset = offset;
    SetFileError();
    return false;
  }
  Picture result = NewPicture(read.image.width, read.image.height);
  std::span<std::uint8_t> out = WritablePixels(result);
  std::memcpy(out.data(), read.image.pixels.data(), out.size());
  picture = std::move(result);
  // Only the bytes the picture used are skipped, so the next read starts right after it.
  MoveReadOffset(static_cast<std::int64_t>(read.consumed));
  return true;
}

bool WritePictureFile(Picture& picture) {
  std::span<const std::uint8_t> pixels = PixelsOf(picture);
  std::vector<std::uint8_t> file;
  // The whole file is encoded in memory first; only an encoding failure sets the error flag here,
  // and the write's own result is returned as it is.
  if (!WriteBitmapFile(pixels, picture->Width, picture->Height, file)) {
    SetFileError();
    return false;
  }
  return WriteFileBytes(file);
}

FileColourMap& PictureFileColours() { return FileColours(); }
// Replaces the shared map with the identity, discarding whatever the last file left in it.
void ResetPictureFileColours() { FileColours() = IdentityColours(); }

}  // namespace arbor
