/*
 * Turns discovery datagrams into DiscoveryMessage values and back, with every field little-endian.
 * ParseDiscovery checks length, magic, version and type before reading further, and leaves kind
 * Malformed on any early return even when sender or round were already filled in. WriteProbe and
 * WriteAnswer share Header and return empty rather than write an out-of-bounds body.
 */
#include "host/net/discovery_datagram.h"

#include <algorithm>

namespace arbor {
namespace {

constexpr std::uint8_t kProbeType = 1;
constexpr std::uint8_t kAnswerType = 2;

void PutLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads without bounds checks; callers must first make sure at + bytes fits inside `in`.
std::uint64_t GetLe(std::span<const std::uint8_t> in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{in[at + i]} << (8 * i);
  return value;
}

std::vector<std::uint8_t> Header(std::uint8_t type, std::uint64_t sender, std::uint64_t round) {
  std::vector<std::uint8_t> out(std::begin(kDiscoveryMagic), std::end(kDiscoveryMagic));
  out.push_back(kDiscoveryVersion);
  out.push_back(type);
  PutLe(out, sender, 8);
  PutLe(out, round, 8);
  return out;
}

}  // namespace

DiscoveryMessage ParseDiscovery(std::span<const std::uint8_t> datagram) {
  DiscoveryMessage m;
  // The probe header's 24 bytes cover every fixed field read below before the type is known,
  // including a probe's key size at 22.
  if (datagram.size() < kProbeHeaderBytes || datagram.size() > kMaxDiscoveryDatagram) return m;
  if (!std::equal(std::begin(kDiscoveryMagic), std::end(kDiscoveryMagic), datagram.begin())) return m;
  if (datagram[4] != kDiscoveryVersion) return m;
  const std::uint8_t type = datagram[5];
  m.sender = GetLe(datagram, 6, 8);
  m.round = GetLe(datagram, 14, 8);
  std::size_t size_at = 22, limit = kMaxDiscoveryKey;
  if (type == kAnswerType) {
    if (datagram.size() < kAnswerHeaderBytes) return m;
    m.port = static_cast<std::uint16_t>(GetLe(datagram, 22, 2));
    if (m.port == 0) return m;
    size_at = 24;
    limit = kNetMaxAnnouncement;
  } else if (type != kProbeType) {
    return m;
  }
  // Example: a probe with a 3-byte key has its size at 22 and its body at 24, and must be exactly
  // 27 bytes long, so any trailing byte is refused.
  const std::size_t size = GetLe(datagram, size_at, 2);
  const std::size_t body = size_at + 2;
  if (size == 0 || size > limit || datagram.size() != body + size) return m;
  // The exact-length check above means the rest of the datagram is the key or announcement.
  m.bytes.assign(datagram.begin() + body, datagram.end());
  m.kind = type == kAnswerType ? DiscoveryKind::Answer : DiscoveryKind::Probe;
  return m;
}

std::vector<std::uint8_t> WriteProbe(std::uint64_t sender, std::uint64_t round, std::span<const std::uint8_t> key) {
  if (key.empty() || key.size() > kMaxDiscoveryKey) return {};
  std::vector<std::uint8_t> out = Header(kProbeType, sender, round);
  PutLe(out, key.size(), 2);
  out.insert(out.end(), key.begin(), key.end());
  return out;
}

std::vector<std::uint8_t> WriteAnswer(std::uint64_t sender, std::uint64_t round, std::uint16_t port,
                                      std::span<const std::uint8_t> announcement) {
  if (announcement.empty() || announcement.size() > kNetMaxAnnouncement || port == 0) return {};
  std::vector<std::uint8_t> out = Header(kAnswerType, sender, round);
  PutLe(out, port, 2);
  PutLe(out, announcement.size(), 2);
  out.insert(out.end(), announcement.begin(), announcement.end());
  return out;
}

}  // namespace arbor
