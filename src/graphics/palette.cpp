/*
 * Builds the 256-entry standard palette and its tables, which are colour numbers and
 * one-step-darker indices. Colours are turned into palette indices through a 64x64x64 colour cube,
 * filled by a nearest-colour search. Pixel rows convert between true colour and indices, with
 * optional error diffusion. A true-colour pixel is blue, green and red in bytes 0-2, then a
 * transparency byte and a shadow byte. The palette tables are made on first use; the cube has its
 * own lazy build. The file also unpacks a bit-stream packed resource and maps bitmap colour tables
 * onto the palette.
 */
#include "graphics/palette.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "graphics/tile_packer.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

struct Rgb {
  std::uint8_t red, green, blue;
};

// The base colour of each hue; each is followed by five darker shades.
constexpr Rgb kHues[35] = {
    {255, 0, 0},     {255, 72, 72},   {255, 116, 116}, {255, 166, 158}, {255, 220, 210},
    {255, 114, 0},   {255, 198, 150}, {255, 182, 0},   {255, 192, 96},  {255, 255, 0},
    {255, 255, 128}, {255, 255, 192}, {178, 255, 0},   {0, 255, 0},     {128, 255, 128},
    {192, 255, 192}, {0, 255, 146},   {138, 255, 222}, {0, 255, 255},   {0, 186, 255},
    {124, 222, 255}, {0, 128, 255},   {0, 0, 255},     {72, 80, 255},   {128, 144, 255},
    {154, 192, 255}, {210, 238, 255}, {114, 0, 255},   {174, 0, 255},   {198, 162, 255},
    {255, 0, 255},   {255, 128, 255}, {255, 0, 138},   {255, 128, 192}, {255, 186, 210},
};
// Each factor makes a shade of factor/256 of the base; for 216, 255 becomes 255*216/256 = 215.
constexpr int kShadeFactors[5] = {216, 176, 132, 88, 44};

// Layout: 0 and 1 are the transparent and shadow markers, 2..211 are 35 hues of six entries each
// (base then five shades), and 212..223 are 12 greys. The entries after those stay zero.
std::array<PaletteEntry, 256> MakePalette() {
  std::array<PaletteEntry, 256> palette{};
  palette[0] = {140, 34, 149, 0};
  palette[1] = {111, 30, 97, 0};
  int i = 2;
  for (const Rgb& hue : kHues) {
    // Entries are stored blue, green, red, then 0.
    palette[i++] = {hue.blue, hue.green, hue.red, 0};
    for (int factor : kShadeFactors) {
      auto scale = [factor](std::uint8_t c) { return static_cast<std::uint8_t>(c * factor / 256); };
      palette[i++] = {scale(hue.blue), scale(hue.green), scale(hue.red), 0};
    }
  }
  for (int k = 0; k < 12; ++k) {
    // The greys run from light to dark: k=0 gives 2805/11 = 255, k=1 gives 2550/11 = 231, and k=11
    // gives 0.
    const auto grey = static_cast<std::uint8_t>((2805 - 255 * k) / 11);
    palette[i++] = {grey, grey, grey, 0};
  }
  return palette;
}

struct PaletteTables {
  std::array<PaletteEntry, 256> palette = MakePalette();
  std::array<ColourNumber, 256> colour_numbers{};
  std::array<PaletteIndex, 256> darker{};
  PaletteTables() {
    // Colour numbers put red in bits 0-7, green in 8-15 and blue in 16-23, so pure red is
    // 0x0000FF.
    colour_numbers[0] = kTransparentColour;
    colour_numbers[1] = kShadowColour;
    for (int j = 2; j < kPaletteColours; ++j)
      colour_numbers[j] = palette[j].red | (palette[j].green << 8) | (palette[j].blue << 16);

    for (int j = 0; j < 256; ++j) {
      // Each hue's last shade has an index of 1 mod 6 (7, 13, ... 211) and has nothing darker, so
      // it gives black. So do the markers and entries past the palette. For example, 3 gives 4, 7
      // gives black, and the grey 212 gives 214.
      if (j < 2 || j >= kPaletteColours || (j - 1) % 6 == 0)
        darker[j] = kBlack;
      else if (j + 1 > 212 && j + 1 < 223)  // greys go two steps darker
        darker[j] = static_cast<PaletteIndex>(j + 2);
      else
        darker[j] = static_cast<PaletteIndex>(j + 1);
    }
  }
};

// Function-local static: built once, on the first call.
const PaletteTables& Tables() {
  static const PaletteTables tables;
  return tables;
}

// Apart from the other tables: it takes a while to compute, and only
// conversions from true colour need it.
const ColourCubeTable& Cube() {
  static ColourCubeTable cube;
  // The comma expression fills the cube once, under the guard that protects static initialisation;
  // later calls only return it.
  static const bool built = (ComputeColourCube(cube), true);
  (void)built;
  return cube;
}

}  // namespace

const std::array<PaletteEntry, 256>& StandardPalette() { return Tables().palette; }
const std::array<ColourNumber, 256>& ColourNumberTable() { return Tables().colour_numbers; }
const std::array<PaletteIndex, 256>& DarkerShade() { return Tables().darker; }
const ColourCubeTable& ColourCube() { return Cube(); }
// Calls both so that neither table is built later, on first use.
void BuildPaletteTables() {
  Tables();
  Cube();
}

// For each 6-bit blue, green and red, finds the palette entry from index 2 up that is nearest by
// the sum of absolute channel differences. On a tie the lower index wins. widen turns 6-bit levels
// into 8-bit ones: 63 gives 252|3 = 255, and 32 gives 128|2 = 130.
void ComputeColourCube(ColourCubeTable& cube) {
  constexpr int kCandidates = kPaletteColours - 2;
  const std::array<PaletteEntry, 256> palette = MakePalette();
  std::array<std::uint8_t, kCandidates> pb{}, pg{}, pr{};
  for (int p = 0; p < kCandidates; ++p)
    pb[p] = palette[p + 2].blue, pg[p] = palette[p + 2].green, pr[p] = palette[p + 2].red;
  auto widen = [](int c) { return (c << 2) | (c >> 4); };
  // Red distances are worked out once for each 6-bit red and each candidate, then reused for every
  // blue and green.
  std::vector<std::array<std::uint16_t, kCandidates>> red_distance(64);
  for (int r = 0; r < 64; ++r)
    for (int p = 0; p < kCandidates; ++p) red_distance[r][p] = static_cast<std::uint16_t>(std::abs(widen(r) - pr[p]));
  // For each blue and green, the candidates in order of their blue and green
  // distance: a search along red stops at the first candidate whose distance
  // without red already exceeds the best, which is usually after a few.
  std::array<std::uint32_t, kCandidates> order{};  // distance << 8 | candidate
  for (int b = 0; b < 64; ++b) {
    for (int g = 0; g < 64; ++g) {
      for (int p = 0; p < kCandidates; ++p)
        order[p] = static_cast<std::uint32_t>(std::abs(widen(b) - pb[p]) + std::abs(widen(g) - pg[p])) << 8 |
                   static_cast<std::uint32_t>(p);
      std::sort(order.begin(), order.end());
      // The cube index is b*4096 + g*64 + r.
      PaletteIndex* row = &cube[static_cast<std::size_t>(b) * 4096 + static_cast<std::size_t>(g) * 64];
      for (int r = 0; r < 64; ++r) {
        const std::uint16_t* rd = red_distance[r].data();
        unsigned best = 0, best_distance = std::numeric_limits<unsigned>::max();
        for (const std::uint32_t key : order) {
          const unsigned partial = key >> 8, p = key & 255;
          // Red adds a distance of at least 0, so once the blue and green part alone is past the
          // best, no later key can win. Using > rather than >= keeps an equal partial with red
          // distance 0, so the tie rule can still apply.
          if (partial > best_distance) break;
          const unsigned d = partial + rd[p];
          if (d < best_distance || (d == best_distance && p < best)) best_distance = d, best = p;
        }
        row[r] = static_cast<PaletteIndex>(best + 2);
      }
    }
  }
}

PaletteIndex ColourToIndex(ColourNumber colour) {
  // Takes the top 6 bits of blue (bits 18-23), green (10-15) and red (2-7). For example, 0x0000FF
  // looks up cube[63], the entry for pure red.
  if (colour < 0x60000000u)
    return Cube()[((colour >> 18) & 63) * 4096 + ((colour >> 10) & 63) * 64 + ((colour >> 2) & 63)];
  // Values from 0x60000000 below 0x80000000 mean shadow, and anything higher means transparent.
  return colour < 0x80000000u ? kShadow : kTransparent;
}

ColourNumber IndexToColour(PaletteIndex index) { return Tables().colour_numbers[index]; }

PaletteIndex TrueColourToIndex(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  // Each channel loses its low 2 bits; blue 255, green 0, red 0 looks up cube[63*4096].
  return Cube()[(blue >> 2) * 4096 + (green >> 2) * 64 + (red >> 2)];
}

// A flag bit 0 starts a literal byte. A flag bit 1 starts a match: a coded length and offset,
// copied from bytes already written. The result is the count of bytes written. It stops when dest
// is full, at the end marker, when input runs out, or at an offset that points nowhere.
std::size_t UnpackResource(std::span<const std::uint8_t> source, std::span<std::uint8_t> dest) {
  FlagStreamReader in(source);
  std::size_t out = 0;
  while (out < dest.size()) {
    unsigned bit;
    if (!in.Bit(bit)) break;
    if (bit == 0) {
      unsigned byte;
      if (!in.Byte(byte)) break;
      dest[out++] = static_cast<std::uint8_t>(byte);
      continue;
    }
    // Match length.
    unsigned length;
    // The length starts as this bit and gains 2 for each step, stopping at a 0 bit. For example, 1
    // then 0 gives 3, and 1, 1, 0 gives 5. Past 22 it takes a further 2 and stops.
    if (!in.Bit(length)) break;
    bool ok = true;
    for (;;) {
      length += 2;
      if (!in.Bit(bit)) {
        ok = false;
        break;
      }
      if (bit == 0) break;
      if (length >= 22) {
        length += 2;
        break;
      }
    }
    if (!ok) break;
    // A coded 7 means an extra byte gives the length x + 25 (25..279, as 255 is the end marker).
    // Coded lengths above 7 count one less, so 8 gives 7.
    if (length == 7) {
      unsigned x;
      if (!in.Byte(x) || x == 255) break;  // 255: the end marker
      length = x + 25;
    } else if (length > 7) {
      length -= 1;
    }
    // High part of the offset; short matches have none.
    unsigned high = 0;
    if (length != 2) {
      if (!in.Bit(bit)) break;
      // A 1 bit leaves the high part 0. Otherwise three bits, plus up to three more, give it. For
      // example, 0 then 0,1,0 gives high 2, and a further 1 makes it 2*2+1-1 = 4, an offset of
      // 4*256 + low.
      if (bit == 0) {
        unsigned a, b, c;
        if (!in.Bit(a) || !in.Bit(b) || !in.Bit(c)) break;
        high = 4 * a + 2 * b + c;
        if (high < 2) {
          high += 1;
        } else {
          if (!in.Bit(bit)) break;
          high = 2 * high + bit - 1;
          if (high > 6) {
            if (!in.Bit(bit)) break;
            high = 2 * high + bit - 7;
            if (high > 13) {
              if (!in.Bit(bit)) break;
              high = 2 * high + bit - 14;
            }
          }
        }
      }
    }
    unsigned low;
    if (!in.Byte(low)) break;
    const std::size_t offset = high * 256 + low;
    // A reference to nothing (before the start, or to the byte being made)
    // cannot come from a packer: the data ends there.
    if (offset == 0 || offset > out) break;
    // The copy goes byte by byte, so a match may overlap what it writes; offset 1 repeats the last
    // byte length times.
    for (unsigned k = 0; k < length && out < dest.size(); ++k, ++out) dest[out] = dest[out - offset];
  }
  return out;
}

bool UnpackColourCubeResource(std::span<const std::uint8_t> resource, ColourCubeTable& cube) {
  constexpr std::size_t kHeader = 6;
  // The 6 header bytes are skipped unread. Success needs the unpacked data to fill the cube
  // exactly.
  if (resource.size() < kHeader) return false;
  return UnpackResource(resource.subspan(kHeader), cube) == cube.size();
}

std::uint64_t FileColourCount(std::uint32_t colours_used, int bits_per_pixel) {
  // 0 used colours means the full 2^bits, so 8 bits gives 256. Bit counts outside 0..32 give 0.
  if (colours_used != 0) return colours_used;
  if (bits_per_pixel < 0 || bits_per_pixel > 32) return 0;
  return std::uint64_t{1} << bits_per_pixel;
}

void BuildFileColourMap(FileColourMap& map, std::span<const std::uint8_t> colour_table) {
  const std::size_t count = colour_table.size() / 4;
  // A table of no entries or more than 256 leaves the map as it was.
  if (count < 1 || count > 256) return;
  const auto& palette = Tables().palette;
  const std::uint8_t* transparent = &palette[0].blue;
  const std::uint8_t* shadow = &palette[1].blue;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &colour_table[i * 4];
    // Entries are 4 bytes: blue, green, red, reserved. An entry whose four bytes equal a marker's
    // palette entry maps to that marker; every other entry maps to the nearest colour.
    if (ReadU32(entry) == ReadU32(transparent))
      map[i] = kTransparent;
    else if (ReadU32(entry) == ReadU32(shadow))
      map[i] = kShadow;
    else
      map[i] = TrueColourToIndex(entry[0], entry[1], entry[2]);
  }
  // Slots past the table give black, so pixel values beyond it still land on an index.
  for (std::size_t i = count; i < 256; ++i) map[i] = kBlack;
}

// Three error channels per position for width + 2 positions. The spare position at each end lets
// x-1 and x+1 be read without edge checks.
PixelRowConverter::PixelRowConverter(std::size_t width, bool dither)
    : width_(width), dither_(dither), errors_(dither ? (width + 2) * 3 : 0, 0) {}

// Before a pixel is written, error[c-3] already holds this row's error at x-1, while error[c] and
// error[c+3] still hold the previous row's errors at x and x+1. Five eighths of their sum is taken
// off the pixel. For example, blue 100 with a sum of 16 looks up 100 - 10 = 90.
void PixelRowConverter::Row(const std::uint8_t* pixels, PaletteIndex* out) {
  const auto& palette = Tables().palette;
  for (std::size_t x = 0; x < width_; ++x) {
    const std::uint8_t* p = pixels + x * kTrueColourPixelSize;
    std::int32_t* error = dither_ ? &errors_[(x + 1) * 3] : nullptr;
    PaletteIndex index;
    // Transparency of 129 or more wins. Otherwise a transparency plus shadow of 129 or more gives
    // shadow, so 64 + 70 = 134 is shadow.
    if (p[3] >= 129) {
      index = kTransparent;
    } else if (p[3] + p[4] >= 129) {
      index = kShadow;
    } else if (!dither_) {
      out[x] = TrueColourToIndex(p[0], p[1], p[2]);
      continue;
    } else {
      std::uint8_t corrected[3];
      for (int c = 0; c < 3; ++c) {
        const std::int32_t sum = error[c - 3] + error[c] + error[c + 3];
        corrected[c] = static_cast<std::uint8_t>(std::clamp(p[c] - sum * 5 / 8, 0, 255));
      }
      index = TrueColourToIndex(corrected[0], corrected[1], corrected[2]);
      const PaletteEntry& chosen = palette[index];
      // The stored error is chosen minus wanted, so too bright a choice makes the neighbours
      // darker.
      error[0] = chosen.blue - p[0];
      error[1] = chosen.green - p[1];
      error[2] = chosen.red - p[2];
      out[x] = index;
      continue;
    }
    // Marker pixels store no error, so they pass nothing on to their neighbours.
    if (dither_) error[0] = error[1] = error[2] = 0;
    out[x] = index;
  }
}

void PixelsToIndices(std::span<const std::uint8_t> pixels, std::size_t width, std::size_t height,
                     bool dither, std::span<PaletteIndex> out) {
  if (width == 0 || height == 0) return;
  // Sizes are checked by division, so width*height cannot overflow. Buffers that are too short
  // leave out untouched.
  if (pixels.size() / kTrueColourPixelSize / width < height || out.size() / width < height) return;
  PixelRowConverter converter(width, dither);
  for (std::size_t y = 0; y < height; ++y)
    converter.Row(&pixels[y * width * kTrueColourPixelSize], &out[y * width]);
}

void IndicesToPixels(std::span<const PaletteIndex> indices, std::span<std::uint8_t> out) {
  const auto& palette = Tables().palette;
  // Converts only as many pixels as both spans hold.
  const std::size_t count = std::min(indices.size(), out.size() / kTrueColourPixelSize);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* p = &out[i * kTrueColourPixelSize];
    const PaletteIndex index = indices[i];
    if (index == kTransparent) {
      p[0] = p[1] = p[2] = 0, p[3] = 255, p[4] = 0;
    } else if (index == kShadow) {
      p[0] = p[1] = p[2] = 0, p[3] = 0, p[4] = 255;
    } else {
      p[0] = palette[index].blue, p[1] = palette[index].green, p[2] = palette[index].red, p[3] = p[4] = 0;
    }
  }
}

}  // namespace arbor
