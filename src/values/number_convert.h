// Conversions of number operands to integers, shared by every subsystem.
// "Nearest" is the floating-point unit's default rounding: to the nearest
// integer, ties to the even one. Every double-to-integer cast is guarded:
// out-of-range values never reach the cast.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace arbor {

// Integer: a NaN or a value outside the 32-bit range gives the "integer
// indefinite" 0x80000000, as the floating-point unit stores it.
// On x86 this is the processor's own conversion, which gives exactly that
// (and saves a library call on every list index and integer operand).
inline std::int32_t RoundToInt32(double value) {
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(value));
#else
  double r = std::nearbyint(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
  return static_cast<std::int32_t>(r);
#endif
}

// The same at 64 bits: NaN or out of range gives 0x8000000000000000.
inline std::int64_t RoundToInt64(double value) {
#if defined(__SSE2__) && defined(__x86_64__)
  return _mm_cvtsd_si64(_mm_set_sd(value));
#else
  double r = std::nearbyint(value);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<std::int64_t>(r);
#endif
}

// Unsigned bits (the bit operations): the low 32 bits of the 64-bit nearest
// integer, so -1 gives 0xFFFFFFFF and 2^32 + 5 gives 5. NaN and values
// beyond 64 bits give 0 (the low half of the indefinite value).
inline std::uint32_t ToUnsignedBits(double value) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(RoundToInt64(value)));
}

// Positions and sizes in icon units of 32 pixels.
inline std::int32_t ToPixels(double icons) { return RoundToInt32(icons * 32.0); }
inline double PixelsToNumber(std::int32_t pixels) { return pixels * 0.03125; }

// Durations in seconds.
inline std::int32_t ToMilliseconds(double seconds) { return RoundToInt32(seconds * 1000.0); }
inline double MillisecondsToNumber(std::int32_t ms) { return ms * 0.001; }

inline std::int32_t ToSixtyFourths(double value) { return RoundToInt32(value * 64.0); }

// Seconds in ticks of the 18.2 Hz clock that timeouts count in.
inline std::int32_t ToTicks(double seconds) { return RoundToInt32(seconds * 18.20648); }

// 0..1 to a colour byte. Results below 0 (and NaN) give 0, above 255 give
// 255, however large: the raw integer conversion would turn a huge value
// into the indefinite (negative) integer and so into 0.
inline std::uint8_t ToColourByte(double value) {
  double r = std::nearbyint(value * 255.0);
  if (!(r > 0)) return 0;
  if (r >= 255) return 255;
  return static_cast<std::uint8_t>(r);
}

// Seconds since 1601-01-01 to a file time in 100-ns units. Negative and NaN
// give 0; beyond the 64-bit range the largest file time (rather than the
// indefinite value, which is negative and would give 0).
inline constexpr double kFileTimeUnitsPerSecond = 1e7;
inline std::int64_t ToFileTime(double seconds) {
  double r = std::nearbyint(seconds * kFileTimeUnitsPerSecond);
  if (!(r > 0)) return 0;
  if (r >= 9223372036854775808.0) return INT64_MAX;
  return static_cast<std::int64_t>(r);
}
inline double FileTimeToNumber(std::int64_t file_time) { return static_cast<double>(file_time) * 1e-7; }

}  // namespace arbor
