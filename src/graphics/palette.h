// The fixed 224-colour palette that every 2D image indexes, and the
// conversions between colour numbers, true colour and palette indices.
//
// The tables are the same for every program and never change, so they are
// built once per process on first use and shared read-only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace arbor {

using PaletteIndex = std::uint8_t;
// 0x00BBGGRR, or one of the two reserved values below.
using ColourNumber = std::uint32_t;

inline constexpr PaletteIndex kTransparent = 0;
inline constexpr PaletteIndex kShadow = 1;
inline constexpr PaletteIndex kBlack = 223;
inline constexpr PaletteIndex kWhite = 212;
inline constexpr int kPaletteColours = 224;  // entries 224..255 are black and never produced

inline constexpr ColourNumber kTransparentColour = 0xFF000000u;
inline constexpr ColourNumber kShadowColour = 0x70000000u;

// One colour table entry in bitmap file order.
struct PaletteEntry {
  std::uint8_t blue;
  std::uint8_t green;
  std::uint8_t red;
  std::uint8_t reserved;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

inline constexpr std::size_t kColourCubeSize = 64 * 64 * 64;
using ColourCubeTable = std::array<PaletteIndex, kColourCubeSize>;

const std::array<PaletteEntry, 256>& StandardPalette();
// A colour as a 32-bit screen pixel, 0x00RRGGBB.
inline std::uint32_t ScreenPixel(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return red << 16 | green << 8 | blue;
}
inline std::uint32_t ScreenPixel(const PaletteEntry& e) { return ScreenPixel(e.red, e.green, e.blue); }
// The ColourNumber of each index (0xFF000000 and 0x70000000 for 0 and 1).
const std::array<ColourNumber, 256>& ColourNumberTable();
// The next darker shade of each index (223 for the darkest and the specials).
const std::array<PaletteIndex, 256>& DarkerShade();
// The nearest opaque index of each colour reduced to 6 bits a channel, at
// (b >> 2) * 4096 + (g >> 2) * 64 + (r >> 2).
const ColourCubeTable& ColourCube();

// Builds every table now rather than on first use (start-up calls it, so
// that the first drawing does not pay for the cube).
void BuildPaletteTables();

// The cube by its rule: the nearest of entries 2..223 in the sum of channel
// distances, the lowest index on ties.
void ComputeColourCube(ColourCubeTable& cube);

PaletteIndex ColourToIndex(ColourNumber colour);
ColourNumber IndexToColour(PaletteIndex index);
PaletteIndex TrueColourToIndex(std::uint8_t blue, std::uint8_t green, std::uint8_t red);

// The packed colour cube as the executable carried it: a 6-byte header, then
// a stream of flag words and bytes with back references. Unpacks into
// `dest` and returns the bytes produced; stops when `dest` is full, at the
// end marker, when the source runs out, or at a reference before the start.
std::size_t UnpackResource(std::span<const std::uint8_t> source, std::span<std::uint8_t> dest);
// Unpacks a whole resource (header included) into the cube; false unless it
// fills the cube exactly.
bool UnpackColourCubeResource(std::span<const std::uint8_t> resource, ColourCubeTable& cube);

// Maps the colours of an image file's own colour table to palette indices.
using FileColourMap = std::array<PaletteIndex, 256>;
// The number of colours in a file's table: its colours-used value, or 2 to
// the power of its bits per pixel when that is 0.
std::uint64_t FileColourCount(std::uint32_t colours_used, int bits_per_pixel);
// `colour_table` holds 4-byte entries (blue, green, red, reserved). An entry
// equal to palette entry 0 or 1 (reserved byte included) maps to Transparent
// or Shadow, the others to their nearest colour; map entries past the table
// become 223. A table of 0 or more than 256 entries leaves the map as it was
// (a file that claims more colours than an index can address keeps the map
// of the file read before it).
void BuildFileColourMap(FileColourMap& map, std::span<const std::uint8_t> colour_table);

// True-colour pixels of 5 bytes: blue, green, red, transparency, shadow.
inline constexpr std::size_t kTrueColourPixelSize = 5;

// Converts rows of 5-byte pixels to indices one row at a time, carrying the
// error diffusion from row to row. Rows go in storage order (row 0 first).
class PixelRowConverter {
 public:
  PixelRowConverter(std::size_t width, bool dither);
  // `pixels` holds width 5-byte pixels, `out` width indices.
  void Row(const std::uint8_t* pixels, PaletteIndex* out);

 private:
  std::size_t width_;
  bool dither_;
  // Per column and channel (blue, green, red): the error left by the pixel
  // above, or by the one to the left once this row has passed it. Two spare
  // columns at the ends read as zero.
  std::vector<std::int32_t> errors_;
};

// `pixels` holds width * height 5-byte pixels, `out` width * height indices.
void PixelsToIndices(std::span<const std::uint8_t> pixels, std::size_t width, std::size_t height,
                     bool dither, std::span<PaletteIndex> out);
// The reverse: 5-byte pixels of `indices` into `out` (5 bytes each).
void IndicesToPixels(std::span<const PaletteIndex> indices, std::span<std::uint8_t> out);

}  // namespace arbor
