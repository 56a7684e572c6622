// The packets the copies of a program exchange. Every packet starts with
// the same header: "ArbN", a version byte, a kind byte and the session's
// instance id (8 bytes), all numbers little-endian. What follows depends on
// the kind; a packet that is short, too long for what it says, or carries
// more than its kind allows does not parse.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace arbor {

inline constexpr std::uint8_t kNetVersion = 1;
inline constexpr std::size_t kNetHeaderBytes = 14;
// Session, player and connection names and endpoint addresses.
inline constexpr std::size_t kNetMaxName = 255;
inline constexpr std::size_t kNetMaxAddress = 255;
inline constexpr std::size_t kNetMaxMembers = 1024;
inline constexpr std::size_t kNetMaxPlayers = 1024;

enum class PacketKind : std::uint8_t {
  Announcement = 1,  // host -> discovery: name, player count, maximum
  Join,              // joiner -> host: the joiner's address
  Welcome,           // host -> joiner: its member id, the session, the members, the players
  Refuse,            // host -> joiner: no room, or no longer the host
  Hello,             // joiner -> each other member: its member id and address
  Description,       // host -> members: maximum players and the eight value slots
  PlayerAdd,         // member -> host: a player for this copy, with the slot it asks for
  PlayerUpdate,      // member -> host: its player's new name or slot
  PlayerRemove,      // member -> host: its player is gone
  PlayerInfo,        // host -> members: a player as the session has it
  PlayerGone,        // host -> members: a player left
  Message,           // member -> member: a program's message to one player (id) or all (0)
};

struct SessionDesc {
  std::string name;
  std::uint32_t max_players = 0;  // 0: no limit
  std::array<std::uint16_t, 8> slots{};
  friend bool operator==(const SessionDesc&, const SessionDesc&) = default;
};

struct NetPlayer {
  std::uint32_t id = 0;     // handed out by the host; 0 while asked for
  std::uint32_t owner = 0;  // the member id of the copy it belongs to
  std::uint16_t slot = 0;
  std::string name;
  friend bool operator==(const NetPlayer&, const NetPlayer&) = default;
};

struct NetMember {
  std::uint32_t id = 0;
  std::string address;
};

struct PacketHeader {
  PacketKind kind{};
  std::uint64_t instance = 0;
};

struct Announcement {
  std::string name;
  std::uint32_t players = 0;
  std::uint32_t max_players = 0;
};

struct Welcome {
  std::uint32_t member_id = 0;  // the joiner's
  std::uint32_t host_id = 0;
  SessionDesc desc;
  std::vector<NetMember> members;  // the host among them, the joiner not
  std::vector<NetPlayer> players;
};

struct PlayerAsk {  // PlayerAdd, PlayerUpdate and PlayerRemove
  std::uint32_t id = 0;  // 0 for PlayerAdd
  std::uint16_t slot = 0;
  std::string name;
};

struct MessagePacket {
  std::uint32_t target = 0;  // a player id, 0 for all
  std::span<const std::uint8_t> payload;
};

// Writing: the header, then the kind's fields.
std::vector<std::uint8_t> PacketStart(PacketKind kind, std::uint64_t instance);
std::vector<std::uint8_t> AnnouncementPacket(std::uint64_t instance, const Announcement& a);
std::vector<std::uint8_t> JoinPacket(std::uint64_t instance, std::string_view address);
std::vector<std::uint8_t> WelcomePacket(std::uint64_t instance, const Welcome& w);
std::vector<std::uint8_t> HelloPacket(std::uint64_t instance, const NetMember& me);
std::vector<std::uint8_t> DescriptionPacket(std::uint64_t instance, const SessionDesc& desc);
std::vector<std::uint8_t> PlayerAskPacket(PacketKind kind, std::uint64_t instance, const PlayerAsk& ask);
std::vector<std::uint8_t> PlayerInfoPacket(std::uint64_t instance, const NetPlayer& player);
std::vector<std::uint8_t> PlayerGonePacket(std::uint64_t instance, std::uint32_t id);
std::vector<std::uint8_t> MessagePacketBytes(std::uint64_t instance, std::uint32_t target,
                                             std::span<const std::uint8_t> payload);

// Reading: nothing unless the packet is well formed. The body is what
// follows the header.
std::optional<PacketHeader> ParseHeader(std::span<const std::uint8_t> packet);
std::optional<Announcement> ParseAnnouncement(std::span<const std::uint8_t> body);
std::optional<std::string> ParseAddress(std::span<const std::uint8_t> body);  // Join
std::optional<Welcome> ParseWelcome(std::span<const std::uint8_t> body);
std::optional<NetMember> ParseHello(std::span<const std::uint8_t> body);
std::optional<SessionDesc> ParseDescription(std::span<const std::uint8_t> body);  // without the name
std::optional<PlayerAsk> ParsePlayerAsk(PacketKind kind, std::span<const std::uint8_t> body);
std::optional<NetPlayer> ParsePlayerInfo(std::span<const std::uint8_t> body);
std::optional<std::uint32_t> ParsePlayerGone(std::span<const std::uint8_t> body);
std::optional<MessagePacket> ParseMessage(std::span<const std::uint8_t> body);
bool ParseEmpty(std::span<const std::uint8_t> body);  // Refuse

}  // namespace arbor
