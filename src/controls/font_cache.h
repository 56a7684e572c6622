// The fonts of controls: how a control's font attributes choose a face and
// size, and the cache of 64 fonts that controls with equal attributes
// share. Entries 0 to 3 are the player's fixed fonts and are never reused.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/host.h"
#include "values/text.h"

namespace arbor {

struct FontAttributes {
  bool bold = true, italic = false, underline = false, strike_out = false, serif = false, fixed = false;
  std::int32_t height = 16;  // pixels; below 1 means 16
  double width = 0;         // factor of the face's normal width; 0 the face's own
  double angle = 0;         // radians

  friend bool operator==(const FontAttributes&, const FontAttributes&) = default;
};

// What a set of attributes asks the platform for.
struct FontChoice {
  std::string face;           // UTF-8
  std::int32_t height = 16;   // cell height in pixels
  std::int32_t width = 0;     // average character width; 0 the face's own
  std::int32_t escapement = 0;  // tenths of a degree, 0..3599
  std::int32_t weight = 400;
};

FontChoice ChooseFont(const FontAttributes& font, const Text& serif_fixed_face);
FontRequest ToFontRequest(const FontChoice& choice, const FontAttributes& font);

// Which font a control uses: a cache entry, or (when every entry was busy)
// a font of its own.
struct FontUse {
  std::int32_t entry = 2;       // -1: `own` is the control's own font
  std::uint32_t own = 0;
};

inline constexpr int kFontCacheSize = 64;
inline constexpr int kFixedFonts = 4;
inline constexpr std::int32_t kDefaultFontEntry = 2;
inline constexpr std::int32_t kFixedUseCount = 0x40000000;

struct FontCacheEntry {
  FontAttributes attributes;
  std::uint32_t charset = 1;
  Text face;  // for serif fixed-pitch fonts
  std::uint32_t font = 0;  // the host's font; 0 none
  std::int32_t use_count = 0;
};

class FontCache {
 public:
  // Makes the four fixed fonts on first use.
  void Start(Controls& host);
  // The font for these attributes: an equal entry (shared), else a new
  // one in the first free entry after the last one taken, else the
  // control's own font.
  FontUse Acquire(Controls& host, const FontAttributes& font, std::uint32_t charset, const Text& face);
  void Release(Controls& host, const FontUse& use);
  // The host's font of a use.
  std::uint32_t FontOf(const FontUse& use) const;
  // Deletes every font the cache made.
  void Close(Controls& host);

  const FontCacheEntry& Entry(int index) const { return entries_[static_cast<std::size_t>(index)]; }
  bool Started() const { return started_; }

 private:
  int FindEqual(const FontAttributes& font, std::uint32_t charset, const Text& face) const;
  int FindFree();

  std::array<FontCacheEntry, kFontCacheSize> entries_{};
  int last_taken_ = kFixedFonts - 1;
  bool started_ = false;
};

}  // namespace arbor
