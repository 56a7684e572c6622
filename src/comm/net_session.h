// A program's network sessions: the connection it chose, the sessions it
// finds, the one it takes part in, the players, the eight session values
// and the messages. Each copy of a program keeps one of these; the copies
// of a session connect to each other (every member to every other), so
// messages go direct and the session outlives the copy that created it.
//
// The host (the copy that created the session, or took it over) hands out
// member and player ids, keeps the session description and answers joins;
// when it leaves, the remaining member that joined earliest becomes host
// with no vote: every member knows the same earliest one.
//
// Everything a peer sends is untrusted: a packet that does not parse, does
// not belong to the session, or comes from a copy that may not send it is
// dropped and counted, and changes nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/net_protocol.h"
#include "comm/net_rules.h"
#include "host/net.h"

namespace arbor {

// Limits on what peers can make this copy keep.
inline constexpr std::size_t kMaxFoundSessions = 256;
inline constexpr std::size_t kMaxStrangers = 64;       // connected, not yet introduced
// Messages wait in the inbox until the program reads them. A full inbox
// takes no more from the endpoint, which keeps them (and keeps the
// connections alive) until the program has read some: none is lost.
inline constexpr std::size_t kMaxInboxMessages = 65536;
inline constexpr std::size_t kMaxInboxBytes = 64u << 20;  // with kInboxEntryBytes each
inline constexpr std::size_t kInboxEntryBytes = 64;       // what an entry costs besides its bytes
inline constexpr std::size_t kMaxEventsPerPoll = 8192;
// How long the commands that join a session or create a player wait for
// the host's answer (the program goes on when it comes, at once on a LAN).
inline constexpr std::uint32_t kSettleMs = 3000;
// The outgoing message: its 2-byte header and what fits in one packet.
inline constexpr std::size_t kMaxMessageBytes = kNetMaxPacket - kNetHeaderBytes - 4;
// A session that no longer answers drops out of the list; a connection
// that does not introduce itself is closed.
inline constexpr std::uint64_t kFoundSessionTicks = 100;
inline constexpr std::uint64_t kStrangerTicks = 500;
inline constexpr std::uint64_t kJoinTicks = 300;

class NetSession {
 public:
  // `network` null: the current host's.
  explicit NetSession(Network* network = nullptr);
  ~NetSession();
  NetSession(const NetSession&) = delete;
  NetSession& operator=(const NetSession&) = delete;

  // Leaves the session and closes the endpoint; the state of a new run.
  void Reset();
  // At the end of the run: leaves and closes, keeping nothing open.
  void Close();

  void SetAppId(const AppId& id) { app_id_ = id; }
  const AppId& app_id() const { return app_id_; }

  // Connections.
  static const std::vector<std::string>& ConnectionNames();
  std::string ConnectionList() const;
  // `operand` trimmed, `upper` its upper case.
  void SelectConnection(std::string_view operand, std::string_view upper);
  std::string ConnectionName() const;

  // Sessions.
  std::string SessionList();
  void OpenSession(std::string_view name);
  const std::string& SessionName() const { return session_name_; }
  bool IsHost() const { return state_ == State::Joined && host_; }

  // Players.
  std::string PlayerList() const;
  void SetPlayerName(std::string_view name);
  std::string PlayerName() const;

  // Session values: kept here whether or not a session is open; the host
  // writes them into the session.
  void SetValue(int index, double value);
  void SetFlag(int index, bool flag);
  double Value(int index) const;
  bool Flag(int index) const;
  void SetMaxPlayers(double count);
  double MaxPlayers() const { return max_players_; }

  // Messages.
  void AppendNumber(double value);
  void AppendText(std::string_view text);
  void AppendBool(bool value);
  void AppendByte(double value);
  void Send(std::optional<std::int32_t> slot);
  // The next message's sender slot, or -1.
  std::int32_t Receive();
  double ReadNumber();
  std::string ReadText();
  bool ReadBool();
  std::uint8_t ReadByte();

  std::string OwnAddress();

  // Once a tick: the endpoint's events, the countdowns, the refresh.
  void Tick();
  // The endpoint's events so far.
  void Poll();
  // True while a join, a connection to a member or the own player waits
  // for an answer.
  bool Settling() const;
  // Polls until nothing waits for an answer, at most `limit_ms`; a join
  // still unanswered then fails. For the commands: after them, the session
  // is the program's to use.
  void Settle(std::uint32_t limit_ms = kSettleMs);

  // For tests and the fuzz target.
  std::uint64_t dropped_packets() const { return dropped_; }
  std::uint64_t description_writes() const { return description_writes_; }
  std::uint64_t instance() const { return instance_; }
  bool joined() const { return state_ == State::Joined; }
  std::uint32_t own_member() const { return own_member_; }
  std::uint32_t own_player_id() const;
  std::int32_t OwnSlot() const;
  const std::vector<NetPlayer>& players() const { return players_; }
  std::string EndpointAddress() const { return endpoint_ ? endpoint_->Address() : std::string(); }
  std::size_t member_count() const { return members_.size(); }
  // All that decides how the next event is handled (not the counters):
  // equal digests, equal behaviour. The fuzz target keeps its copies across
  // inputs while their digests stay as they were made.
  std::string StateDigest() const;

 private:
  enum class State { None, Joining, Joined };
  struct Member {
    std::uint32_t id = 0;
    std::string address;
    NetPeer peer = 0;
    bool introduced = false;  // our Hello went out (or it introduced itself)
  };
  struct Stranger {
    NetPeer peer = 0;
    std::uint64_t since = 0;
  };
  struct FoundSession {
    std::uint64_t instance = 0;
    std::string address;
    Announcement announcement;
    std::uint64_t seen = 0;
  };
  enum class SystemMessage { None, HostChanged, PlayersChanged, DescriptionChanged };
  struct InboxEntry {
    SystemMessage system = SystemMessage::None;
    std::vector<std::uint8_t> bytes;
  };

  Network* CurrentNetwork() const;
  void Leave();
  void CreateSession(std::string_view name);
  void JoinSession(const FoundSession& found, std::string_view name);
  void FailJoin();
  void Announce();
  void WriteDescription();
  void AddInbox(InboxEntry entry);
  bool InboxFull() const;

  // Players.
  NetPlayer* FindPlayer(std::uint32_t id);
  const NetPlayer* PlayerInSlot(std::int32_t slot) const;
  const NetPlayer* OwnPlayer() const;
  std::uint16_t FirstFreeSlot(std::uint32_t except_id) const;
  bool SlotFree(std::uint16_t slot, std::uint32_t except_id) const;
  std::vector<std::string> PlayerNames(std::uint32_t except_id) const;
  void CreateOwnPlayer(std::string_view name);
  void HostPlacePlayer(NetPlayer player);
  void HostRemovePlayer(std::uint32_t id);
  void StorePlayer(const NetPlayer& player);
  void RemovePlayersOf(std::uint32_t member);

  // Members.
  Member* MemberByPeer(NetPeer peer);
  Member* MemberById(std::uint32_t id);
  void ToHost(const std::vector<std::uint8_t>& packet);
  void ToAll(const std::vector<std::uint8_t>& packet);
  void MemberGone(NetPeer peer);
  void TakeOverIfEarliest();
  void KeepSuccessorDescription(const Member& from, std::span<const std::uint8_t> body);

  // Events and packets.
  void Handle(NetEvent& event);
  void Connected(NetPeer peer);
  void Found(const std::string& address, std::span<const std::uint8_t> bytes);
  void Received(NetPeer peer, std::span<const std::uint8_t> packet);
  bool FromStranger(NetPeer peer, const PacketHeader& header, std::span<const std::uint8_t> body);
  bool FromJoinHost(const PacketHeader& header, std::span<const std::uint8_t> body);
  bool FromHost(const PacketHeader& header, std::span<const std::uint8_t> body);
  bool ToUsAsHost(const Member& from, const PacketHeader& header, std::span<const std::uint8_t> body);
  bool FromMember(const PacketHeader& header, std::span<const std::uint8_t> body);
  void Drop() { ++dropped_; }

  Network* fixed_network_ = nullptr;
  AppId app_id_ = AppIdFromCaption({});
  int connection_ = -1;
  std::unique_ptr<NetEndpoint> endpoint_;
  NetClock clock_;
  std::uint64_t ticks_ = 0;
  std::vector<FoundSession> found_;

  State state_ = State::None;
  std::string session_name_;
  std::uint64_t instance_ = 0;
  bool host_ = false;
  NetPeer join_peer_ = 0;  // the host we are joining
  std::uint64_t join_started_ = 0;
  std::uint32_t own_member_ = 0;
  std::uint32_t host_member_ = 0;
  std::uint32_t next_member_ = 1;  // the host's: the next ids it hands out
  std::uint32_t next_player_ = 1;
  std::vector<Member> members_;  // the other copies
  std::vector<Stranger> strangers_;
  SessionDesc desc_;  // the session's description as the host last sent it
  std::optional<SessionDesc> successor_desc_;  // as the next host wrote it, before it was ours
  std::uint32_t successor_desc_from_ = 0;

  std::vector<NetPlayer> players_;
  std::vector<NetPlayer> pending_players_;  // of members that have not reached us yet
  std::string wanted_player_;  // the own player's name, kept while joining

  std::array<std::uint16_t, kSessionValues> slots_;  // the values the program reads
  std::uint32_t max_players_ = 0;

  std::vector<std::uint8_t> outgoing_;
  std::vector<std::uint8_t> incoming_;
  std::size_t read_at_ = 0;
  std::deque<InboxEntry> inbox_;
  std::size_t inbox_bytes_ = 0;

  std::string own_address_ = "0.0.0.0";
  std::uint64_t dropped_ = 0;
  std::uint64_t description_writes_ = 0;
  std::uint64_t sessions_made_ = 0;
};

// The program's session state, reset with each run.
extern NetSession g_net;

// The tick's, start-up's and tear-down's work on g_net.
void NetTick();
void DeriveNetAppId();  // from the main window's caption
void CloseNetwork();

}  // namespace arbor
