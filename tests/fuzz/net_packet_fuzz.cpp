// libFuzzer target: packets from peers, in every state a copy can be in.
// A session on the in-memory network (a host and a member with players, a
// copy joining a host that does not answer, a copy on its own) gets the
// input's records as packets from the intruder, from the host, from a
// member or as discovery answers. Afterwards the session's tables must
// still be sound.
//
// The copies are made once and kept across inputs for as long as their
// state digests stay as they were made; an input that changed one makes
// them anew, so every input starts from the same state.
//
// A record: a selector byte, a 16-bit length, the bytes. Selector bits 0-2
// choose who gets it from whom; bit 7 stamps the packet with a valid header
// and the receiver's session id, so the fuzzer reaches the bodies; bit 6
// makes the copies poll, receive and read before the next record.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>

#include "comm/net_session.h"
#include "support/memory_network.h"

namespace {

using arbor::NetSession;
using arbor::test::MemoryEndpoint;
using arbor::test::MemoryHub;
using arbor::test::MemoryNetwork;

// More records say nothing new and make each input slow.
constexpr int kMaxRecords = 16;

struct Copy {
  Copy(std::shared_ptr<MemoryHub> hub) : net(hub, "10.0.0.1"), session(&net) {
    session.SetAppId(arbor::AppIdFromCaption("Fuzz"));
    session.SelectConnection("IPX Connection", "IPX CONNECTION");
  }
  MemoryNetwork net;
  NetSession session;
};

struct World {
  World() {
    host.session.SetPlayerName("Host");
    host.session.OpenSession("Game");
    member.session.SetPlayerName("Member");
    member.session.SessionList();
    member.session.OpenSession("Game");
    Settle();
    silent.Announce(host.session.app_id(), arbor::AnnouncementPacket(5, {"Silent", 0, 0}));
    joiner.session.SessionList();
    joiner.session.OpenSession("Silent");
    for (Copy* c : copies) intruder.Connect(c->session.EndpointAddress());
    Settle();
    GoesOn();  // as after every input, so that the digest is what an input leaves
    H = host.session.EndpointAddress(), M = member.session.EndpointAddress(), J = joiner.session.EndpointAddress();
    A = alone.session.EndpointAddress(), I = intruder.Address(), S = silent.Address();
    digest = Digest();
  }
  void Settle() {
    for (int round = 0; round < 6; ++round)
      for (Copy* c : all) c->session.Poll();
    arbor::NetEvent event;
    while (intruder.Poll(event) || silent.Poll(event)) {}
  }
  // The session goes on: a message from the member still reaches the host.
  void GoesOn() {
    NetSession& h = host.session;
    NetSession& m = member.session;
    if (!h.IsHost() || !m.joined() || m.OwnSlot() < 0) return;
    while (h.Receive() >= 0) {}
    m.AppendByte(7);
    m.Send(h.OwnSlot());
    Settle();
    if (h.OwnSlot() != m.OwnSlot() && h.Receive() < 0) std::abort();
  }
  std::string Digest() const {
    std::string d;
    for (const Copy* c : all) d += c->session.StateDigest() + '#';
    return d;
  }

  std::shared_ptr<MemoryHub> hub = std::make_shared<MemoryHub>();
  Copy host{hub}, member{hub}, joiner{hub}, alone{hub};
  Copy* all[4] = {&host, &member, &joiner, &alone};
  Copy* copies[3] = {&host, &member, &alone};
  MemoryEndpoint silent{hub};  // a host that never answers
  MemoryEndpoint intruder{hub};
  std::string H, M, J, A, I, S, digest;
};

void Check(const NetSession& s) {
  std::set<std::uint32_t> ids;
  if (s.players().size() > arbor::kNetMaxPlayers + 1) std::abort();
  for (const arbor::NetPlayer& p : s.players()) {
    if (p.slot >= arbor::kPlayerSlots || p.name.size() > arbor::kNetMaxName) std::abort();
    if (p.id != 0 && !ids.insert(p.id).second) std::abort();
  }
  if (s.member_count() >= arbor::kNetMaxMembers) std::abort();
}

void Run(World& w, const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  for (int record = 0; record < kMaxRecords && size - at >= 3; ++record) {
    const std::uint8_t selector = data[at];
    const std::size_t n = std::min<std::size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
    std::vector<std::uint8_t> packet(data + at + 3, data + at + 3 + n);
    at += 3 + n;
    std::uint64_t instance = 0;
    const std::string* to = &w.H;
    const std::string* from = &w.I;
    switch (selector & 7) {
      case 0: instance = w.host.session.instance(); break;                               // intruder -> host
      case 1: from = &w.M, instance = w.host.session.instance(); break;                  // member -> host
      case 2: to = &w.M, from = &w.H, instance = w.member.session.instance(); break;     // host -> member
      case 3: to = &w.M, instance = w.member.session.instance(); break;                  // intruder -> member
      case 4: to = &w.J, from = &w.S, instance = 5; break;                               // silent host -> joiner
      case 5: to = &w.A; break;                                                          // intruder -> a copy on its own
      case 6: to = &w.J, from = &w.S; break;                                             // a discovery answer
      default: to = &w.M, from = &w.H, instance = w.member.session.instance(); break;
    }
    if (selector & 0x80 && packet.size() >= 6) {
      const std::vector<std::uint8_t> start = arbor::PacketStart(static_cast<arbor::PacketKind>(packet[5]), instance);
      if (packet.size() < start.size()) packet.resize(start.size());
      std::copy(start.begin(), start.end(), packet.begin());
    }
    if ((selector & 7) == 6) w.hub->InjectFound(*to, *from, std::move(packet));
    else w.hub->Inject(*to, *from, std::move(packet));
    if (selector & 0x40) {
      w.Settle();
      for (Copy* c : w.all) {
        NetSession& s = c->session;
        while (s.Receive() >= 0) {
          s.ReadNumber();
          s.ReadText();
          s.ReadByte();
        }
        s.SessionList();
        s.Tick();
      }
    }
  }
  w.Settle();
  for (Copy* c : w.all) Check(c->session);
  w.GoesOn();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<World> world;
  if (!world) world = std::make_unique<World>();
  Run(*world, data, size);
  if (world->Digest() != world->digest) world.reset();
  return 0;
}
