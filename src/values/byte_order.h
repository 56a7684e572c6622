// Little-endian numbers: images, bitmaps, icons, sprites and every other
// file the player reads or writes store them this way.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace arbor {

// Reads; the caller has checked the bounds.
inline std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline double ReadF64(const std::uint8_t* p) {
  std::uint64_t bits = ReadU32(p) | (static_cast<std::uint64_t>(ReadU32(p + 4)) << 32);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, value);
  PutU16(out, value >> 16);
}

inline void PutF64(std::vector<std::uint8_t>& out, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(out, static_cast<std::uint32_t>(bits));
  PutU32(out, static_cast<std::uint32_t>(bits >> 32));
}

// Overwrites four bytes already in `out` (a size known only at the end).
inline void SetU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (std::size_t k = 0; k < 4 && at + k < out.size(); ++k) out[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

}  // namespace arbor
