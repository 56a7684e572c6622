/*
 * Builds and parses the byte packets declared in the header. Each builder starts from
 * PacketStart's 14-byte header and appends its fields with the Put helpers. Each parser receives
 * the body after ParseHeader has checked the header, and walks it with a single Reader. The
 * Reader's failure flag sticks, so a parser can read every field without checking each one and
 * decide once at the end through IfDone. A parse succeeds only when every field fit and no byte is
 * left over.
 */
#include "comm/net_protocol.h"

#include <algorithm>

#include "values/byte_order.h"

namespace arbor {
namespace {

// The four bytes every packet starts with; ParseHeader compares them byte by byte.
constexpr std::uint8_t kMagic[4] = {'A', 'r', 'b', 'N'};

// Writes the low 32 bits first, then the high 32 bits, so the whole value is little-endian like
// the rest of the packet; Reader::U64 reads the halves in the same order.
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  PutU32(out, static_cast<std::uint32_t>(value));
  PutU32(out, static_cast<std::uint32_t>(value >> 32));
}

// Names and addresses: a length byte, then the bytes; longer ones are cut.
void PutName(std::vector<std::uint8_t>& out, std::string_view name, std::size_t limit) {
  // The cap keeps the length inside one byte, since both limits are 255: a 300-byte name goes out
  // as length 255 followed by its first 255 bytes.
  const std::size_t n = std::min(name.size(), limit);
  out.push_back(static_cast<std::uint8_t>(n));
  out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
}

// Writes only the maximum and the eight slots. The session name travels separately in Welcome, and
// a Description packet carries no name at all.
void PutSlots(std::vector<std::uint8_t>& out, const SessionDesc& desc) {
  PutU32(out, desc.max_players);
  for (std::uint16_t slot : desc.slots) PutU16(out, slot);
}

// Writes 4 + 4 + 2 fixed bytes and then the name with its length byte, so a player record is at
// least 11 bytes; ParseWelcome relies on that minimum.
void PutPlayer(std::vector<std::uint8_t>& out, const NetPlayer& p) {
  PutU32(out, p.id);
  PutU32(out, p.owner);
  PutU16(out, p.slot);
  PutName(out, p.name, kNetMaxName);
}

// Every read checks what is left; after the first failure all reads fail.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  // Done needs both no failure and every byte consumed; this is how parsers reject trailing bytes.
  bool Done() const { return ok_ && at_ == bytes_.size(); }
  // Returns 0 after a failure, so count checks against Left also fail on a broken reader.
  std::size_t Left() const { return ok_ ? bytes_.size() - at_ : 0; }

  const std::uint8_t* Take(std::size_t n) {
    // Comparing the bytes left with n, instead of adding n to at_, cannot wrap for a huge n. at_
    // never passes the size, so the subtraction stays in range.
    if (!ok_ || bytes_.size() - at_ < n) {
      ok_ = false;
      return nullptr;
    }
    const std::uint8_t* p = bytes_.data() + at_;
    at_ += n;
    return p;
  }
  std::uint8_t U8() {
    const std::uint8_t* p = Take(1);
    // A failed read yields 0, so a short body reads as zeros until ok or Done reports it.
    return p ? *p : 0;
  }
  std::uint16_t U16() {
    const std::uint8_t* p = Take(2);
    return p ? ReadU16(p) : 0;
  }
  std::uint32_t U32() {
    const std::uint8_t* p = Take(4);
    return p ? ReadU32(p) : 0;
  }
  std::uint64_t U64() {
    // Reading the low half in its own statement fixes the order, because the operands of | are not
    // sequenced against each other.
    const std::uint64_t low = U32();
    return low | static_cast<std::uint64_t>(U32()) << 32;
  }
  std::string Name(std::size_t limit) {
    const std::size_t n = U8();
    // A bad length still goes on to Take, which then fails because ok_ is false, so nothing past
    // the length byte is consumed.
    if (n > limit) ok_ = false;
    const std::uint8_t* p = Take(n);
    // A length of 0 makes Take(0) succeed with an empty result, giving an empty string.
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
  }
  void Slots(SessionDesc& desc) {
    desc.max_players = U32();
    for (std::uint16_t& slot : desc.slots) slot = U16();
  }
  NetPlayer Player() {
    NetPlayer p;
    p.id = U32();
    p.owner = U32();
    p.slot = U16();
    p.name = Name(kNetMaxName);
    // Field checks come after all the reads. Id 0 marks an unassigned player, and the slot must be
    // below 1024; either failure fails the whole parse.
    if (p.id == 0 || p.slot >= kNetMaxPlayers) ok_ = false;
    return p;
  }
  std::span<const std::uint8_t> Rest() {
    // Takes everything left. After an earlier failure Left is 0 and Take fails, so the result is
    // an empty span.
    const std::size_t n = Left();
    const std::uint8_t* p = Take(n);
    // The span points into the reader's bytes and is valid only while the packet buffer lives.
    return p ? std::span(p, n) : std::span<const std::uint8_t>();
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// Wraps the value only when the reader neither failed nor left bytes unread.
template <typename T>
std::optional<T> IfDone(const Reader& r, T value) {
  return r.Done() ? std::optional<T>(std::move(value)) : std::nullopt;
}

}  // namespace

// Layout: 4 magic bytes, the version, the kind and the 8-byte instance, which makes the 14 bytes
// of kNetHeaderBytes.
std::vector<std::uint8_t> PacketStart(PacketKind kind, std::uint64_t instance) {
  std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
  out.push_back(kNetVersion);
  out.push_back(static_cast<std::uint8_t>(kind));
  PutU64(out, instance);
  return out;
}

std::vector<std::uint8_t> AnnouncementPacket(std::uint64_t instance, const Announcement& a) {
  std::vector<std::uint8_t> out = PacketStart(PacketKind::Announcement, instance);
  PutName(out, a.name, kNetMaxName);
  PutU32(out, a.players);
  PutU32(out, a.max_players);
  return out;
}

std::vector<std::uint8_t> JoinPacket(std::uint64_t instance, std::string_view address) {
  std::vector<std::uint8_t> out = PacketStart(PacketKind::Join, instance);
  PutName(out, address, kNetMaxAddress);
  return out;
}

std::vector<std::uint8_t> WelcomePacket(std::uint64_t instance, const Welcome& w) {
  std::vector<std::uint8_t> out = PacketStart(PacketKind::Welcome, instance);
  PutU32(out, w.member_id);
  PutU32(out, w.host_id);
  PutName(out, w.desc.name, kNetMaxName);
  PutSlots(out, w.desc);
  // Counts are capped before they are written, so the count field always matches the records that
  // follow; entries past 1024 are left out.
  const std::size_t members = std::min(w.members.size(), kNetMaxMembers);
  PutU16(out, static_cast<std::uint32_t>(members));
  for (std::size_t i = 0; i < members; ++i) {
    PutU32(out, w.members[i].id);
    PutName(out, w.members[i].address, kNetMaxAddress);
  }
  const std::size_t players = std::min(w.players.size(), kNetMaxPlayers);
  PutU16(out, static_cast<std::uint32_t>(players));
  for (std::size_t i = 0; i < players; ++i) PutPlayer(out, w.players[i]);
  return out;
}

std::vector<std::uint8_t> HelloPacket(std::uint64_t instance, const NetMember& me) {
  std::vector<std::uint8_t> out = PacketStart(PacketKind::Hello, instance);
  PutU32(out, me.id);
  PutName(out, me.address, kNetMaxAddress);
  return out;
}

std::vector<std::uint8_t> DescriptionPacket(std::uint64_t instance, const SessionDesc& desc) {
  std::vector<std::uint8_t> out = PacketStart(PacketKind::Description, instance);
  PutSlots(out, desc);
  return out;
}

// PlayerAdd carries no id because the host assigns it; PlayerRemove carries only the id;
// PlayerUpdate carries id, slot and name. ParsePlayerAsk reads the same three shapes.
std::vector<std::uint8_t> PlayerAskPacket(PacketKind kind, std::uint64_t instance, const PlayerAsk& ask) {
  std::vector<std::uint8_t> out = PacketStart(kind, instance);
  if (kind != PacketKind::PlayerAdd) PutU32(out, ask.id);
  if (kind == PacketKind::PlayerRemove) return out;
  PutU16(out, ask.slot);
  PutName(out, ask.name, kNetMaxName);
  return out;
}

std::vector<std::uint8_t> PlayerInfoPacket(std::uint64_t instance, const NetPlayer& player) {
  std::vector<std::uint8_t> out = PacketStart(PacketKind::PlayerInfo, instance);
  PutPlayer(out, player);
  return out;
}

std::vector<std::uint8_t> PlayerGonePacket(std::uint64_t instance, std::uint32_t id) {
  std::vector<std::uint8_t> out = PacketStart(PacketKind::PlayerGone, instance);
  PutU32(out, id);
  return out;
}

std::vector<std::uint8_t> MessagePacketBytes(std::uint64_t instance, std::uint32_t target,
                                             std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> out = PacketStart(PacketKind::Message, instance);
  PutU32(out, target);
  // The payload has no length of its own: it runs to the end of the packet, and ParseMessage takes
  // it with Rest.
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::optional<PacketHeader> ParseHeader(std::span<const std::uint8_t> packet) {
  // The size check comes first so that packet[4] and packet[5] are read only when they exist.
  if (packet.size() < kNetHeaderBytes || !std::equal(std::begin(kMagic), std::end(kMagic), packet.begin()) ||
      packet[4] != kNetVersion)
    return std::nullopt;
  const std::uint8_t kind = packet[5];
  // Kinds outside 1..12 (Announcement to Message) are refused, so the cast below always names an
  // enumerator.
  if (kind < static_cast<std::uint8_t>(PacketKind::Announcement) || kind > static_cast<std::uint8_t>(PacketKind::Message))
    return std::nullopt;
  // Bytes 6 to 13 hold the instance. The span is exactly 8 bytes long, so U64 cannot fail.
  Reader r(packet.subspan(6, 8));
  return PacketHeader{static_cast<PacketKind>(kind), r.U64()};
}

std::optional<Announcement> ParseAnnouncement(std::span<const std::uint8_t> body) {
  Reader r(body);
  Announcement a;
  a.name = r.Name(kNetMaxName);
  a.players = r.U32();
  a.max_players = r.U32();
  return IfDone(r, std::move(a));
}

std::optional<std::string> ParseAddress(std::span<const std::uint8_t> body) {
  Reader r(body);
  std::string address = r.Name(kNetMaxAddress);
  return IfDone(r, std::move(address));
}

std::optional<Welcome> ParseWelcome(std::span<const std::uint8_t> body) {
  Reader r(body);
  Welcome w;
  w.member_id = r.U32();
  w.host_id = r.U32();
  w.desc.name = r.Name(kNetMaxName);
  r.Slots(w.desc);
  const std::size_t members = r.U16();
  // Each record takes at least 5 bytes: a count beyond what is left is a lie.
  if (members > kNetMaxMembers || members * 5 > r.Left()) return std::nullopt;
  // The vector is resized only after the count check, so a forged count cannot cause a large
  // allocation.
  w.members.resize(members);
  for (NetMember& m : w.members) {
    m.id = r.U32();
    m.address = r.Name(kNetMaxAddress);
  }
  const std::size_t players = r.U16();
  // Example: 3 players need at least 33 bytes left, at 11 bytes per minimal record.
  if (players > kNetMaxPlayers || players * 11 > r.Left()) return std::nullopt;
  w.players.resize(players);
  for (NetPlayer& p : w.players) p = r.Player();
  // Zero ids are tested after all reads; IfDone still rejects any bytes left over.
  if (w.member_id == 0 || w.host_id == 0) return std::nullopt;
  return IfDone(r, std::move(w));
}

std::optional<NetMember> ParseHello(std::span<const std::uint8_t> body) {
  Reader r(body);
  NetMember m;
  m.id = r.U32();
  m.address = r.Name(kNetMaxAddress);
  if (m.id == 0) return std::nullopt;
  return IfDone(r, std::move(m));
}

std::optional<SessionDesc> ParseDescription(std::span<const std::uint8_t> body) {
  Reader r(body);
  SessionDesc desc;
  r.Slots(desc);
  return IfDone(r, std::move(desc));
}

std::optional<PlayerAsk> ParsePlayerAsk(PacketKind kind, std::span<const std::uint8_t> body) {
  Reader r(body);
  PlayerAsk ask;
  // These branches mirror PlayerAskPacket: PlayerAdd has no id, and PlayerRemove has nothing after
  // the id.
  if (kind != PacketKind::PlayerAdd) {
    ask.id = r.U32();
    if (ask.id == 0) return std::nullopt;
  }
  if (kind != PacketKind::PlayerRemove) {
    ask.slot = r.U16();
    ask.name = r.Name(kNetMaxName);
    if (ask.slot >= kNetMaxPlayers) return std::nullopt;
  }
  return IfDone(r, std::move(ask));
}

std::optional<NetPlayer> ParsePlayerInfo(std::span<const std::uint8_t> body) {
  Reader r(body);
  NetPlayer p = r.Player();
  return IfDone(r, std::move(p));
}

std::optional<std::uint32_t> ParsePlayerGone(std::span<const std::uint8_t> body) {
  Reader r(body);
  const std::uint32_t id = r.U32();
  if (id == 0) return std::nullopt;
  return IfDone(r, id);
}

std::optional<MessagePacket> ParseMessage(std::span<const std::uint8_t> body) {
  Reader r(body);
  MessagePacket m;
  m.target = r.U32();
  m.payload = r.Rest();
  // The payload still points into body, so the caller must keep the packet alive while it uses the
  // payload.
  return IfDone(r, m);
}

// Refuse has no body, so any byte after the header makes it malformed.
bool ParseEmpty(std::span<const std::uint8_t> body) { return body.empty(); }

}  // namespace arbor
