/*
 * Runs the program's one network session through the global g_net. It opens an endpoint on a
 * chosen connection, discovers or creates sessions, joins them, and keeps members, players and the
 * eight session values in step with the host. Incoming traffic arrives only through Poll, which
 * Tick, SessionList, Receive and Settle call; Poll passes each endpoint event to Handle, which
 * routes it by state (None, Joining, Joined) and by whether the sender is a stranger, the host or
 * another member. The host assigns member and player ids and alone writes the session description.
 * When the host vanishes, each member picks the earliest remaining member id as the new host.
 * Program messages are built in outgoing_, sent whole by Send, queued in inbox_ on arrival, and
 * read back field by field after Receive.
 */
#include "comm/net_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "comm/name_lines.h"
#include "host/host.h"
#include "interp/waits.h"
#include "values/byte_order.h"
#include "values/number_convert.h"

namespace arbor {

NetSession g_net;

// Reset also runs Close, so a new session starts with no endpoint and every value at its default.
NetSession::NetSession(Network* network) : fixed_network_(network) { Reset(); }

NetSession::~NetSession() { Close(); }

void NetSession::Close() {
  // Leave runs first, while the endpoint still exists, so it can disconnect peers and stop
  // announcing before endpoint_ is dropped.
  Leave();
  endpoint_.reset();
  connection_ = -1;
  found_.clear();
}

void NetSession::Reset() {
  Close();
  clock_ = {};
  ticks_ = 0;
  // An empty caption gives the unchanged template id.
  app_id_ = AppIdFromCaption({});
  slots_.fill(kSessionSlotZero);
  max_players_ = 0;
  wanted_player_.clear();
  // The first two bytes of every outgoing message are reserved for the sender's slot, which Send
  // fills in.
  outgoing_.assign(2, 0);
  incoming_.clear();
  read_at_ = 0;
  // This address is reported until OwnAddress gets a usable answer from the network.
  own_address_ = "0.0.0.0";
  dropped_ = description_writes_ = 0;
}

Network* NetSession::CurrentNetwork() const {
  // A network given at construction wins; otherwise the current host's network is used, and there
  // is none without a host.
  if (fixed_network_) return fixed_network_;
  Host* host = CurrentHost();
  return host ? &host->Network() : nullptr;
}

// ---------------------------------------------------------------- connections

const std::vector<std::string>& NetSession::ConnectionNames() {
  // Both reach the same transport: programs that look for IPX still meet.
  static const std::vector<std::string> names = {"Internet TCP/IP Connection", "IPX Connection"};
  return names;
}

std::string NetSession::ConnectionList() const { return JoinLines(ConnectionNames()); }

void NetSession::SelectConnection(std::string_view operand, std::string_view upper) {
  const int index = ChooseConnection(operand, upper, ConnectionNames());
  if (index < 0) return;
  // Choosing the connection that is already open keeps the endpoint and the session.
  if (index == connection_ && endpoint_) return;
  // Any other choice closes everything first, even if opening the new endpoint then fails.
  Close();
  Network* network = CurrentNetwork();
  if (!network) return;
  endpoint_ = network->Open();
  if (!endpoint_) return;  // no connection: the commands do nothing
  connection_ = index;
  // A new endpoint starts the refresh countdown over and may fetch sessions at once.
  clock_.refresh = kRefreshCountdown;
  clock_.sessions_wait = 0;
}

std::string NetSession::ConnectionName() const {
  return connection_ >= 0 ? ConnectionNames()[static_cast<std::size_t>(connection_)] : std::string();
}

// ---------------------------------------------------------------- sessions

std::string NetSession::SessionList() {
  // Without an endpoint the list is empty and nothing is fetched.
  if (!endpoint_) return {};
  // sessions_wait limits fetches. After sessions were found the next fetch waits 9 ticks, after
  // none it waits 2, and during a join the code fetches nothing and waits 90.
  if (clock_.sessions_wait == 0) {
    if (state_ == State::Joining) {
      clock_ = AfterSessionsFetch(clock_, SessionsFetch::Busy);
    } else {
      endpoint_->Discover(app_id_);
      Poll();
      // A session not re-announced within kFoundSessionTicks ticks drops out of the list.
      std::erase_if(found_, [&](const FoundSession& s) { return s.seen + kFoundSessionTicks < ticks_; });
      clock_ = AfterSessionsFetch(clock_, found_.empty() ? SessionsFetch::None : SessionsFetch::Found);
    }
  }
  // Outside a session only the sessions with room; inside, all of them.
  std::vector<std::string> names;
  for (const FoundSession& s : found_) {
    const Announcement& a = s.announcement;
    if (state_ == State::None && a.max_players != 0 && a.players >= a.max_players) continue;
    // Each name is made unique against the names already listed, so two sessions called "Race"
    // show as "Race" and "Race 2".
    names.push_back(UniqueName(a.name, names));
  }
  return JoinLines(names);
}

void NetSession::OpenSession(std::string_view name) {
  // Opening the session already open does nothing; any other name leaves the current session
  // first.
  if (name == session_name_) return;
  Leave();
  // An empty name only leaves the current session.
  if (name.empty() || !endpoint_) return;
  // The names as the list shows them, in the same order.
  std::vector<std::string> names;
  for (const FoundSession& s : found_) {
    names.push_back(UniqueName(s.announcement.name, names));
    // A name that matches a found session joins that session; when nothing matches, a new session
    // of that name is created below.
    if (names.back() == name) return JoinSession(s, name);
  }
  CreateSession(name);
}

void NetSession::CreateSession(std::string_view name) {
  ++sessions_made_;
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // Mixes a hash of the own address, the clock and the count of sessions made into one 64-bit
  // instance id.
  instance_ = std::hash<std::string>{}(endpoint_->Address()) * 0x9E3779B97F4A7C15ull ^ now ^ sessions_made_ << 48;
  // Instance 0 is avoided because Found drops announcements with instance 0.
  if (instance_ == 0) instance_ = 1;
  state_ = State::Joined;
  host_ = true;
  session_name_ = std::string(name);
  // The creator is both member 1 and the host; joiners get ids from 2 upward.
  own_member_ = host_member_ = 1;
  next_member_ = 2;
  next_player_ = 1;
  desc_.name = session_name_;
  desc_.max_players = max_players_;
  desc_.slots = slots_;
  // Announce runs before the own player is placed; HostPlacePlayer announces again with the new
  // player count.
  Announce();
  if (!wanted_player_.empty()) CreateOwnPlayer(wanted_player_);
}

void NetSession::JoinSession(const FoundSession& found, std::string_view name) {
  join_peer_ = endpoint_->Connect(found.address);
  // A Connect result of 0 means no connection, so the state stays None.
  if (join_peer_ == 0) return;
  state_ = State::Joining;
  session_name_ = std::string(name);
  instance_ = found.instance;
  host_ = false;
  // join_started_ lets Tick give up when no Welcome or Refuse arrives within kJoinTicks ticks.
  join_started_ = ticks_;
}

void NetSession::FailJoin() {
  // Only the join is undone; while joining, no members or players were set up.
  if (join_peer_ && endpoint_) endpoint_->Disconnect(join_peer_);
  join_peer_ = 0;
  state_ = State::None;
  session_name_.clear();
  instance_ = 0;
}

void NetSession::Leave() {
  if (endpoint_) {
    for (const Member& m : members_) endpoint_->Disconnect(m.peer);
    for (const Stranger& s : strangers_) endpoint_->Disconnect(s.peer);
    if (join_peer_) endpoint_->Disconnect(join_peer_);
    if (host_) endpoint_->Announce(app_id_, {});
  }
  members_.clear();
  strangers_.clear();
  join_peer_ = 0;
  state_ = State::None;
  session_name_.clear();
  instance_ = 0;
  host_ = false;
  own_member_ = host_member_ = 0;
  players_.clear();
  pending_players_.clear();
  successor_desc_.reset();
  desc_ = {};
  inbox_.clear();
  inbox_bytes_ = 0;
}

void NetSession::Announce() {
  if (!endpoint_ || !IsHost()) return;
  // The player count includes placeholders still waiting for an id.
  Announcement a{desc_.name, static_cast<std::uint32_t>(players_.size()), desc_.max_players};
  std::vector<std::uint8_t> bytes = AnnouncementPacket(instance_, a);
  // An announcement larger than kNetMaxAnnouncement is not sent at all.
  if (bytes.size() <= kNetMaxAnnouncement) endpoint_->Announce(app_id_, bytes);
}

// ---------------------------------------------------------------- values

void NetSession::SetValue(int index, double value) {
  // Indexes outside 0..7 are ignored.
  if (index < 0 || index >= kSessionValues) return;
  std::uint16_t& slot = slots_[static_cast<std::size_t>(index)];
  const std::uint16_t next = WithSessionValue(slot, value);
  // An unchanged packed slot sends nothing. Example: setting 2.4 when 2 is stored rounds to the
  // same slot.
  if (next == slot) return;
  slot = next;
  WriteDescription();
}

void NetSession::SetFlag(int index, bool flag) {
  if (index < 0 || index >= kSessionValues) return;
  std::uint16_t& slot = slots_[static_cast<std::size_t>(index)];
  const std::uint16_t next = WithSessionFlag(slot, flag);
  if (next == slot) return;
  slot = next;
  WriteDescription();
}

double NetSession::Value(int index) const {
  return index >= 0 && index < kSessionValues ? SessionValueOf(slots_[static_cast<std::size_t>(index)]) : 0;
}

bool NetSession::Flag(int index) const {
  return index >= 0 && index < kSessionValues && SessionFlagOf(slots_[static_cast<std::size_t>(index)]);
}

void NetSession::SetMaxPlayers(double count) {
  // The count is rounded and clamped to 0..kMaxSessionPlayers. Example: a limit of 3 in a joined
  // session with 5 players becomes 5.
  std::int64_t n = std::clamp<std::int64_t>(RoundToInt64(count), 0, kMaxSessionPlayers);
  // 0 is no limit; a limit is never below the players already there.
  if (state_ == State::Joined && n != 0) n = std::max<std::int64_t>(n, static_cast<std::int64_t>(players_.size()));
  if (static_cast<std::uint32_t>(n) == max_players_) return;
  max_players_ = static_cast<std::uint32_t>(n);
  WriteDescription();
}

// Only the host writes, and only what differs from the session's copy;
// the others keep their change until the next refresh replaces it.
void NetSession::WriteDescription() {
  if (!IsHost() || (desc_.slots == slots_ && desc_.max_players == max_players_)) return;
  // The announcement carries the maximum, so it is renewed only when the maximum changed.
  const bool count_changed = desc_.max_players != max_players_;
  desc_.slots = slots_;
  desc_.max_players = max_players_;
  ++description_writes_;
  ToAll(DescriptionPacket(instance_, desc_));
  if (count_changed) Announce();
}

// ---------------------------------------------------------------- players

NetPlayer* NetSession::FindPlayer(std::uint32_t id) {
  for (NetPlayer& p : players_)
    if (p.id == id) return &p;
  return nullptr;
}

// Two players may claim one slot for a moment; the lower id holds it.
const NetPlayer* NetSession::PlayerInSlot(std::int32_t slot) const {
  const NetPlayer* best = nullptr;
  for (const NetPlayer& p : players_)
    if (p.slot == slot && p.id != 0 && (!best || p.id < best->id)) best = &p;
  return best;
}

const NetPlayer* NetSession::OwnPlayer() const {
  // Member id 0 means this copy is not in a session, so no player is its own.
  if (own_member_ == 0) return nullptr;
  for (const NetPlayer& p : players_)
    if (p.owner == own_member_) return &p;
  return nullptr;
}

std::uint32_t NetSession::own_player_id() const {
  const NetPlayer* own = OwnPlayer();
  return own ? own->id : 0;
}

std::int32_t NetSession::OwnSlot() const {
  const NetPlayer* own = OwnPlayer();
  return own ? own->slot : -1;
}

// A player whose id equals except_id does not block the slot. With 0, that skips the players still
// waiting for an id.
bool NetSession::SlotFree(std::uint16_t slot, std::uint32_t except_id) const {
  for (const NetPlayer& p : players_)
    if (p.slot == slot && p.id != except_id) return false;
  return true;
}

std::uint16_t NetSession::FirstFreeSlot(std::uint32_t except_id) const {
  for (std::uint16_t slot = 0; slot < kPlayerSlots; ++slot)
    if (SlotFree(slot, except_id)) return slot;
  // Returning kPlayerSlots (1024) means every slot is taken.
  return kPlayerSlots;
}

std::vector<std::string> NetSession::PlayerNames(std::uint32_t except_id) const {
  std::vector<std::string> names;
  for (const NetPlayer& p : players_)
    if (p.id != except_id || except_id == 0) names.push_back(p.name);
  return names;
}

std::string NetSession::PlayerList() const {
  std::vector<std::string> names;
  for (const NetPlayer& p : players_) names.push_back(p.name);
  return JoinLines(names);
}

std::string NetSession::PlayerName() const {
  const NetPlayer* own = OwnPlayer();
  return own ? own->name : std::string();
}

void NetSession::SetPlayerName(std::string_view name) {
  // Outside a joined session the name is only remembered, cut to 255 bytes; it is used when a
  // session is created or joined.
  if (state_ != State::Joined) {
    wanted_player_ = std::string(name.substr(0, kNetMaxName));
    return;
  }
  const NetPlayer* own = OwnPlayer();
  // An empty name removes the own player. The host removes it for everyone at once. A member drops
  // it locally and asks the host to remove it, unless the player never got an id.
  if (name.empty()) {
    wanted_player_.clear();
    if (!own) return;
    const std::uint32_t id = own->id;
    if (host_) return HostRemovePlayer(id);
    std::erase_if(players_, [&](const NetPlayer& p) { return p.owner == own_member_; });
    if (id != 0) ToHost(PlayerAskPacket(PacketKind::PlayerRemove, instance_, {id, 0, {}}));
    return;
  }
  wanted_player_ = std::string(name.substr(0, kNetMaxName));
  if (!own) return CreateOwnPlayer(wanted_player_);
  NetPlayer renamed = *own;
  // Uniqueness is checked against every other player, so a player can rename itself to its current
  // name and keep it.
  renamed.name = UniqueName(wanted_player_, PlayerNames(own->id));
  if (renamed.name == own->name) return;
  if (host_) return HostPlacePlayer(renamed);
  if (renamed.id == 0) return StorePlayer(renamed);  // the host will have this name
  ToHost(PlayerAskPacket(PacketKind::PlayerUpdate, instance_, {renamed.id, renamed.slot, renamed.name}));
}

void NetSession::CreateOwnPlayer(std::string_view name) {
  NetPlayer p;
  p.owner = own_member_;
  // Slot and name come from this copy's view; the host may change both in HostPlacePlayer.
  p.slot = FirstFreeSlot(0);
  p.name = UniqueName(name, PlayerNames(0));
  if (p.slot >= kPlayerSlots) return;  // every slot taken
  if (host_) return HostPlacePlayer(std::move(p));
  players_.push_back(p);  // id 0 until the host answers
  ToHost(PlayerAskPacket(PacketKind::PlayerAdd, instance_, {0, p.slot, p.name}));
}

// The host decides: a new id for a new player, its name unique, and the
// slot it asks for unless an earlier player holds it.
void NetSession::HostPlacePlayer(NetPlayer player) {
  // A player with id 0 is new. It gets the next id unless the session already holds 1024 players
  // or the id counter has wrapped to 0.
  if (player.id == 0) {
    if (players_.size() >= kNetMaxPlayers || next_player_ == 0) return;
    player.id = next_player_++;
  }
  player.name = UniqueName(player.name, PlayerNames(player.id));
  // Example: asking for slot 3 while another player holds it gives the lowest free slot instead.
  if (player.slot >= kPlayerSlots || !SlotFree(player.slot, player.id)) player.slot = FirstFreeSlot(player.id);
  if (player.slot >= kPlayerSlots) return;
  // The owner's id-0 placeholder is removed so that the placed player takes its place.
  std::erase_if(players_, [&](const NetPlayer& p) { return p.owner == player.owner && p.id == 0; });
  StorePlayer(player);
  // The host stores the player first, then sends every member the player as it was decided.
  ToAll(PlayerInfoPacket(instance_, player));
  Announce();
}

void NetSession::HostRemovePlayer(std::uint32_t id) {
  std::erase_if(players_, [&](const NetPlayer& p) { return p.id == id; });
  ToAll(PlayerGonePacket(instance_, id));
  Announce();
}

void NetSession::StorePlayer(const NetPlayer& player) {
  // A known id is updated in place and keeps its position in the list.
  if (NetPlayer* known = player.id ? FindPlayer(player.id) : nullptr) {
    *known = player;
  } else {
    // Ours, asked for: the host's answer replaces it.
    std::erase_if(players_, [&](const NetPlayer& p) { return p.id == 0 && p.owner == player.owner; });
    players_.push_back(player);
  }
  // Every store notifies the program; AddInbox folds repeated notices in a row into one.
  AddInbox({SystemMessage::PlayersChanged, {}});
}

void NetSession::RemovePlayersOf(std::uint32_t member) {
  // The caller adds the PlayersChanged notice itself.
  std::erase_if(players_, [&](const NetPlayer& p) { return p.owner == member; });
}

// ---------------------------------------------------------------- members

NetSession::Member* NetSession::MemberByPeer(NetPeer peer) {
  for (Member& m : members_)
    if (m.peer == peer) return &m;
  return nullptr;
}

NetSession::Member* NetSession::MemberById(std::uint32_t id) {
  for (Member& m : members_)
    if (m.id == id) return &m;
  return nullptr;
}

void NetSession::ToHost(const std::vector<std::uint8_t>& packet) {
  // When no member matches host_member_, nothing is sent.
  if (Member* host = MemberById(host_member_)) endpoint_->Send(host->peer, packet);
}

void NetSession::ToAll(const std::vector<std::uint8_t>& packet) {
  if (!endpoint_) return;
  for (const Member& m : members_) endpoint_->Send(m.peer, packet);
}

void NetSession::MemberGone(NetPeer peer) {
  // A lost connection can belong to a stranger, to the pending join or to a member; each case is
  // checked in that order.
  std::erase_if(strangers_, [&](const Stranger& s) { return s.peer == peer; });
  if (state_ == State::Joining && peer == join_peer_) return FailJoin();
  const Member* m = MemberByPeer(peer);
  if (!m) return;
  const std::uint32_t id = m->id;
  std::erase_if(members_, [&](const Member& x) { return x.peer == peer; });
  RemovePlayersOf(id);
  AddInbox({SystemMessage::PlayersChanged, {}});
  // Losing the host starts the takeover. Losing any other member matters only to a host, whose
  // announced player count may change.
  if (id == host_member_) TakeOverIfEarliest();
  else if (host_) Announce();
}

// A host that vanished is missed by each member in its own time: the one
// that takes over may write values before this one has missed the old host.
// What the successor writes is kept (not taken) until it is the host.
void NetSession::KeepSuccessorDescription(const Member& from, std::span<const std::uint8_t> body) {
  if (host_) return;
  // The successor is the lowest member id other than the host's, counting this copy too. This is
  // the same rule TakeOverIfEarliest applies once the host is gone.
  std::uint32_t successor = own_member_;
  for (const Member& m : members_)
    if (m.id != host_member_) successor = std::min(successor, m.id);
  std::optional<SessionDesc> d = ParseDescription(body);
  // Only a valid description from that successor is kept, and a later one replaces an earlier one.
  if (from.id != successor || !d || d->max_players > kMaxSessionPlayers) return;
  successor_desc_ = std::move(d);
  successor_desc_from_ = from.id;
}

// Every member knows the members that joined before it, so all agree on
// the earliest one left without asking each other.
void NetSession::TakeOverIfEarliest() {
  // By the time this runs the old host has been removed from members_, so the minimum covers the
  // survivors and this copy.
  std::uint32_t earliest = own_member_;
  for (const Member& m : members_) earliest = std::min(earliest, m.id);
  host_member_ = earliest;
  AddInbox({SystemMessage::HostChanged, {}});
  // The successor's early write is applied only if that member really became the host.
  if (successor_desc_ && successor_desc_from_ == earliest) {
    desc_.slots = successor_desc_->slots;
    desc_.max_players = successor_desc_->max_players;
    AddInbox({SystemMessage::DescriptionChanged, {}});
  }
  successor_desc_.reset();
  if (earliest != own_member_) {
    // A player asked of the old host is asked again.
    const NetPlayer* own = OwnPlayer();
    if (own && own->id == 0) ToHost(PlayerAskPacket(PacketKind::PlayerAdd, instance_, {0, own->slot, own->name}));
    return;
  }
  host_ = true;
  // The new host continues both id counters above every id it knows, so new ids do not repeat old
  // ones.
  std::uint32_t top_member = own_member_, top_player = 0;
  for (const Member& m : members_) top_member = std::max(top_member, m.id);
  for (const NetPlayer& p : players_) top_player = std::max(top_player, p.id);
  next_member_ = top_member + 1;
  next_player_ = top_player + 1;
  // The program's view of the session is the session's from now on.
  slots_ = desc_.slots;
  max_players_ = desc_.max_players;
  const NetPlayer* own = OwnPlayer();
  // This copy's own placeholder is placed now that this copy is the one that decides.
  if (own && own->id == 0) HostPlacePlayer(*own);
  Announce();
}

// ---------------------------------------------------------------- messages

void NetSession::AppendNumber(double value) {
  // A value that would push the message past kMaxMessageBytes is left out; the values added before
  // it stay.
  if (outgoing_.size() + 8 > kMaxMessageBytes) return;
  PutF64(outgoing_, value);
}

void NetSession::AppendText(std::string_view text) {
  // Text is cut at an embedded zero byte, because ReadText treats the zero as the end of the text.
  const std::size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  if (outgoing_.size() + text.size() + 1 > kMaxMessageBytes) return;
  outgoing_.insert(outgoing_.end(), text.begin(), text.end());
  outgoing_.push_back(0);
}

void NetSession::AppendBool(bool value) {
  if (outgoing_.size() + 1 > kMaxMessageBytes) return;
  outgoing_.push_back(value ? 1 : 0);
}

void NetSession::AppendByte(double value) {
  if (outgoing_.size() + 1 > kMaxMessageBytes) return;
  // Examples: 300 becomes 255, -2 becomes 0, and 7.6 becomes 8.
  outgoing_.push_back(static_cast<std::uint8_t>(std::clamp<std::int64_t>(RoundToInt64(value), 0, 255)));
}

void NetSession::Send(std::optional<std::int32_t> slot) {
  const std::int32_t own_slot = OwnSlot();
  // Nothing is sent outside a joined session or to this copy's own slot, but the buffer is cleared
  // in every case.
  if (state_ == State::Joined && endpoint_ && !(slot && *slot == own_slot)) {
    // The sender's slot goes into the first two bytes, low byte first; without an own player, -1
    // goes out as 0xFFFF.
    outgoing_[0] = static_cast<std::uint8_t>(own_slot);
    outgoing_[1] = static_cast<std::uint8_t>(own_slot >> 8);
    const NetPlayer* target = slot ? PlayerInSlot(*slot) : nullptr;
    const Member* owner = target ? MemberById(target->owner) : nullptr;
    // A slot held by a player of a known member goes only to that member, with the player's id as
    // target.
    if (owner) endpoint_->Send(owner->peer, MessagePacketBytes(instance_, target->id, outgoing_));
    else ToAll(MessagePacketBytes(instance_, 0, outgoing_));  // a slot without a player means everybody
  }
  outgoing_.assign(2, 0);
}

bool NetSession::InboxFull() const {
  // Full means the largest possible packet might not fit. The check runs before a packet is taken
  // from the endpoint, so nothing taken has to be thrown away.
  return inbox_.size() >= kMaxInboxMessages || inbox_bytes_ + kNetMaxPacket + kInboxEntryBytes > kMaxInboxBytes;
}

void NetSession::AddInbox(InboxEntry entry) {
  // One notice of a kind in a row says as much as many.
  if (entry.system != SystemMessage::None && !inbox_.empty() && inbox_.back().system == entry.system) return;
  const std::size_t cost = entry.bytes.size() + kInboxEntryBytes;
  if (inbox_.size() >= kMaxInboxMessages || inbox_bytes_ + cost > kMaxInboxBytes) {
    // Only a program message that does not fit goes to Drop; a system notice that does not fit is
    // lost without it.
    if (entry.system == SystemMessage::None) Drop();
    return;
  }
  inbox_bytes_ += cost;
  inbox_.push_back(std::move(entry));
}

std::int32_t NetSession::Receive() {
  Poll();
  // Poll runs first so that messages which just arrived can be returned.
  if (state_ != State::Joined) return -1;
  // Without an own player OwnSlot is -1, which becomes 0xFFFF here.
  const std::uint16_t own = static_cast<std::uint16_t>(OwnSlot());
  while (!inbox_.empty()) {
    InboxEntry entry = std::move(inbox_.front());
    inbox_.pop_front();
    inbox_bytes_ -= entry.bytes.size() + kInboxEntryBytes;
    // A description notice copies the host's values into the program's view at this point, in
    // order with the messages around it.
    if (entry.system == SystemMessage::DescriptionChanged) {
      slots_ = desc_.slots;
      max_players_ = desc_.max_players;
    }
    if (entry.system != SystemMessage::None) continue;
    // A message needs its two slot bytes plus at least one byte of content.
    if (entry.bytes.size() < 3) continue;
    const std::uint16_t sender = ReadU16(entry.bytes.data());
    // Messages from this copy's own slot are skipped.
    if (sender == own) continue;
    incoming_ = std::move(entry.bytes);
    // Reading starts right after the two sender bytes.
    read_at_ = 2;
    return sender;
  }
  return -1;
}

double NetSession::ReadNumber() {
  // A short read returns 0 and moves to the end, so every later read also comes back empty.
  if (incoming_.size() - read_at_ < 8) {
    read_at_ = incoming_.size();
    return 0;
  }
  const double value = ReadF64(incoming_.data() + read_at_);
  read_at_ += 8;
  return value;
}

std::string NetSession::ReadText() {
  const auto begin = incoming_.begin() + static_cast<std::ptrdiff_t>(read_at_);
  const auto end = std::find(begin, incoming_.end(), std::uint8_t{0});
  std::string text(begin, end);
  // Without a terminator the rest of the message is taken and reading ends.
  read_at_ = end == incoming_.end() ? incoming_.size() : read_at_ + text.size() + 1;
  return text;
}

bool NetSession::ReadBool() { return ReadByte() != 0; }

std::uint8_t NetSession::ReadByte() {
  if (read_at_ >= incoming_.size()) return 0;
  return incoming_[read_at_++];
}

std::string NetSession::OwnAddress() {
  // The network is asked at most once every 54 ticks. Between asks, or when the answer is empty or
  // longer than 255 bytes, the last good address is kept.
  if (clock_.address_wait == 0) {
    clock_ = AfterAddressAsked(clock_);
    if (Network* network = CurrentNetwork()) {
      std::string address = network->OwnAddress();
      if (!address.empty() && address.size() <= kNetMaxAddress) own_address_ = std::move(address);
    }
  }
  return own_address_;
}

// ---------------------------------------------------------------- events

void NetSession::Tick() {
  ++ticks_;
  Poll();
  // The refresh countdown runs only with an endpoint open. When it reaches zero, a joined copy
  // resets its values to the session's copy.
  const NetClockStep step = TickNetClock(clock_, endpoint_ != nullptr);
  clock_ = step.clock;
  if (step.refresh && state_ == State::Joined) {
    slots_ = desc_.slots;
    max_players_ = desc_.max_players;
  }
  // A join that gets no answer within kJoinTicks ticks fails.
  if (state_ == State::Joining && join_started_ + kJoinTicks < ticks_) FailJoin();
  // Strangers that have not sent Join or Hello within kStrangerTicks ticks are disconnected; the
  // erase below uses the same test, so exactly those entries go.
  for (const Stranger& s : strangers_)
    if (s.since + kStrangerTicks < ticks_) endpoint_->Disconnect(s.peer);
  std::erase_if(strangers_, [&](const Stranger& s) { return s.since + kStrangerTicks < ticks_; });
}

void NetSession::Poll() {
  NetEvent event;
  // Each call handles at most kMaxEventsPerPoll events, so one burst of traffic takes a bounded
  // time.
  for (std::size_t n = 0; endpoint_ && n < kMaxEventsPerPoll; ++n) {
    // A message taken now could not be kept: the rest wait in the endpoint.
    if (InboxFull()) return endpoint_->Service();
    if (!endpoint_->Poll(event)) return;
    Handle(event);
  }
}

bool NetSession::Settling() const {
  // Settling is true while a join is under way, or for a non-host member whose player still waits
  // for an id or whose connections to other members are not yet up.
  if (state_ == State::Joining) return true;
  if (state_ != State::Joined || host_) return false;
  const NetPlayer* own = OwnPlayer();
  return (own && own->id == 0) || std::ranges::any_of(members_, [](const Member& m) { return !m.introduced; });
}

void NetSession::Settle(std::uint32_t limit_ms) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(limit_ms);
  // The loop ends once settled, once the endpoint is gone, or at the deadline, where a join still
  // pending fails.
  for (Poll(); endpoint_ && Settling(); Poll()) {
    const auto now = steady_clock::now();
    if (now >= deadline) {
      if (state_ == State::Joining) FailJoin();
      return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    // Waits at most 10 ms at a time so Poll runs often; the +1 keeps the wait from being zero just
    // before the deadline.
    endpoint_->WaitForTraffic(static_cast<std::uint32_t>(std::min<long long>(left + 1, 10)));
  }
}

void NetSession::Handle(NetEvent& event) {
  switch (event.kind) {
    case NetEventKind::Connected: return Connected(event.peer);
    case NetEventKind::Disconnected: return MemberGone(event.peer);
    case NetEventKind::Received: return Received(event.peer, event.bytes);
    case NetEventKind::Found: return Found(event.address, event.bytes);
  }
}

void NetSession::Connected(NetPeer peer) {
  // The connection to the session's host is up, so this copy asks to join and sends its own
  // address.
  if (state_ == State::Joining && peer == join_peer_) {
    endpoint_->Send(peer, JoinPacket(instance_, endpoint_->Address()));
    return;
  }
  if (Member* m = MemberByPeer(peer)) {
    // A connection this copy opened to a member after Welcome is up; it introduces itself with
    // Hello only once.
    if (!m->introduced) endpoint_->Send(peer, HelloPacket(instance_, {own_member_, endpoint_->Address()}));
    m->introduced = true;
    return;
  }
  // Any other peer is a stranger until it sends Join or Hello. At most kMaxStrangers may wait; any
  // beyond that are cut off.
  if (strangers_.size() >= kMaxStrangers) return endpoint_->Disconnect(peer);
  strangers_.push_back({peer, ticks_});
}

void NetSession::Found(const std::string& address, std::span<const std::uint8_t> bytes) {
  const std::optional<PacketHeader> header = ParseHeader(bytes);
  const std::optional<Announcement> a =
      header && header->kind == PacketKind::Announcement ? ParseAnnouncement(bytes.subspan(kNetHeaderBytes)) : std::nullopt;
  // Announcements that do not parse, have instance 0 or have an empty or over-long address are
  // dropped.
  if (!a || header->instance == 0 || address.empty() || address.size() > kNetMaxAddress) return Drop();
  for (FoundSession& s : found_) {
    // Found sessions are keyed by instance, so a repeated announcement updates the address, the
    // contents and the last-seen tick.
    if (s.instance != header->instance) continue;
    s.address = address;
    s.announcement = *a;
    s.seen = ticks_;
    return;
  }
  if (found_.size() >= kMaxFoundSessions) return Drop();
  found_.push_back({header->instance, address, *a, ticks_});
}

void NetSession::Received(NetPeer peer, std::span<const std::uint8_t> packet) {
  const std::optional<PacketHeader> header = ParseHeader(packet);
  // Packets larger than kNetMaxPacket are dropped, which keeps the bound InboxFull relies on.
  if (!header || packet.size() > kNetMaxPacket) return Drop();
  const std::span<const std::uint8_t> body = packet.subspan(kNetHeaderBytes);
  bool taken = false;
  // The kind of sender decides the handler: strangers first, then the join host while joining,
  // then members of the same instance.
  const bool stranger = std::ranges::any_of(strangers_, [&](const Stranger& s) { return s.peer == peer; });
  if (stranger) {
    taken = FromStranger(peer, *header, body);
  } else if (state_ == State::Joining) {
    taken = peer == join_peer_ && FromJoinHost(*header, body);
  } else if (state_ == State::Joined && header->instance == instance_) {
    if (const Member* from = MemberByPeer(peer)) {
      // A packet goes to the first handler that takes it. A Description from a member other than
      // the host is only kept as a possible successor's.
      if (from->id == host_member_ && !host_) taken = FromHost(*header, body);
      if (!taken && host_) taken = ToUsAsHost(*from, *header, body);
      if (!taken && header->kind == PacketKind::Message) taken = FromMember(*header, body);
      if (!taken && header->kind == PacketKind::Description) KeepSuccessorDescription(*from, body);
    }
  }
  // Every packet that was not handled, or was malformed, ends in Drop.
  if (!taken) Drop();
}

// A copy that connected to us: a joiner (if we are the host) or a new
// member introducing itself.
bool NetSession::FromStranger(NetPeer peer, const PacketHeader& header, std::span<const std::uint8_t> body) {
  auto stranger = std::find_if(strangers_.begin(), strangers_.end(), [&](const Stranger& s) { return s.peer == peer; });
  if (stranger == strangers_.end()) return false;
  if (header.kind == PacketKind::Join) {
    const std::optional<std::string> address = ParseAddress(body);
    if (!address) return false;
    // A copy that found us before we left, or a full session: told at once.
    const bool room = desc_.max_players == 0 || players_.size() < desc_.max_players;
    // Members are capped at kNetMaxMembers - 1 because this copy is one more member.
    if (!IsHost() || header.instance != instance_ || !room || members_.size() >= kNetMaxMembers - 1 || next_member_ == 0) {
      endpoint_->Send(peer, PacketStart(PacketKind::Refuse, header.instance));
      return true;
    }
    Welcome w;
    w.member_id = next_member_++;
    w.host_id = own_member_;
    w.desc = desc_;
    w.members.push_back({own_member_, endpoint_->Address()});
    for (const Member& m : members_) w.members.push_back({m.id, m.address});
    w.players = players_;
    // Players still waiting for an id are left out of the Welcome.
    std::erase_if(w.players, [](const NetPlayer& p) { return p.id == 0; });
    endpoint_->Send(peer, WelcomePacket(instance_, w));
    strangers_.erase(stranger);
    // The joiner becomes a member at once and counts as introduced, since it reached this copy
    // itself.
    members_.push_back({w.member_id, *address, peer, true});
    return true;
  }
  if (header.kind == PacketKind::Hello && state_ == State::Joined && header.instance == instance_) {
    const std::optional<NetMember> hello = ParseHello(body);
    // A Hello with this copy's own id or an existing member's id is refused, as is one that
    // arrives when the member list is full.
    if (!hello || hello->id == own_member_ || MemberById(hello->id) || members_.size() >= kNetMaxMembers - 1)
      return false;
    strangers_.erase(stranger);
    members_.push_back({hello->id, hello->address, peer, true});
    // A host keeps its counter above every id it sees, so later joiners do not reuse one.
    if (host_) next_member_ = std::max(next_member_, hello->id + 1);
    // Players the host reported before this member arrived now become visible, if there is room
    // for them.
    for (const NetPlayer& p : pending_players_)
      if (p.owner == hello->id && (FindPlayer(p.id) || players_.size() < kNetMaxPlayers)) StorePlayer(p);
    std::erase_if(pending_players_, [&](const NetPlayer& p) { return p.owner == hello->id; });
    return true;
  }
  return false;
}

bool NetSession::FromJoinHost(const PacketHeader& header, std::span<const std::uint8_t> body) {
  if (header.instance != instance_) return false;
  if (header.kind == PacketKind::Refuse) {
    if (!ParseEmpty(body)) return false;
    FailJoin();
    return true;
  }
  if (header.kind != PacketKind::Welcome) return false;
  std::optional<Welcome> w = ParseWelcome(body);
  if (!w || w->member_id == w->host_id) return false;
  // Ids and slots must not repeat; the host must be among the members.
  std::vector<std::uint32_t> ids;
  bool host_listed = false;
  for (const NetMember& m : w->members) {
    // The joiner must not be listed among the members, and no member may have id 0.
    if (m.id == 0 || m.id == w->member_id) return false;
    ids.push_back(m.id);
    host_listed = host_listed || m.id == w->host_id;
  }
  std::ranges::sort(ids);
  if (!host_listed || std::ranges::adjacent_find(ids) != ids.end()) return false;
  ids.clear();
  for (const NetPlayer& p : w->players) ids.push_back(p.id);
  std::ranges::sort(ids);
  if (std::ranges::adjacent_find(ids) != ids.end()) return false;

  state_ = State::Joined;
  own_member_ = w->member_id;
  host_member_ = w->host_id;
  desc_.name = std::move(w->desc.name);
  // The maximum is clamped to kMaxSessionPlayers.
  desc_.max_players = std::min<std::uint32_t>(w->desc.max_players, kMaxSessionPlayers);
  desc_.slots = w->desc.slots;
  slots_ = desc_.slots;
  max_players_ = desc_.max_players;
  players_ = std::move(w->players);
  for (const NetMember& m : w->members) {
    if (m.id == host_member_) {
      members_.push_back({m.id, m.address, join_peer_, true});
      continue;
    }
    // The joiner reaches every other member itself.
    const NetPeer peer = endpoint_->Connect(m.address);
    // A member that cannot be reached is left out of members_.
    if (peer != 0) members_.push_back({m.id, m.address, peer, false});
  }
  // The join connection now belongs to the host's member entry.
  join_peer_ = 0;
  if (!wanted_player_.empty()) CreateOwnPlayer(wanted_player_);
  return true;
}

bool NetSession::FromHost(const PacketHeader& header, std::span<const std::uint8_t> body) {
  switch (header.kind) {
    case PacketKind::Description: {
      std::optional<SessionDesc> d = ParseDescription(body);
      // A maximum above kMaxSessionPlayers is refused. The values reach the program only when
      // Receive meets the notice or a refresh copies them.
      if (!d || d->max_players > kMaxSessionPlayers) return false;
      desc_.slots = d->slots;
      desc_.max_players = d->max_players;
      AddInbox({SystemMessage::DescriptionChanged, {}});
      return true;
    }
    case PacketKind::PlayerInfo: {
      std::optional<NetPlayer> p = ParsePlayerInfo(body);
      if (!p) return false;
      if (p->owner != own_member_ && p->owner != host_member_ && !MemberById(p->owner)) {
        // A new member's player may come before the member has reached us:
        // it waits for the member's hello, unseen.
        std::erase_if(pending_players_, [&](const NetPlayer& q) { return q.id == p->id; });
        // When the pending list is full, the oldest pending player makes room.
        if (pending_players_.size() >= kNetMaxPlayers) pending_players_.erase(pending_players_.begin());
        pending_players_.push_back(std::move(*p));
        return true;
      }
      if (!FindPlayer(p->id) && players_.size() >= kNetMaxPlayers) return false;
      StorePlayer(*p);
      return true;
    }
    case PacketKind::PlayerGone: {
      std::optional<std::uint32_t> id = ParsePlayerGone(body);
      if (!id) return false;
      // A pending player that leaves is removed without any notice, since the program never saw
      // it.
      if (std::erase_if(pending_players_, [&](const NetPlayer& q) { return q.id == *id; }) != 0) return true;
      if (!FindPlayer(*id)) return false;
      std::erase_if(players_, [&](const NetPlayer& p) { return p.id == *id; });
      AddInbox({SystemMessage::PlayersChanged, {}});
      return true;
    }
    default:
      return false;
  }
}

// What members ask of the host: only for their own players.
bool NetSession::ToUsAsHost(const Member& from, const PacketHeader& header, std::span<const std::uint8_t> body) {
  if (header.kind != PacketKind::PlayerAdd && header.kind != PacketKind::PlayerUpdate &&
      header.kind != PacketKind::PlayerRemove)
    return false;
  std::optional<PlayerAsk> ask = ParsePlayerAsk(header.kind, body);
  if (!ask) return false;
  const NetPlayer* known = ask->id ? FindPlayer(ask->id) : nullptr;
  switch (header.kind) {
    case PacketKind::PlayerAdd:
      for (const NetPlayer& p : players_)
        if (p.owner == from.id) return false;  // one player a copy
      // The host chooses the id, and the owner is always the sending member.
      HostPlacePlayer({0, from.id, ask->slot, std::move(ask->name)});
      return true;
    case PacketKind::PlayerUpdate:
      if (!known || known->owner != from.id) return false;
      HostPlacePlayer({ask->id, from.id, ask->slot, std::move(ask->name)});
      return true;
    default:
      if (!known || known->owner != from.id) return false;
      HostRemovePlayer(ask->id);
      return true;
  }
}

bool NetSession::FromMember(const PacketHeader& header, std::span<const std::uint8_t> body) {
  std::optional<MessagePacket> m = ParseMessage(body);
  // The payload needs the two slot bytes and some content, the same test Receive makes.
  if (!m || m->payload.size() < 3) return false;
  const NetPlayer* own = OwnPlayer();
  if (!own) return true;  // nobody here to read it
  // A message meant for another player is not taken and ends in Drop.
  if (m->target != 0 && m->target != own->id) return false;
  AddInbox({SystemMessage::None, std::vector<std::uint8_t>(m->payload.begin(), m->payload.end())});
  return true;
}

// Writes every state field as a raw 8-byte value and every list as its own section, with sections
// separated by '|'; each string is preceded by its length.
std::string NetSession::StateDigest() const {
  std::string d;
  d.reserve(1024);
  auto put = [&](std::uint64_t v) { d.append(reinterpret_cast<const char*>(&v), sizeof v); };
  auto text = [&](const std::string& t) { put(t.size()), d += t; };
  put(static_cast<std::uint64_t>(state_)), put(host_), put(instance_), put(join_peer_), put(join_started_);
  put(own_member_), put(host_member_), put(next_member_), put(next_player_), put(ticks_), put(connection_);
  put(static_cast<std::uint64_t>(clock_.refresh)), put(static_cast<std::uint64_t>(clock_.sessions_wait));
  put(static_cast<std::uint64_t>(clock_.address_wait)), put(max_players_), put(read_at_), put(endpoint_ != nullptr);
  text(session_name_), text(wanted_player_), text(desc_.name), put(desc_.max_players);
  for (std::uint16_t slot : slots_) put(slot);
  for (std::uint16_t slot : desc_.slots) put(slot);
  d += '|';
  for (const Member& m : members_) put(m.id), put(m.peer), put(m.introduced), text(m.address);
  d += '|';
  for (const Stranger& s : strangers_) put(s.peer), put(s.since);
  d += '|';
  for (const FoundSession& f : found_)
    put(f.instance), put(f.seen), text(f.address), text(f.announcement.name), put(f.announcement.players),
        put(f.announcement.max_players);
  d += '|';
  for (const NetPlayer& p : players_) put(p.id), put(p.owner), put(p.slot), text(p.name);
  d += '|';
  for (const NetPlayer& p : pending_players_) put(p.id), put(p.owner), put(p.slot), text(p.name);
  d += '|';
  if (successor_desc_) {
    put(successor_desc_from_), put(successor_desc_->max_players);
    for (std::uint16_t slot : successor_desc_->slots) put(slot);
  }
  d += '|';
  for (const InboxEntry& e : inbox_) put(static_cast<std::uint64_t>(e.system)), d.append(e.bytes.begin(), e.bytes.end()), d += '/';
  d += '|';
  d.append(outgoing_.begin(), outgoing_.end());
  d += '|';
  d.append(incoming_.begin(), incoming_.end());
  return d;
}

// ---------------------------------------------------------------- the run

void NetTick() { g_net.Tick(); }
// Closing keeps the session values, the clock and the wanted player name; only Reset clears them.
void CloseNetwork() { g_net.Close(); }

}  // namespace arbor
