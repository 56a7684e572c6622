// The pixel packing of icons, pictures and sprite phases: literal bytes,
// runs of the previous pixel, copies from the row above and from two pixels
// back, coded with flag bits in 16-bit words interleaved with the literals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace arbor {

// Reads flag bits (lowest first) and bytes from one stream. A flag word is
// fetched from the current position when a bit is needed and the previous
// word is used up, so each word is followed by the literals its flags name.
class FlagStreamReader {
 public:
  explicit FlagStreamReader(std::span<const std::uint8_t> source) : source_(source) {}
  // False when the stream has no further word (or byte).
  bool Bit(unsigned& bit) {
    if (flags_ > 1) {
      bit = flags_ & 1;
      flags_ >>= 1;
      return true;
    }
    if (source_.size() - pos_ < 2) return false;
    const unsigned word = source_[pos_] | (source_[pos_ + 1] << 8);
    pos_ += 2;
    bit = word & 1;
    flags_ = (word >> 1) | 0x8000;  // the top bit marks the word as used up
    return true;
  }
  bool Bits(int count, unsigned& value) {  // lowest bit first
    value = 0;
    for (int i = 0; i < count; ++i) {
      unsigned bit;
      if (!Bit(bit)) return false;
      value |= bit << i;
    }
    return true;
  }
  bool Byte(unsigned& byte) {
    if (pos_ >= source_.size()) return false;
    byte = source_[pos_++];
    return true;
  }
  std::size_t Position() const { return pos_; }

 private:
  std::span<const std::uint8_t> source_;
  std::size_t pos_ = 0;
  unsigned flags_ = 1;
};

struct TileUnpackResult {
  std::size_t consumed = 0;  // stream bytes read
  // False when the stream ended before the pixels did (the rest of the
  // destination is then Transparent) or a code referred to a pixel before
  // the start (read as Transparent).
  bool ok = false;
};

// Unpacks `pixel_count` pixels with rows of `row_width` (taken as the pixel
// count when it is above it or below 2) into `dest`.
//
// Never reads outside `source` and never writes outside the first
// min(pixel_count, dest.size()) bytes of `dest`, whatever the stream says:
// a run that would go past them is cut there (its codes are still consumed,
// so `consumed` is the size a packer gave the record).
TileUnpackResult TileUnpack(std::span<std::uint8_t> dest, std::span<const std::uint8_t> source,
                            std::size_t pixel_count, std::size_t row_width);

// Packs all of `pixels` in rows of `row_width`; TileUnpack gives them back
// and consumes exactly the returned bytes.
std::vector<std::uint8_t> TilePack(std::span<const std::uint8_t> pixels, std::size_t row_width);

}  // namespace arbor
