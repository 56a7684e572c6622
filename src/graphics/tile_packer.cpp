#include "graphics/tile_packer.h"

#include <algorithm>

namespace arbor {
namespace {

constexpr unsigned kLongRun = 22;  // what a run count of 0 stands for

std::size_t EffectiveRowWidth(std::size_t row_width, std::size_t pixel_count) {
  return (row_width > pixel_count || row_width < 2) ? pixel_count : row_width;
}

// Collects flag bits into 16-bit words. A word is written out, followed by
// the literals whose flags it holds, only when a further bit needs a new
// word: that is where the reader fetches it.
class FlagStreamWriter {
 public:
  explicit FlagStreamWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Bit(unsigned bit) {
    if (used_ == 16) Flush();
    if (used_ < 0) used_ = 0, word_ = 0;
    word_ |= (bit & 1u) << used_;
    ++used_;
  }
  void Bits(int count, unsigned value) {
    for (int i = 0; i < count; ++i) Bit(value >> i);
  }
  void Literal(std::uint8_t value) {
    Bit(0);
    literals_.push_back(value);
  }
  void Flush() {
    if (used_ < 0) return;
    out_.push_back(static_cast<std::uint8_t>(word_));
    out_.push_back(static_cast<std::uint8_t>(word_ >> 8));
    out_.insert(out_.end(), literals_.begin(), literals_.end());
    literals_.clear();
    used_ = -1;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::vector<std::uint8_t> literals_;
  unsigned word_ = 0;
  int used_ = -1;  // bits in the open word; -1: no word open
};

// A run of `count` pixels as codes `prefix` + n, with n = 0 for 22 and a
// single last pixel as `single`. (prefix 1,0,1 / single 1,0,0 repeats the
// previous pixel; 1,1,1 / 1,1,0 copies from the row above.)
void EmitRun(FlagStreamWriter& out, std::size_t count, unsigned prefix, unsigned single) {
  while (count > 1) {
    out.Bits(3, prefix);
    if (count < kLongRun) {
      const std::size_t n = std::min<std::size_t>(count, 7);
      out.Bits(3, static_cast<unsigned>(n));
      count -= n;
    } else {
      out.Bits(3, 0);
      count -= kLongRun;
    }
  }
  if (count == 1) out.Bits(3, single);
}

// Bit patterns, lowest bit first as they are read.
constexpr unsigned kRepeatRun = 0b101;    // 1,0,1
constexpr unsigned kRepeatOne = 0b001;    // 1,0,0
constexpr unsigned kAboveRun = 0b111;     // 1,1,1
constexpr unsigned kAboveOne = 0b011;     // 1,1,0

}  // namespace

TileUnpackResult TileUnpack(std::span<std::uint8_t> dest, std::span<const std::uint8_t> source,
                            std::size_t pixel_count, std::size_t row_width) {
  const std::size_t count = std::min(pixel_count, dest.size());
  const std::size_t width = EffectiveRowWidth(row_width, pixel_count);
  FlagStreamReader in(source);
  TileUnpackResult result;
  bool before_start = false;
  std::size_t pos = 0;
  // The data was trusted to stay inside the tile and behind the first pixel;
  // here anything outside reads as Transparent and is reported.
  auto back = [&](std::size_t distance) -> std::uint8_t {
    if (distance == 0 || distance > pos) {  // 0: a row of one pixel has no pixel above-right
      before_start = true;
      return 0;
    }
    return dest[pos - distance];
  };
  auto put = [&](std::uint8_t value) {
    if (pos < count) dest[pos++] = value;
  };
  bool ended = false;
  while (pos < count) {
    unsigned bit, code, n;
    if (!in.Bit(bit)) {
      ended = true;
      break;
    }
    if (bit == 0) {
      unsigned byte;
      if (!in.Byte(byte)) {
        ended = true;
        break;
      }
      put(static_cast<std::uint8_t>(byte));
      continue;
    }
    if (!in.Bits(2, code)) {
      ended = true;
      break;
    }
    // The second flag chooses the row above over the previous pixel, the
    // third a counted run over a single pixel.
    const bool above = code & 1;
    if ((code & 2) == 0) {
      put(back(above ? width : 1));
      continue;
    }
    if (!in.Bits(3, n)) {
      ended = true;
      break;
    }
    if (n == 1) {
      put(back(above ? width - 1 : 2));
      continue;
    }
    if (n == 0) n = kLongRun;
    // Runs past the last pixel are cut; pixels copied from the row above are
    // copied one by one, since the run may overlap what it copies.
    for (unsigned k = 0; k < n && pos < count; ++k) put(back(above ? width : 1));
  }
  if (ended) std::fill(dest.begin() + static_cast<std::ptrdiff_t>(pos), dest.begin() + static_cast<std::ptrdiff_t>(count), 0);
  result.consumed = in.Position();
  result.ok = !ended && !before_start;
  return result;
}

std::vector<std::uint8_t> TilePack(std::span<const std::uint8_t> pixels, std::size_t row_width) {
  std::vector<std::uint8_t> packed;
  const std::size_t count = pixels.size();
  if (count == 0) return packed;
  const std::size_t width = EffectiveRowWidth(row_width, count);
  FlagStreamWriter out(packed);

  auto repeat_run = [&](std::size_t pos) {
    std::size_t r = 0;
    while (pos + r < count && pixels[pos + r] == pixels[pos - 1]) ++r;
    return r;
  };
  auto above_run = [&](std::size_t pos) {
    std::size_t u = 0;
    while (pos + u < count && pixels[pos + u] == pixels[pos + u - width]) ++u;
    return u;
  };

  out.Literal(pixels[0]);
  std::size_t pos = 1;
  // The first steps (a step may be a whole run) use no row-above codes; after
  // them at least one full row lies behind.
  for (std::size_t step = 0; step < width && pos < count; ++step) {
    if (const std::size_t r = repeat_run(pos); r > 0) {
      EmitRun(out, r, kRepeatRun, kRepeatOne);
      pos += r;
    } else if (pos >= 2 && pixels[pos] == pixels[pos - 2]) {
      out.Bits(6, kRepeatRun | (1u << 3));
      ++pos;
    } else {
      out.Literal(pixels[pos]);
      ++pos;
    }
  }
  while (pos < count) {
    const std::size_t r = repeat_run(pos);
    const std::size_t u = above_run(pos);
    if (r == 0 && u == 0) {
      if (pixels[pos] == pixels[pos - 2])
        out.Bits(6, kRepeatRun | (1u << 3));
      else if (pixels[pos] == pixels[pos - width + 1])
        out.Bits(6, kAboveRun | (1u << 3));
      else
        out.Literal(pixels[pos]);
      ++pos;
    } else if (u > r) {
      EmitRun(out, u, kAboveRun, kAboveOne);
      pos += u;
    } else {
      EmitRun(out, r, kRepeatRun, kRepeatOne);
      pos += r;
    }
  }
  out.Flush();
  return packed;
}

}  // namespace arbor
