// Text into the background: the host renders each line as coverage, and
// the pixels it covers at least half take the pen colour (8-bit pixels have
// no room for smoothing).
#include <algorithm>
#include <string_view>

#include "graphics/drawing.h"
#include "graphics/screen.h"
#include "host/host.h"
#include "interp/waits.h"

namespace arbor {
namespace {

constexpr std::uint8_t kCoverageThreshold = 128;

void DrawMask(const TextMask& mask, std::int64_t x, std::int64_t top, PaletteIndex colour) {
  ScreenState& s = g_screen;
  if (mask.width <= 0 || mask.height <= 0) return;
  if (mask.coverage.size() < static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height)) return;
  // Mask rows run downwards from the top; buffer rows count from the bottom.
  const std::int64_t x1 = std::max<std::int64_t>(x, 0);
  const std::int64_t x2 = std::min<std::int64_t>(x + mask.width, s.BufferWidth);
  if (x1 >= x2) return;
  std::int64_t drawn_low = INT64_MAX, drawn_high = INT64_MIN;
  for (std::int64_t row = 0; row < mask.height; ++row) {
    const std::int64_t y = top - row;
    if (y < 0) break;
    if (y >= s.BufferHeight) continue;
    const std::uint8_t* in = mask.coverage.data() + row * mask.width + (x1 - x);
    std::uint8_t* out = s.BackgroundAt(x1, y);
    bool any = false;
    for (std::int64_t i = 0; i < x2 - x1; ++i) {
      if (in[i] >= kCoverageThreshold) {
        out[i] = colour;
        any = true;
      }
    }
    if (any) {
      drawn_low = std::min(drawn_low, y);
      drawn_high = std::max(drawn_high, y);
    }
  }
  if (drawn_low <= drawn_high) MarkDirtyPixels(x1, drawn_low, x2 - 1, drawn_high);
}

}  // namespace

void DrawTextLines(const std::string& text_utf8, std::int64_t x, std::int64_t y, const FontRequest& font,
                   std::int32_t centre_width, PaletteIndex colour) {
  Host* host = CurrentHost();
  const ScreenState& s = g_screen;
  if (host == nullptr || !s.HasBuffers()) return;
  std::string_view rest = text_utf8;
  std::int64_t top = y;
  TextMask mask;
  while (true) {
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    // Lines below the buffer can show nothing; the host need not render them.
    if (top < 0) break;
    mask = TextMask{};
    if (!line.empty() && host->RenderText(font, std::string(line), mask)) {
      std::int64_t left = x;
      if (centre_width > 0) left += (static_cast<std::int64_t>(centre_width) - mask.advance_px) / 2;
      DrawMask(mask, left, top, colour);
    }
    if (end == std::string_view::npos) break;
    // CR LF is one line break; so are a lone CR and a lone LF.
    const std::size_t next = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? end + 2 : end + 1;
    rest.remove_prefix(next);
    top -= font.height_px;
  }
}

}  // namespace arbor
