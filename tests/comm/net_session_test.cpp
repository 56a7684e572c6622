// Sessions between copies of a program, two to four engines in one process
// on the in-memory network: finding and joining, players and their slots,
// the session values, messages, the host leaving, and packets from peers
// that are damaged, forged or misdirected.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/net_session.h"
#include "support/memory_network.h"
#include "values/byte_order.h"

namespace arbor {
namespace {

using test::MemoryEndpoint;
using test::MemoryHub;
using test::MemoryNetwork;

struct Copy {
  Copy(std::shared_ptr<MemoryHub> hub, const std::string& caption, int n)
      : net(hub, "10.0.0." + std::to_string(n)), session(&net) {
    session.SetAppId(AppIdFromCaption(caption));
    session.SelectConnection("Internet TCP/IP Connection", "INTERNET TCP/IP CONNECTION");
  }
  MemoryNetwork net;
  NetSession session;
};

class NetSessions : public ::testing::Test {
 protected:
  NetSession& Add(const std::string& caption = "Arena") {
    copies_.push_back(std::make_unique<Copy>(hub_, caption, static_cast<int>(copies_.size()) + 1));
    return copies_.back()->session;
  }
  // Every engine takes its events until none are left.
  void Settle() {
    for (int round = 0; round < 20; ++round)
      for (auto& c : copies_) c->session.Poll();
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i)
      for (auto& c : copies_) c->session.Tick();
  }
  // `joiner` finds and joins `name`, with a player if `player` is given.
  void Join(NetSession& joiner, const std::string& name, const char* player = nullptr) {
    if (player) joiner.SetPlayerName(player);
    EXPECT_NE(joiner.SessionList().find(name), std::string::npos);
    joiner.OpenSession(name);
    Settle();
    ASSERT_TRUE(joiner.joined());
  }
  // A host with player "Bob" and `more` members with players "Bob", "Ann", "Cy".
  std::vector<NetSession*> Session(int more) {
    std::vector<NetSession*> s{&Add()};
    s[0]->SetPlayerName("Bob");
    s[0]->OpenSession("Game");
    const char* names[] = {"Bob", "Ann", "Cy"};
    for (int i = 0; i < more; ++i) {
      s.push_back(&Add());
      Join(*s.back(), "Game", names[i]);
    }
    Settle();
    return s;
  }
  std::vector<std::uint8_t> Forged(PacketKind kind, std::uint64_t instance, std::vector<std::uint8_t> body = {}) {
    std::vector<std::uint8_t> p = PacketStart(kind, instance);
    p.insert(p.end(), body.begin(), body.end());
    return p;
  }

  std::shared_ptr<MemoryHub> hub_ = std::make_shared<MemoryHub>();
  std::vector<std::unique_ptr<Copy>> copies_;
};

TEST_F(NetSessions, CreateFindJoinAndUniquePlayerNames) {
  auto s = Session(2);
  NetSession& host = *s[0];
  EXPECT_TRUE(host.IsHost());
  EXPECT_FALSE(s[1]->IsHost());
  EXPECT_EQ(s[1]->SessionName(), "Game");
  // The second Bob is "Bob 2"; each copy sees the same list and slots.
  for (NetSession* e : s) {
    EXPECT_EQ(e->PlayerList(), "Bob\r\nBob 2\r\nAnn");
    ASSERT_EQ(e->players().size(), 3u);
  }
  EXPECT_EQ(s[1]->PlayerName(), "Bob 2");
  EXPECT_EQ(host.OwnSlot(), 0);
  EXPECT_EQ(s[1]->OwnSlot(), 1);
  EXPECT_EQ(s[2]->OwnSlot(), 2);
  EXPECT_EQ(s[2]->member_count(), 2u);  // the mesh: everyone reaches everyone
  // A name of digits is "#"; renaming keeps the slot; an empty name removes the player.
  s[2]->SetPlayerName("42");
  Settle();
  EXPECT_EQ(host.PlayerList(), "Bob\r\nBob 2\r\n#");
  EXPECT_EQ(s[1]->players()[2].slot, 2);
  s[1]->SetPlayerName("");
  Settle();
  EXPECT_EQ(s[2]->PlayerList(), "Bob\r\n#");
  EXPECT_EQ(s[1]->OwnSlot(), -1);
  // Its slot is free again for the next player.
  s[1]->SetPlayerName("Dee");
  Settle();
  EXPECT_EQ(host.PlayerList(), "Bob\r\n#\r\nDee");
  EXPECT_EQ(s[1]->OwnSlot(), 1);
}

TEST_F(NetSessions, SlotConflictsGoToTheLowerId) {
  auto s = Session(0);
  NetSession& b = Add();
  NetSession& c = Add();
  Join(b, "Game");
  Join(c, "Game");
  // Both ask for slot 1 before either hears of the other.
  b.SetPlayerName("B");
  c.SetPlayerName("C");
  EXPECT_EQ(b.OwnSlot(), 1);
  EXPECT_EQ(c.OwnSlot(), 1);
  Settle();
  EXPECT_LT(b.own_player_id(), c.own_player_id());
  EXPECT_EQ(b.OwnSlot(), 1);
  EXPECT_EQ(c.OwnSlot(), 2);
  for (NetSession* e : {s[0], &b, &c}) EXPECT_EQ(e->PlayerList(), "Bob\r\nB\r\nC");
}

TEST_F(NetSessions, OnlyCopiesOfTheSameProgramMeet) {
  auto s = Session(0);
  NetSession& other = Add("Another game");
  EXPECT_EQ(other.SessionList(), "");
  Ticks(3);
  EXPECT_EQ(other.SessionList(), "");
  other.OpenSession("Game");  // not found: a session of its own
  EXPECT_TRUE(other.IsHost());
  EXPECT_EQ(s[0]->players().size(), 1u);
}

TEST_F(NetSessions, FullSessionsAreNotListedAndRefuseJoins) {
  auto s = Session(1);
  s[0]->SetMaxPlayers(1);  // never below the current count
  EXPECT_EQ(s[0]->MaxPlayers(), 2);
  NetSession& late = Add();
  EXPECT_EQ(late.SessionList(), "");
  // A copy that still has it listed is refused.
  s[0]->SetMaxPlayers(0);
  Ticks(10);
  EXPECT_EQ(late.SessionList(), "Game");
  s[0]->SetMaxPlayers(2);
  late.OpenSession("Game");
  Settle();
  EXPECT_FALSE(late.joined());
  EXPECT_EQ(late.SessionName(), "");
  EXPECT_EQ(s[0]->member_count(), 1u);
}

TEST_F(NetSessions, ValuesPackOnlyTheHostWritesAndOthersSeeThemAfterTheRefresh) {
  NetSession& host = Add();
  host.SetValue(3, 77);  // before the session: the session starts with it
  host.OpenSession("Game");
  NetSession& member = Add();
  Join(member, "Game", "M");
  EXPECT_EQ(member.Value(3), 77);

  host.SetValue(0, 20000);
  host.SetValue(1, -20000);
  host.SetFlag(1, true);
  host.SetFlag(2, true);
  const std::uint64_t writes = host.description_writes();
  EXPECT_EQ(writes, 4u);
  host.SetValue(0, 16383);  // the same after clamping: not written
  host.SetFlag(2, true);
  EXPECT_EQ(host.description_writes(), writes);
  EXPECT_EQ(host.Value(0), 16383);
  EXPECT_EQ(host.Value(1), -16384);
  EXPECT_TRUE(host.Flag(1));
  EXPECT_EQ(host.Value(2), 0);

  // The member's copy changes at the refresh, every 37 ticks.
  Settle();
  EXPECT_EQ(member.Value(0), 0);
  Ticks(37);
  EXPECT_EQ(member.Value(0), 16383);
  EXPECT_EQ(member.Value(1), -16384);
  EXPECT_TRUE(member.Flag(1));
  EXPECT_TRUE(member.Flag(2));

  // A member's change stays its own until the refresh brings the host's back.
  member.SetValue(0, 5);
  EXPECT_EQ(member.description_writes(), 0u);
  Settle();
  EXPECT_EQ(host.Value(0), 16383);
  EXPECT_EQ(member.Value(0), 5);
  Ticks(37);
  EXPECT_EQ(member.Value(0), 16383);

  // Receiving takes in the host's change at once.
  host.SetValue(4, -3);
  Settle();
  EXPECT_EQ(member.Receive(), -1);
  EXPECT_EQ(member.Value(4), -3);
}

TEST_F(NetSessions, MessagesToOneToAllAndReadingPastTheEnd) {
  auto s = Session(2);
  NetSession &a = *s[0], &b = *s[1], &c = *s[2];
  a.AppendNumber(2.5);
  a.AppendText("hi");
  a.AppendBool(true);
  a.AppendByte(300);  // clamped
  a.AppendByte(-4);
  a.Send(b.OwnSlot());
  Settle();
  EXPECT_EQ(c.Receive(), -1);
  EXPECT_EQ(b.Receive(), a.OwnSlot());
  EXPECT_EQ(b.ReadNumber(), 2.5);
  EXPECT_EQ(b.ReadText(), "hi");
  EXPECT_TRUE(b.ReadBool());
  EXPECT_EQ(b.ReadByte(), 255);
  EXPECT_EQ(b.ReadByte(), 0);
  // Past the end: zeros and empty texts.
  EXPECT_EQ(b.ReadNumber(), 0);
  EXPECT_EQ(b.ReadText(), "");
  EXPECT_FALSE(b.ReadBool());
  EXPECT_EQ(b.ReadByte(), 0);
  EXPECT_EQ(b.Receive(), -1);

  // A number cut short reads 0 and the text with no terminator reads to the end.
  c.AppendByte(1);
  c.AppendByte(2);
  c.Send(std::nullopt);
  c.AppendText("tail");
  c.Send(std::nullopt);
  Settle();
  for (NetSession* e : {&a, &b}) {
    EXPECT_EQ(e->Receive(), c.OwnSlot());
    EXPECT_EQ(e->ReadNumber(), 0);
    EXPECT_EQ(e->ReadByte(), 0);
    EXPECT_EQ(e->Receive(), c.OwnSlot());
    EXPECT_EQ(e->ReadText(), "tail");
  }
  EXPECT_EQ(c.Receive(), -1);  // not to itself

  // Sending to the own slot only empties the buffer; a slot with no player
  // means everybody.
  b.AppendText("lost");
  b.Send(b.OwnSlot());
  b.AppendText("found");
  b.Send(700);
  Settle();
  for (NetSession* e : {&a, &c}) {
    EXPECT_EQ(e->Receive(), b.OwnSlot());
    EXPECT_EQ(e->ReadText(), "found");
    EXPECT_EQ(e->Receive(), -1);
  }
}

TEST_F(NetSessions, TheOutgoingBufferAndTheInboxAreCapped) {
  auto s = Session(1);
  NetSession &a = *s[0], &b = *s[1];
  const std::string big(60000, 'x');
  for (int i = 0; i < 10; ++i) a.AppendText(big);  // about 240 KB fit; the rest is not taken
  a.Send(b.OwnSlot());
  Settle();
  ASSERT_EQ(b.Receive(), 0);
  int texts = 0;
  while (b.ReadText() == big) ++texts;
  EXPECT_EQ(texts, 4);
  // A flood beyond the inbox waits in the endpoint while the inbox is full
  // and comes in order as the program reads: none is lost.
  const int flood = static_cast<int>(kMaxInboxMessages) + 10;
  for (int i = 0; i < flood; ++i) {
    a.AppendNumber(i);
    a.Send(std::nullopt);
  }
  Settle();
  int received = 0;
  bool in_order = true;
  while (b.Receive() >= 0) in_order = in_order && b.ReadNumber() == received++;
  EXPECT_EQ(received, flood);
  EXPECT_TRUE(in_order);
  EXPECT_EQ(b.dropped_packets(), 0u);
}

// The host leaves (cleanly or by vanishing): the earliest joiner becomes
// host, the session, its values and the players go on, and new ids stay
// unique.
TEST_F(NetSessions, HostMigration) {
  for (bool vanish : {false, true}) {
    SCOPED_TRACE(vanish ? "vanished" : "left");
    copies_.clear();
    auto s = Session(3);
    NetSession &a = *s[0], &b = *s[1], &c = *s[2], &d = *s[3];
    a.SetValue(2, 1234);
    Ticks(37);
    std::uint32_t top_id = 0;
    for (const NetPlayer& p : a.players()) top_id = std::max(top_id, p.id);
    if (vanish) {
      hub_->Vanish(a.EndpointAddress());
    } else {
      a.OpenSession("");
      EXPECT_FALSE(a.IsHost());
    }
    Settle();
    EXPECT_TRUE(b.IsHost());
    EXPECT_FALSE(c.IsHost());
    EXPECT_FALSE(d.IsHost());
    for (NetSession* e : {&b, &c, &d}) {
      EXPECT_EQ(e->SessionName(), "Game");
      EXPECT_EQ(e->PlayerList(), "Bob 2\r\nAnn\r\nCy");
      EXPECT_EQ(e->Value(2), 1234);
    }
    // The new host writes the values and answers joins.
    b.SetValue(2, 99);
    Ticks(37);
    EXPECT_EQ(d.Value(2), 99);
    NetSession& e = Add();
    Ticks(3);
    Join(e, "Game", "Eve");
    Settle();
    EXPECT_GT(e.own_player_id(), top_id);
    EXPECT_EQ(e.OwnSlot(), 0);  // Bob's slot is free again
    for (NetSession* x : {&b, &c, &d, &e}) EXPECT_EQ(x->PlayerList(), "Bob 2\r\nAnn\r\nCy\r\nEve");
    // Messages still go direct.
    d.AppendText("still here");
    d.Send(e.OwnSlot());
    Settle();
    EXPECT_EQ(e.Receive(), d.OwnSlot());
    EXPECT_EQ(e.ReadText(), "still here");
    // The next host after that is the next earliest.
    b.OpenSession("");
    Settle();
    EXPECT_TRUE(c.IsHost());
    EXPECT_EQ(d.PlayerList(), "Ann\r\nCy\r\nEve");
  }
}

TEST_F(NetSessions, AMemberThatVanishesLeavesThePlayerList) {
  auto s = Session(2);
  hub_->Vanish(s[1]->EndpointAddress());
  Settle();
  EXPECT_TRUE(s[0]->IsHost());
  EXPECT_EQ(s[0]->PlayerList(), "Bob\r\nAnn");
  EXPECT_EQ(s[2]->PlayerList(), "Bob\r\nAnn");
}

// Packets that are damaged, forged or sent by a copy that may not send them
// are dropped, counted, and change nothing.
TEST_F(NetSessions, BadPacketsAreDroppedAndCounted) {
  auto s = Session(2);
  NetSession &a = *s[0], &b = *s[1], &c = *s[2];
  a.SetValue(0, 10);
  Ticks(37);
  MemoryEndpoint intruder(hub_);
  intruder.Connect(a.EndpointAddress());
  intruder.Connect(b.EndpointAddress());
  Settle();
  const std::uint64_t id = a.instance();
  const std::string A = a.EndpointAddress(), B = b.EndpointAddress(), C = c.EndpointAddress();
  NetPlayer stolen = b.players()[0];  // Bob, the host's
  stolen.name = "Mallory";
  NetPlayer far = b.players()[1];
  far.slot = 5000;
  std::vector<std::uint8_t> oversized = MessagePacketBytes(id, 0, std::vector<std::uint8_t>(kNetMaxPacket, 1));
  std::vector<std::uint8_t> bad_magic = Forged(PacketKind::Description, id, std::vector<std::uint8_t>(20, 0));
  bad_magic[0] = 'X';
  std::vector<std::uint8_t> bad_version = bad_magic;
  bad_version[0] = 'A';
  bad_version[4] = 99;
  SessionDesc values;
  values.slots.fill(0x7FFF);
  std::vector<std::uint8_t> description = DescriptionPacket(id, values);
  std::vector<std::uint8_t> truncated(description.begin(), description.end() - 1);
  std::vector<std::uint8_t> longer = description;
  longer.push_back(0);

  struct Case {
    const char* what;
    std::string to, from;  // from "" : the intruder
    std::vector<std::uint8_t> packet;
  };
  const Case cases[] = {
      {"bad magic", A, "", bad_magic},
      {"bad version", A, "", bad_version},
      {"unknown kind", A, "", Forged(static_cast<PacketKind>(200), id)},
      {"too short for a header", A, "", {'A', 'r', 'b', 'N', 1}},
      {"oversized", B, A, oversized},
      {"truncated", B, A, truncated},
      {"trailing bytes", B, A, longer},
      {"wrong session", B, A, DescriptionPacket(id + 1, values)},
      {"description from a member", C, B, description},
      {"description from a stranger", B, "", description},
      {"player from a member", C, B, PlayerInfoPacket(id, stolen)},
      {"slot out of range", B, A, PlayerInfoPacket(id, far)},
      {"player gone that never was", B, A, PlayerGonePacket(id, 4242)},
      {"renaming another's player", A, B, PlayerAskPacket(PacketKind::PlayerUpdate, id, {stolen.id, 0, "Mallory"})},
      {"removing another's player", A, C, PlayerAskPacket(PacketKind::PlayerRemove, id, {stolen.id, 0, {}})},
      {"a second player", A, B, PlayerAskPacket(PacketKind::PlayerAdd, id, {0, 9, "Twin"})},
      {"host-only packet to a member", B, C, PlayerAskPacket(PacketKind::PlayerAdd, id, {0, 9, "Twin"})},
      {"welcome when not joining", B, A, WelcomePacket(id, Welcome{7, 1, {}, {{1, A}}, {}})},
      {"message from a stranger", B, "", MessagePacketBytes(id, 0, std::vector<std::uint8_t>{1, 0, 9})},
      {"message to another player", B, C, MessagePacketBytes(id, a.own_player_id(), std::vector<std::uint8_t>{2, 0, 9})},
      {"message too short", B, C, MessagePacketBytes(id, 0, std::vector<std::uint8_t>{2, 0})},
      {"hello from a known member", B, C, HelloPacket(id, {c.own_member(), C})},
  };
  const std::string lists = a.PlayerList();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    NetSession& target = k.to == A ? a : k.to == B ? b : c;
    const std::uint64_t before = target.dropped_packets();
    if (k.from.empty()) {
      ASSERT_TRUE(hub_->Inject(k.to, intruder.Address(), k.packet));
    } else {
      ASSERT_TRUE(hub_->Inject(k.to, k.from, k.packet));
    }
    Settle();
    EXPECT_EQ(target.dropped_packets(), before + 1);
    for (NetSession* e : {&a, &b, &c}) {
      EXPECT_EQ(e->PlayerList(), lists);
      EXPECT_TRUE(e->joined());
      EXPECT_EQ(e->Receive(), -1);
      EXPECT_EQ(e->Value(0), 10);
    }
    EXPECT_TRUE(a.IsHost());
  }
  // A player of a copy that has not reached this one waits for it, unseen:
  // a host cannot make a member list a player of nobody.
  ASSERT_TRUE(hub_->Inject(B, A, PlayerInfoPacket(id, {99, 77, 9, "Ghost"})));
  Settle();
  EXPECT_EQ(b.PlayerList(), lists);
  // The session still works.
  c.AppendByte(5);
  c.Send(a.OwnSlot());
  Settle();
  EXPECT_EQ(a.Receive(), c.OwnSlot());
  EXPECT_EQ(a.ReadByte(), 5);
}

TEST_F(NetSessions, AJoinerTakesOnlyAWellFormedWelcome) {
  // A host that answers with garbage: the joiner stays out and tries again.
  MemoryEndpoint fake(hub_);
  const AppId key = AppIdFromCaption("Arena");
  fake.Announce(key, AnnouncementPacket(77, {"Trap", 0, 0}));
  NetSession& joiner = Add();
  EXPECT_EQ(joiner.SessionList(), "Trap");
  joiner.OpenSession("Trap");
  Settle();
  NetEvent e;
  NetPeer peer = 0;
  while (fake.Poll(e))
    if (e.kind == NetEventKind::Connected) peer = e.peer;
  ASSERT_NE(peer, 0u);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> packet;
  };
  Welcome self_host{5, 5, {"Trap", 0, {}}, {{5, "x"}}, {}};
  Welcome twice{5, 1, {"Trap", 0, {}}, {{1, "x"}, {1, "y"}}, {}};
  Welcome same_player{5, 1, {"Trap", 0, {}}, {{1, "x"}}, {{3, 1, 0, "a"}, {3, 1, 1, "b"}}};
  Welcome no_host{5, 1, {"Trap", 0, {}}, {{2, "x"}}, {}};
  std::vector<std::uint8_t> lying = WelcomePacket(77, {5, 1, {"Trap", 0, {}}, {{1, "x"}}, {}});
  lying[kNetHeaderBytes + 8 + 1 + 4 + 4 + 16] = 0xFF;  // a member count beyond the packet
  const Case cases[] = {
      {"joiner is host", WelcomePacket(77, self_host)},
      {"member listed twice", WelcomePacket(77, twice)},
      {"player id twice", WelcomePacket(77, same_player)},
      {"host not listed", WelcomePacket(77, no_host)},
      {"count beyond the packet", lying},
      {"other session", WelcomePacket(78, {5, 1, {"Trap", 0, {}}, {{1, "x"}}, {}})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::uint64_t before = joiner.dropped_packets();
    fake.Send(peer, k.packet);
    Settle();
    EXPECT_EQ(joiner.dropped_packets(), before + 1);
    EXPECT_FALSE(joiner.joined());
    EXPECT_EQ(joiner.SessionName(), "Trap");
  }
  // A host that never answers: the join gives up.
  Ticks(static_cast<int>(kJoinTicks) + 2);
  EXPECT_EQ(joiner.SessionName(), "");
}

TEST_F(NetSessions, WithoutANetworkNothingStartsAndFunctionsGiveDefaults) {
  auto hub = std::make_shared<MemoryHub>();
  MemoryNetwork none(hub, "");
  none.set_available(false);
  NetSession s(&none);
  EXPECT_EQ(s.ConnectionList(), "Internet TCP/IP Connection\r\nIPX Connection");
  s.SelectConnection("tcp", "TCP");
  EXPECT_EQ(none.opened(), 1);
  EXPECT_EQ(s.ConnectionName(), "");
  EXPECT_EQ(s.SessionList(), "");
  s.OpenSession("Game");
  s.SetPlayerName("Bob");
  EXPECT_EQ(s.SessionName(), "");
  EXPECT_FALSE(s.IsHost());
  EXPECT_EQ(s.PlayerList(), "");
  EXPECT_EQ(s.PlayerName(), "");
  s.AppendNumber(1);
  s.Send(std::nullopt);
  EXPECT_EQ(s.Receive(), -1);
  EXPECT_EQ(s.ReadNumber(), 0);
  EXPECT_EQ(s.ReadText(), "");
  s.SetValue(0, 5);  // kept for a session made later
  EXPECT_EQ(s.Value(0), 5);
  // The own address: "0.0.0.0" until known, asked at most every 54 ticks.
  EXPECT_EQ(s.OwnAddress(), "0.0.0.0");
  none.set_own_address("192.168.1.5");
  for (int i = 0; i < 53; ++i) s.Tick();
  EXPECT_EQ(s.OwnAddress(), "0.0.0.0");
  s.Tick();
  EXPECT_EQ(s.OwnAddress(), "192.168.1.5");
  EXPECT_EQ(none.address_asked(), 2);
  none.set_own_address("");  // lost: the last one stays
  for (int i = 0; i < 54; ++i) s.Tick();
  EXPECT_EQ(s.OwnAddress(), "192.168.1.5");
}

TEST_F(NetSessions, IpxAndTcpReachTheSameSessions) {
  NetSession& host = Add();
  host.OpenSession("Game");
  NetSession& ipx = Add();
  ipx.SelectConnection("IPX Connection", "IPX CONNECTION");
  EXPECT_EQ(ipx.ConnectionName(), "IPX Connection");
  Join(ipx, "Game", "Ix");
  EXPECT_EQ(host.PlayerList(), "Ix");
  // Choosing another connection leaves the session.
  ipx.SelectConnection("tcp", "TCP");
  EXPECT_EQ(ipx.ConnectionName(), "Internet TCP/IP Connection");
  EXPECT_FALSE(ipx.joined());
  Settle();
  EXPECT_EQ(host.PlayerList(), "");
}

}  // namespace
}  // namespace arbor
