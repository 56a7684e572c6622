// Writers of the flag-word streams, for building test data by hand, and a
// packer of the colour cube resource format (the player only unpacks it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace arbor::test {

// Flag bits lowest first in 16-bit words; a word is followed in the stream by
// the bytes written while it was the current word.
class FlagWriter {
 public:
  void Bit(unsigned bit) {
    if (used_ == 16) Flush();
    if (used_ < 0) used_ = 0, word_ = 0;
    word_ |= (bit & 1u) << used_;
    ++used_;
  }
  void Bits(int count, unsigned value) {
    for (int i = 0; i < count; ++i) Bit(value >> i);
  }
  void Byte(std::uint8_t byte) { pending_.push_back(byte); }
  void Literal(std::uint8_t byte) {
    Bit(0);
    Byte(byte);
  }
  std::vector<std::uint8_t> Finish() {
    Flush();
    return out_;
  }

 private:
  void Flush() {
    if (used_ < 0) {
      out_.insert(out_.end(), pending_.begin(), pending_.end());
    } else {
      out_.push_back(static_cast<std::uint8_t>(word_));
      out_.push_back(static_cast<std::uint8_t>(word_ >> 8));
      out_.insert(out_.end(), pending_.begin(), pending_.end());
    }
    pending_.clear();
    used_ = -1;
  }
  std::vector<std::uint8_t> out_, pending_;
  unsigned word_ = 0;
  int used_ = -1;
};

// The bits that give each high offset part 1..31 (after the 0 that says one
// follows), found by running the unpacker's rule over every bit string.
inline const std::map<unsigned, std::vector<unsigned>>& HighPartCodes() {
  static const std::map<unsigned, std::vector<unsigned>> codes = [] {
    std::map<unsigned, std::vector<unsigned>> found;
    for (unsigned pattern = 0; pattern < 64; ++pattern) {
      std::vector<unsigned> bits;
      unsigned next = 0;
      auto bit = [&] {
        const unsigned b = (pattern >> (5 - next++)) & 1;
        bits.push_back(b);
        return b;
      };
      const unsigned a = bit(), b = bit(), c = bit();
      unsigned h = 4 * a + 2 * b + c;
      if (h < 2) {
        h += 1;
      } else {
        h = 2 * h + bit() - 1;
        if (h > 6) {
          h = 2 * h + bit() - 7;
          if (h > 13) h = 2 * h + bit() - 14;
        }
      }
      found.emplace(h, bits);
    }
    return found;
  }();
  return codes;
}

// Greedy packing with a hash of three bytes; lengths 3..279, offsets 1..8191.
inline std::vector<std::uint8_t> PackResource(std::span<const std::uint8_t> data) {
  FlagWriter out;
  const std::size_t n = data.size();
  constexpr std::size_t kMaxLength = 279, kMaxOffset = 8191, kChain = 24;
  std::vector<std::int64_t> head(1 << 16, -1), previous(n, -1);
  auto hash = [&](std::size_t i) {
    return ((data[i] * 506832829u) ^ (data[i + 1] * 2654435761u) ^ (data[i + 2] * 40503u)) & 0xFFFF;
  };
  auto insert = [&](std::size_t i) {
    if (i + 2 < n) {
      const unsigned h = hash(i);
      previous[i] = head[h];
      head[h] = static_cast<std::int64_t>(i);
    }
  };
  std::size_t pos = 0;
  while (pos < n) {
    std::size_t best_length = 0, best_offset = 0;
    if (pos + 2 < n) {
      std::int64_t candidate = head[hash(pos)];
      for (std::size_t k = 0; k < kChain && candidate >= 0; ++k, candidate = previous[candidate]) {
        const std::size_t offset = pos - static_cast<std::size_t>(candidate);
        if (offset > kMaxOffset) break;
        std::size_t length = 0;
        while (length < kMaxLength && pos + length < n && data[candidate + length] == data[pos + length]) ++length;
        if (length > best_length) best_length = length, best_offset = offset;
      }
    }
    if (best_length < 3) {
      out.Literal(data[pos]);
      insert(pos);
      ++pos;
      continue;
    }
    out.Bit(1);
    // Length: a raw value 2..25 in unary-ish bits; 7 escapes to a byte.
    unsigned raw;
    if (best_length <= 6)
      raw = static_cast<unsigned>(best_length);
    else if (best_length <= 24)
      raw = static_cast<unsigned>(best_length) + 1;
    else
      raw = 7;
    const unsigned first = raw & 1;
    out.Bit(first);
    for (unsigned length = first + 2;; length += 2) {
      if (length == raw) {
        out.Bit(0);
        break;
      }
      out.Bit(1);
      if (length >= 22) break;  // the reader adds the last 2 itself
    }
    if (raw == 7) out.Byte(static_cast<std::uint8_t>(best_length - 25));
    const unsigned high = static_cast<unsigned>(best_offset >> 8);
    if (high == 0) {
      out.Bit(1);
    } else {
      out.Bit(0);
      for (unsigned b : HighPartCodes().at(high)) out.Bit(b);
    }
    out.Byte(static_cast<std::uint8_t>(best_offset & 255));
    for (std::size_t k = 0; k < best_length; ++k) insert(pos + k);
    pos += best_length;
  }
  // The end marker: a match of raw length 7 whose byte is 255.
  out.Bit(1);
  out.Bits(4, 0b0111);  // 1, then 1, 1, 0
  out.Byte(255);
  return out.Finish();
}

}  // namespace arbor::test
