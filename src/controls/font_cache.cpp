/*
 * Turns font attributes into a face and pixel size, and shares the resulting host fonts among
 * controls through a 64-entry cache. Start fills entries 0 to 3 with fixed fonts whose use count
 * is pinned at kFixedUseCount, so Release never lowers them and FindFree never picks them. Acquire
 * returns an equal entry, else a new font in the next entry without users (deleting that entry's
 * old font), else the control's own font. Release and FontOf take back the FontUse that Acquire
 * gave.
 */
#include "controls/font_cache.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "values/number_convert.h"

namespace arbor {
namespace {

struct FixedFont {
  const char* face;
  std::int32_t height, width;
  bool bold, fixed;
};

// Entry 2 is also the default font every control starts with.
constexpr FixedFont kFixed[kFixedFonts] = {
    {"Arial", 14, 5, false, false},
    {"Courier New", 13, 10, false, true},
    {"Arial", 16, 6, true, false},
    {"Courier New", 16, 8, true, true},
};

bool SameFace(const FontAttributes& font, const Text& a, const Text& b) {
  // The face takes part in matching only for serif fixed-pitch fonts.
  return !(font.serif && font.fixed) || a == b;
}

}  // namespace

FontChoice ChooseFont(const FontAttributes& font, const Text& serif_fixed_face) {
  FontChoice choice;
  double base;
  if (font.fixed && font.serif) {
    choice.face = serif_fixed_face.ToUtf8();
    base = 0.6;
  } else if (font.fixed) {
    choice.face = "Courier New";
    base = 0.58;
  } else if (font.serif) {
    choice.face = "Times New Roman";
    base = 0.37;
  } else {
    choice.face = "Arial";
    base = 0.4;
  }
  // Example: a fixed, bold, 16-pixel font with width factor 1 gives 0.58 × 0.9 × 16 - 0.1 = 8.25,
  // which rounds to 8.
  if (font.fixed && font.italic) base *= 0.9;
  if (font.bold) base *= font.fixed ? 0.9 : 1.06;
  // INT32_MIN has no positive absolute value, so it becomes INT32_MAX.
  const std::int32_t height = font.height == INT32_MIN ? INT32_MAX : std::abs(font.height);
  choice.height = height < 1 ? 16 : height;
  const std::int32_t width = RoundToInt32(std::fabs(font.width) * choice.height * base - 0.1);
  choice.width = width < 0 ? 0 : width;  // NaN and overflow come back as the indefinite value
  const std::int32_t tenths = RoundToInt32(font.angle / std::numbers::pi * 1800.0);
  // Negative angles wrap forward: -π/2 gives -900 tenths, which becomes 2700.
  choice.escapement = tenths == INT32_MIN ? 0 : ((tenths % 3600) + 3600) % 3600;
  choice.weight = font.bold ? 700 : 400;
  return choice;
}

FontRequest ToFontRequest(const FontChoice& choice, const FontAttributes& font) {
  FontRequest request;
  request.face_utf8 = choice.face;
  // Beyond this no screen shows a character and font engines give up.
  request.height_px = std::min(choice.height, 4096);
  request.width_px = std::min(choice.width, 4096);
  // The escapement goes back to radians, so the request's angle always lies within 0..2π.
  request.angle = choice.escapement / 1800.0 * std::numbers::pi;
  request.bold = choice.weight >= 700;
  request.italic = font.italic;
  request.underline = font.underline;
  request.strike_out = font.strike_out;
  return request;
}

void FontCache::Start(Controls& host) {
  if (started_) return;
  started_ = true;
  for (int i = 0; i < kFixedFonts; ++i) {
    const FixedFont& f = kFixed[i];
    FontCacheEntry& e = entries_[static_cast<std::size_t>(i)];
    e.attributes = FontAttributes{};
    e.attributes.bold = f.bold;
    e.attributes.fixed = f.fixed;
    e.attributes.height = f.height;
    FontRequest request;
    request.face_utf8 = f.face;
    request.height_px = f.height;
    request.width_px = f.width;
    request.bold = f.bold;
    e.font = host.CreateFont(request);
    // The pinned count keeps these entries from ever being freed or reused.
    e.use_count = kFixedUseCount;
  }
}

int FontCache::FindEqual(const FontAttributes& font, std::uint32_t charset, const Text& face) const {
  for (int i = 0; i < kFontCacheSize; ++i) {
    const FontCacheEntry& e = entries_[static_cast<std::size_t>(i)];
    // Entries without a font are skipped; entries with no users still match and are shared again.
    if (e.font != 0 && e.attributes == font && e.charset == charset && SameFace(font, e.face, face)) return i;
  }
  return -1;
}

// Searches at most 60 entries after the last one taken, wrapping from the
// last entry to the first one after the fixed fonts.
int FontCache::FindFree() {
  int i = last_taken_;
  for (int tries = 0; tries < kFontCacheSize - kFixedFonts; ++tries) {
    // After entry 63 the search wraps to entry 4, never to a fixed font.
    i = i + 1 >= kFontCacheSize ? kFixedFonts : i + 1;
    if (entries_[static_cast<std::size_t>(i)].use_count == 0) return i;
  }
  return -1;
}

FontUse FontCache::Acquire(Controls& host, const FontAttributes& font, std::uint32_t charset, const Text& face) {
  Start(host);
  const int equal = FindEqual(font, charset, face);
  if (equal >= 0) {
    FontCacheEntry& e = entries_[static_cast<std::size_t>(equal)];
    // Pinned fixed entries are not counted.
    if (e.use_count < kFixedUseCount) ++e.use_count;
    return {equal, 0};
  }
  const std::uint32_t made = host.CreateFont(ToFontRequest(ChooseFont(font, face), font));
  const int free = FindFree();
  // If the host cannot make the font, the control uses the default entry.
  if (made == 0) return {kDefaultFontEntry, 0};
  // Every entry is in use: the font is the control's own, so that no
  // control loses the font it shows.
  if (free < 0) return {-1, made};
  FontCacheEntry& e = entries_[static_cast<std::size_t>(free)];
  // A reused entry's old font has no users left, so it is deleted here.
  if (e.font != 0) host.DeleteFont(e.font);
  e.attributes = font;
  e.charset = charset;
  e.face = face;
  e.font = made;
  e.use_count = 1;
  last_taken_ = free;
  return {free, 0};
}

void FontCache::Release(Controls& host, const FontUse& use) {
  if (use.entry < 0) {
    if (use.own != 0) host.DeleteFont(use.own);
    return;
  }
  FontCacheEntry& e = entries_[static_cast<std::size_t>(use.entry)];
  // The count never goes below 0, and pinned entries are left alone; the font stays in its entry
  // for a later equal request.
  if (e.use_count > 0 && e.use_count < kFixedUseCount) --e.use_count;
}

std::uint32_t FontCache::FontOf(const FontUse& use) const {
  if (use.entry < 0) return use.own;
  const std::uint32_t font = entries_[static_cast<std::size_t>(use.entry)].font;
  // An entry without a font falls back to the default entry's font.
  return font != 0 ? font : entries_[kDefaultFontEntry].font;
}

void FontCache::Close(Controls& host) {
  for (FontCacheEntry& e : entries_) {
    if (e.font != 0) host.DeleteFont(e.font);
    e = FontCacheEntry{};
  }
  // The next free search starts again at entry 4.
  last_taken_ = kFixedFonts - 1;
  started_ = false;
}

}  // namespace arbor
