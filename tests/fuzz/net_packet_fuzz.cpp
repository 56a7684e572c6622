// libFuzzer target: packets from peers, in every state a copy can be in.
// Each input builds a session on the in-memory network (a host and a member
// with players, a copy joining a host that does not answer, a copy on its
// own) and hands them its records as packets from the intruder, from the
// host, from a member or as discovery answers. Afterwards the session's
// tables must still be sound.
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

struct Copy {
  Copy(std::shared_ptr<MemoryHub> hub) : net(hub, "10.0.0.1"), session(&net) {
    session.SetAppId(arbor::AppIdFromCaption("Fuzz"));
    session.SelectConnection("IPX Connection", "IPX CONNECTION");
  }
  MemoryNetwork net;
  NetSession session;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto hub = std::make_shared<MemoryHub>();
  Copy host(hub), member(hub), joiner(hub), alone(hub);
  auto settle = [&] {
    for (int round = 0; round < 6; ++round)
      for (Copy* c : {&host, &member, &joiner, &alone}) c->session.Poll();
  };
  host.session.SetPlayerName("Host");
  host.session.OpenSession("Game");
  member.session.SetPlayerName("Member");
  member.session.SessionList();
  member.session.OpenSession("Game");
  settle();
  MemoryEndpoint silent(hub);  // a host that never answers
  silent.Announce(host.session.app_id(), arbor::AnnouncementPacket(5, {"Silent", 0, 0}));
  joiner.session.SessionList();
  joiner.session.OpenSession("Silent");
  MemoryEndpoint intruder(hub);
  for (Copy* c : {&host, &member, &alone}) intruder.Connect(c->session.EndpointAddress());
  settle();

  const std::string H = host.session.EndpointAddress(), M = member.session.EndpointAddress(),
                    J = joiner.session.EndpointAddress(), A = alone.session.EndpointAddress(),
                    I = intruder.Address(), S = silent.Address();
  std::size_t at = 0;
  while (size - at >= 3) {
    const std::uint8_t selector = data[at];
    const std::size_t n = std::min<std::size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
    std::vector<std::uint8_t> packet(data + at + 3, data + at + 3 + n);
    at += 3 + n;
    std::uint64_t instance = 0;
    const std::string* to = &H;
    const std::string* from = &I;
    switch (selector & 7) {
      case 0: instance = host.session.instance(); break;                            // intruder -> host
      case 1: from = &M, instance = host.session.instance(); break;                 // member -> host
      case 2: to = &M, from = &H, instance = member.session.instance(); break;      // host -> member
      case 3: to = &M, instance = member.session.instance(); break;                 // intruder -> member
      case 4: to = &J, from = &S, instance = 5; break;                              // silent host -> joiner
      case 5: to = &A; break;                                                       // intruder -> a copy on its own
      case 6: to = &J, from = &S; break;                                            // a discovery answer
      default: to = &M, from = &H, instance = member.session.instance(); break;
    }
    if (selector & 0x80 && packet.size() >= 6) {
      const std::vector<std::uint8_t> start = arbor::PacketStart(static_cast<arbor::PacketKind>(packet[5]), instance);
      if (packet.size() < start.size()) packet.resize(start.size());
      std::copy(start.begin(), start.end(), packet.begin());
    }
    if ((selector & 7) == 6) hub->InjectFound(*to, *from, std::move(packet));
    else hub->Inject(*to, *from, std::move(packet));
    if (selector & 0x40) {
      settle();
      for (Copy* c : {&host, &member, &joiner, &alone}) {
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
  settle();
  for (Copy* c : {&host, &member, &joiner, &alone}) Check(c->session);
  // The session goes on: a message from the member still reaches the host.
  if (host.session.IsHost() && member.session.joined() && member.session.OwnSlot() >= 0) {
    while (host.session.Receive() >= 0) {}
    member.session.AppendByte(7);
    member.session.Send(host.session.OwnSlot());
    settle();
    if (host.session.OwnSlot() != member.session.OwnSlot() && host.session.Receive() < 0) std::abort();
  }
  return 0;
}
