// The network rules that need no network: unique names, the choice of a
// connection by name, the packing of session values, the application id
// and the countdowns of the tick. Pure functions; the session applies them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace arbor {

// Player slots 0..kPlayerSlots-1; one player per slot.
inline constexpr int kPlayerSlots = 1024;
inline constexpr int kSessionValues = 8;
inline constexpr std::int32_t kMaxSessionPlayers = 0xFFFFF;

// Trailing spaces, tabs and digits go; an empty result is "#"; a name
// already taken gets " 2", " 3", ... until it is free.
std::string UniqueName(std::string_view wanted, const std::vector<std::string>& taken);

// The connection `operand` (trimmed; `upper` is its upper-case form) names:
// an exact match, then a match in upper case, then the first connection that
// contains a word of the operand ("IPX", "TCP", "MODEM", then the serial
// words); -1 without one.
int ChooseConnection(std::string_view operand, std::string_view upper, const std::vector<std::string>& names);

// A session slot holds value + 16384 in its low 15 bits and a flag on top.
std::uint16_t WithSessionValue(std::uint16_t slot, double value);  // clamped -16384..16383
constexpr std::uint16_t WithSessionFlag(std::uint16_t slot, bool flag) {
  return static_cast<std::uint16_t>(flag ? slot | 0x8000u : slot & 0x7FFFu);
}
constexpr double SessionValueOf(std::uint16_t slot) { return static_cast<double>(slot & 0x7FFF) - 16384; }
constexpr bool SessionFlagOf(std::uint16_t slot) { return slot >= 0x8000u; }
// The slots before any value is set: all values 0, no flags.
inline constexpr std::uint16_t kSessionSlotZero = 16384;

// Copies of one program meet; copies of others do not: the caption's
// characters added in turn to bytes 4..9 of a fixed template.
using AppId = std::array<std::uint8_t, 16>;
AppId AppIdFromCaption(std::string_view caption);

// The tick's countdowns: the session refresh (every 37 ticks while an
// endpoint is open), the wait before the session list is fetched again,
// and the wait before the own address is asked again.
inline constexpr int kRefreshCountdown = 36;
inline constexpr int kSessionsWaitFound = 9;
inline constexpr int kSessionsWaitNone = 2;
inline constexpr int kSessionsWaitBusy = 90;
inline constexpr int kAddressWait = 54;

struct NetClock {
  int refresh = kRefreshCountdown;
  int sessions_wait = 0;
  int address_wait = 0;
  friend bool operator==(const NetClock&, const NetClock&) = default;
};

struct NetClockStep {
  NetClock clock;
  bool refresh = false;  // this tick re-reads the session description
};

constexpr NetClockStep TickNetClock(NetClock c, bool endpoint_open) {
  bool refresh = false;
  if (endpoint_open) {
    refresh = c.refresh == 0;
    c.refresh = refresh ? kRefreshCountdown : c.refresh - 1;
  }
  if (c.sessions_wait > 0) --c.sessions_wait;
  if (c.address_wait > 0) --c.address_wait;
  return {c, refresh};
}

enum class SessionsFetch { Found, None, Busy };
constexpr NetClock AfterSessionsFetch(NetClock c, SessionsFetch fetch) {
  c.sessions_wait = fetch == SessionsFetch::Found ? kSessionsWaitFound
                    : fetch == SessionsFetch::None ? kSessionsWaitNone
                                                   : kSessionsWaitBusy;
  return c;
}
constexpr NetClock AfterAddressAsked(NetClock c) {
  c.address_wait = kAddressWait;
  return c;
}

}  // namespace arbor
