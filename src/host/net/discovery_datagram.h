// The datagrams by which endpoints find each other: a probe asks who
// announces a key, an answer gives an endpoint's port and announcement.
// Both travel as single UDP datagrams, on the endpoints' own sockets and on
// the discovery port, and come from anybody: reading one is a pure function
// that refuses whatever is not exactly one of them.
//
// Layout, little-endian:
//   probe:  magic "ArbN", version, 1, sender (8), round (8), key size (2), key
//   answer: magic "ArbN", version, 2, sender (8), round (8), port (2),
//           announcement size (2), announcement
// `sender` is the writing endpoint's random id (so that an endpoint ignores
// its own probes and counts each announcer once); `round` is the prober's
// random number for one Discover, which the answer repeats (so that late
// answers to an earlier round, and answers nobody asked for, are dropped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/net.h"

namespace arbor {

inline constexpr std::uint8_t kDiscoveryMagic[4] = {'A', 'r', 'b', 'N'};
inline constexpr std::uint8_t kDiscoveryVersion = 1;
// Keys are a program's identity: a few bytes, never more than this.
inline constexpr std::size_t kMaxDiscoveryKey = 256;
inline constexpr std::size_t kProbeHeaderBytes = 4 + 1 + 1 + 8 + 8 + 2;
inline constexpr std::size_t kAnswerHeaderBytes = 4 + 1 + 1 + 8 + 8 + 2 + 2;
inline constexpr std::size_t kMaxDiscoveryDatagram = kAnswerHeaderBytes + kNetMaxAnnouncement;

enum class DiscoveryKind : std::uint8_t { Malformed, Probe, Answer };

struct DiscoveryMessage {
  DiscoveryKind kind = DiscoveryKind::Malformed;
  std::uint64_t sender = 0;
  std::uint64_t round = 0;
  std::uint16_t port = 0;            // Answer: the announcer's endpoint port
  std::vector<std::uint8_t> bytes;   // Probe: the key; Answer: the announcement
};

// What `datagram` is; Malformed for anything that is not exactly a probe or
// an answer of this version with sizes in bounds (a non-empty key of at
// most kMaxDiscoveryKey bytes, a non-empty announcement of at most
// kNetMaxAnnouncement, a port above 0, nothing after them).
DiscoveryMessage ParseDiscovery(std::span<const std::uint8_t> datagram);

// The datagrams; empty when the key or announcement is out of bounds.
std::vector<std::uint8_t> WriteProbe(std::uint64_t sender, std::uint64_t round, std::span<const std::uint8_t> key);
std::vector<std::uint8_t> WriteAnswer(std::uint64_t sender, std::uint64_t round, std::uint16_t port,
                                      std::span<const std::uint8_t> announcement);

}  // namespace arbor
