// Endpoints on ENet in one process, on 127.0.0.1: connecting, packets in
// order and in bounds, finding each other without multicast, dropping
// garbage, and noticing a peer that goes away. Every wait has a deadline.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "host/net/discovery_datagram.h"
#include "host/net/enet_network.h"

namespace arbor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

struct Side {
  std::unique_ptr<EnetEndpoint> endpoint;
  std::vector<NetEvent> events;
  void Drain() {
    for (NetEvent e; endpoint->Poll(e);) events.push_back(std::move(e));
  }
  const NetEvent* Find(NetEventKind kind) const {
    for (const NetEvent& e : events)
      if (e.kind == kind) return &e;
    return nullptr;
  }
};

// Polls the sides until `done`, at most `ms`; whether it came.
bool PollUntil(std::vector<Side*> sides, const std::function<bool()>& done, int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) {
    for (Side* s : sides) s->Drain();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A UDP port nobody uses now, for a discovery port of the test's own.
std::uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

void SendRaw(std::uint16_t port, const Bytes& bytes) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
}

// A key no other test run on this machine announces.
Bytes RandomKey() {
  std::random_device random;
  Bytes key(16);
  for (auto& b : key) b = static_cast<std::uint8_t>(random());
  return key;
}

class EnetEndpointTest : public testing::Test {
 protected:
  void SetUp() override { network_.Settings().discovery_port = FreePort(); }
  Side Open() {
    Side side{network_.OpenEnet(), {}};
    EXPECT_NE(side.endpoint, nullptr);
    return side;
  }
  std::string LocalAddress(const Side& side) { return "127.0.0.1:" + std::to_string(side.endpoint->Port()); }
  // A connected pair: the peers' numbers on each side.
  void Connect(Side& a, Side& b, NetPeer& a_to_b, NetPeer& b_to_a) {
    a_to_b = a.endpoint->Connect(LocalAddress(b));
    ASSERT_NE(a_to_b, 0u);
    ASSERT_TRUE(PollUntil({&a, &b}, [&] { return a.Find(NetEventKind::Connected) && b.Find(NetEventKind::Connected); }, 5000));
    EXPECT_EQ(a.Find(NetEventKind::Connected)->peer, a_to_b);
    EXPECT_EQ(a.Find(NetEventKind::Connected)->address, LocalAddress(b));
    b_to_a = b.Find(NetEventKind::Connected)->peer;
    a.events.clear();
    b.events.clear();
  }
  EnetNetwork network_;
};

TEST_F(EnetEndpointTest, AddressesAreOwnIpv4AndPort) {
  Side a = Open();
  Ipv4Endpoint parsed;
  ASSERT_TRUE(ParseEndpointText(a.endpoint->Address(), parsed));
  EXPECT_EQ(parsed.port, a.endpoint->Port());
  const std::string own = network_.OwnAddress();
  EXPECT_EQ(parsed.ip, own.empty() ? 0x7F000001u : OwnIpv4Address());
  EXPECT_EQ(own.rfind("127.", 0), std::string::npos);
  // Copies of one machine take the range's ports, one each.
  Side b = Open();
  EXPECT_NE(a.endpoint->Port(), b.endpoint->Port());
}

TEST_F(EnetEndpointTest, TenThousandPacketsArriveInOrder) {
  Side a = Open(), b = Open();
  NetPeer to_b = 0, to_a = 0;
  Connect(a, b, to_b, to_a);
  constexpr int kPackets = 10000;
  auto packet = [](int n) {
    // Sizes from 1 byte to past one datagram, each filled with its number.
    Bytes bytes(1 + (n * 37) % 3000, static_cast<std::uint8_t>(n));
    for (int i = 0; i < 4 && i < static_cast<int>(bytes.size()); ++i) bytes[i] = static_cast<std::uint8_t>(n >> (8 * i));
    return bytes;
  };
  int sent = 0;
  std::size_t received = 0;
  bool in_order = true;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (received < kPackets && Clock::now() < deadline) {
    for (int i = 0; i < 200 && sent < kPackets; ++i) ASSERT_TRUE(a.endpoint->Send(to_b, packet(sent++)));
    a.Drain();
    for (NetEvent e; b.endpoint->Poll(e);) {
      ASSERT_EQ(e.kind, NetEventKind::Received);
      in_order &= e.bytes == packet(static_cast<int>(received));
      ++received;
    }
  }
  EXPECT_EQ(received, static_cast<std::size_t>(kPackets));
  EXPECT_TRUE(in_order);
}

// A reader whose queue is full only services the endpoint: what was sent
// waits in ENet, nobody is timed out, and all of it comes afterwards.
TEST_F(EnetEndpointTest, AReaderThatOnlyServicesKeepsItsPeersAndTheirPackets) {
  network_.Settings().timeout_ms = 1000;
  Side a = Open(), b = Open();
  NetPeer to_b = 0, to_a = 0;
  Connect(a, b, to_b, to_a);
  constexpr int kPackets = 2000;
  for (int i = 0; i < kPackets; ++i) ASSERT_TRUE(a.endpoint->Send(to_b, Bytes{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}));
  // Past the time-out, more than twice over, servicing once a tick.
  const auto until = Clock::now() + std::chrono::milliseconds(2500);
  while (Clock::now() < until) {
    a.Drain();
    b.endpoint->Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  EXPECT_EQ(a.Find(NetEventKind::Disconnected), nullptr);
  int received = 0;
  bool in_order = true;
  PollUntil({&a, &b}, [&] {
    for (; received < static_cast<int>(b.events.size()); ++received) {
      const NetEvent& e = b.events[static_cast<std::size_t>(received)];
      in_order &= e.kind == NetEventKind::Received && e.bytes == Bytes{static_cast<std::uint8_t>(received), static_cast<std::uint8_t>(received >> 8)};
    }
    return received >= kPackets;
  }, 10000);
  EXPECT_EQ(received, kPackets);
  EXPECT_TRUE(in_order);
  EXPECT_EQ(a.Find(NetEventKind::Disconnected), nullptr);
}

// A copy that ended without goodbye leaves a connection at its peer; a new
// endpoint on the same port that connects replaces it at once, rather than
// after the time-out, while the old one would go on sending to that port.
TEST_F(EnetEndpointTest, AConnectFromAReusedPortReplacesTheStaleConnection) {
  Side b = Open();
  const std::uint16_t port = FreePort();
  const ENetAddress here{ENET_HOST_ANY, port};
  ENetHost* gone = enet_host_create(&here, 1, 1, 0, 0);
  ASSERT_NE(gone, nullptr);
  ENetAddress there{htonl(INADDR_LOOPBACK), b.endpoint->Port()};
  ASSERT_NE(enet_host_connect(gone, &there, 1, 0), nullptr);
  bool up = false;
  ASSERT_TRUE(PollUntil({&b}, [&] {
    for (ENetEvent e; enet_host_service(gone, &e, 0) > 0;) up |= e.type == ENET_EVENT_TYPE_CONNECT;
    return up && b.Find(NetEventKind::Connected);
  }, 5000));
  const NetPeer stale = b.Find(NetEventKind::Connected)->peer;
  b.events.clear();
  enet_host_destroy(gone);  // no goodbye
  network_.Settings().first_port = port;
  network_.Settings().ports = 1;
  Side a = Open();
  ASSERT_EQ(a.endpoint->Port(), port);
  const NetPeer to_b = a.endpoint->Connect(LocalAddress(b));
  const auto started = Clock::now();
  ASSERT_TRUE(PollUntil({&a, &b}, [&] { return a.Find(NetEventKind::Connected) && b.Find(NetEventKind::Connected); }, 3000));
  ASSERT_NE(b.Find(NetEventKind::Disconnected), nullptr);
  EXPECT_EQ(b.Find(NetEventKind::Disconnected)->peer, stale);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
  const NetPeer to_a = b.Find(NetEventKind::Connected)->peer;
  ASSERT_TRUE(b.endpoint->Send(to_a, Bytes{4, 2}));
  ASSERT_TRUE(a.endpoint->Send(to_b, Bytes{2, 4}));
  EXPECT_TRUE(PollUntil({&a, &b}, [&] { return a.Find(NetEventKind::Received) && b.Find(NetEventKind::Received); }, 3000));
}

TEST_F(EnetEndpointTest, PacketsOutOfBoundsAreRefused) {
  Side a = Open(), b = Open();
  NetPeer to_b = 0, to_a = 0;
  Connect(a, b, to_b, to_a);
  EXPECT_FALSE(a.endpoint->Send(to_b, Bytes(kNetMaxPacket + 1, 1)));
  EXPECT_FALSE(a.endpoint->Send(to_b, {}));
  EXPECT_FALSE(a.endpoint->Send(to_b + 100, Bytes{1}));
  ASSERT_TRUE(a.endpoint->Send(to_b, Bytes(kNetMaxPacket, 2)));
  ASSERT_TRUE(PollUntil({&a, &b}, [&] { return b.Find(NetEventKind::Received); }, 10000));
  EXPECT_EQ(b.Find(NetEventKind::Received)->bytes, Bytes(kNetMaxPacket, 2));

  for (const char* unusable : {"", "127.0.0.1", "127.0.0.1:0", "127.0.0.1:65536", "localhost:28140",
                               "239.1.2.3:28140", "0.0.0.0:28140", "127.0.0.1:28140x", "1.2.3:4"})
    EXPECT_EQ(a.endpoint->Connect(unusable), 0u) << unusable;
}

TEST_F(EnetEndpointTest, DiscoveryFindsTheCopiesAnnouncingTheKeyOnly) {
  const Bytes key = RandomKey(), other_key = RandomKey();
  Side seeker = Open(), host = Open(), stranger = Open();
  const Bytes announcement = {'g', 'a', 'm', 'e'};
  host.endpoint->Announce(key, announcement);
  stranger.endpoint->Announce(other_key, Bytes{'x'});
  seeker.endpoint->Announce(key, Bytes{'s', 'e', 'l', 'f'});  // never finds itself
  // Probes go to the local port range by unicast, so this holds where
  // multicast has no route.
  seeker.endpoint->Discover(key);
  const auto started = Clock::now();
  ASSERT_TRUE(PollUntil({&seeker, &host, &stranger}, [&] { return seeker.Find(NetEventKind::Found); }, 1000));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
  PollUntil({&seeker, &host, &stranger}, [] { return false; }, 100);  // what else would come
  ASSERT_EQ(seeker.events.size(), 1u);
  const NetEvent& found = seeker.events[0];
  EXPECT_EQ(found.bytes, announcement);
  Ipv4Endpoint at;
  ASSERT_TRUE(ParseEndpointText(found.address, at));
  EXPECT_EQ(at.port, host.endpoint->Port());
  // What was found connects.
  const NetPeer peer = seeker.endpoint->Connect(found.address);
  ASSERT_NE(peer, 0u);
  EXPECT_TRUE(PollUntil({&seeker, &host}, [&] { return seeker.Find(NetEventKind::Connected) != nullptr; }, 5000));
  // An empty announcement answers nothing.
  host.endpoint->Announce(key, {});
  seeker.events.clear();
  seeker.endpoint->Discover(key);
  PollUntil({&seeker, &host, &stranger}, [] { return false; }, 200);
  EXPECT_EQ(seeker.Find(NetEventKind::Found), nullptr);
}

TEST_F(EnetEndpointTest, MalformedDatagramsAreDroppedAndCounted) {
  const Bytes key = RandomKey();
  Side host = Open();
  host.endpoint->Announce(key, Bytes{1});
  const Bytes probe = WriteProbe(42, 43, key);
  const Bytes garbage[] = {
      Bytes(probe.begin(), probe.end() - 1),                 // truncated
      [&] { Bytes b = probe; b[0] = 'X'; return b; }(),      // bad magic
      [&] { Bytes b = probe; b.resize(5000, 'A'); return b; }(),  // oversized
      Bytes{'A'},                                            // too short for anything
  };
  const std::uint16_t ports[] = {host.endpoint->Port(), network_.Settings().discovery_port};
  for (std::uint16_t port : ports)
    for (const Bytes& bytes : garbage) SendRaw(port, bytes);
  const std::uint64_t expected = std::size(ports) * std::size(garbage);
  EXPECT_TRUE(PollUntil({&host}, [&] { return host.endpoint->MalformedDatagrams() >= expected; }, 2000));
  EXPECT_EQ(host.endpoint->MalformedDatagrams(), expected);
  EXPECT_TRUE(host.events.empty());
  // Opened now, so that only the host's listener had the discovery port.
  Side seeker = Open();
  // A well-formed answer nobody asked for is no Found either.
  SendRaw(seeker.endpoint->Port(), WriteAnswer(7, 8, 28140, Bytes{1}));
  // And the endpoint goes on working.
  seeker.endpoint->Discover(key);
  EXPECT_TRUE(PollUntil({&seeker, &host}, [&] { return seeker.Find(NetEventKind::Found) != nullptr; }, 1000));
  EXPECT_EQ(seeker.events.size(), 1u);
  EXPECT_EQ(seeker.endpoint->MalformedDatagrams(), 0u);
}

TEST_F(EnetEndpointTest, AFloodOfProbesIsAnsweredSparingly) {
  const Bytes key = RandomKey();
  Side host = Open();
  host.endpoint->Announce(key, Bytes{1});
  // A socket of our own receives the answers.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
  sockaddr_in to = self;
  to.sin_port = htons(host.endpoint->Port());
  for (int i = 0; i < 1000; ++i) {
    const Bytes probe = WriteProbe(1000 + i, static_cast<std::uint64_t>(i), key);
    sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (i % 100 == 0) host.Drain();
  }
  PollUntil({&host}, [] { return false; }, 100);
  int answers = 0;
  std::uint8_t buffer[2048];
  while (recv(fd, buffer, sizeof buffer, 0) > 0) ++answers;
  close(fd);
  EXPECT_GT(answers, 0);
  EXPECT_LE(answers, 40);
}

TEST_F(EnetEndpointTest, APeerThatGoesQuietIsDisconnectedWithinTheTimeout) {
  network_.SetPeerTimeout(400);
  Side a = Open(), b = Open();
  NetPeer to_b = 0, to_a = 0;
  Connect(a, b, to_b, to_a);
  // b's side stops: nothing polls it, so nothing answers a.
  const auto started = Clock::now();
  ASSERT_TRUE(PollUntil({&a}, [&] { return a.Find(NetEventKind::Disconnected) != nullptr; }, 5000));
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(2500));
  EXPECT_EQ(a.Find(NetEventKind::Disconnected)->peer, to_b);
  EXPECT_FALSE(a.endpoint->Send(to_b, Bytes{1}));

  // Nobody at all at an address: Disconnected too.
  const NetPeer nobody = a.endpoint->Connect("127.0.0.1:" + std::to_string(FreePort()));
  ASSERT_NE(nobody, 0u);
  EXPECT_TRUE(PollUntil({&a}, [&] { return a.events.back().kind == NetEventKind::Disconnected && a.events.back().peer == nobody; }, 5000));
}

TEST_F(EnetEndpointTest, ClosingSaysGoodbyeAfterWhatWasQueued) {
  Side a = Open(), b = Open(), c = Open();
  NetPeer to_b = 0, to_a = 0;
  Connect(a, b, to_b, to_a);
  for (std::uint8_t i = 1; i <= 5; ++i) ASSERT_TRUE(b.endpoint->Send(to_a, Bytes{i}));
  // b closes in its own process, as it were, while a goes on polling.
  std::thread closing([&] { b.endpoint.reset(); });
  // Well before any timeout: b said it was going.
  const bool gone = PollUntil({&a}, [&] { return a.Find(NetEventKind::Disconnected) != nullptr; }, 2000);
  closing.join();
  ASSERT_TRUE(gone);
  ASSERT_EQ(a.events.size(), 6u);
  for (std::uint8_t i = 0; i < 5; ++i) EXPECT_EQ(a.events[i].bytes, Bytes{static_cast<std::uint8_t>(i + 1)});

  // Disconnect: the other side hears of it, this side hears nothing more.
  NetPeer to_c = 0, to_a2 = 0;
  Connect(a, c, to_c, to_a2);
  ASSERT_TRUE(c.endpoint->Send(to_a2, Bytes{9}));
  a.endpoint->Disconnect(to_c);
  EXPECT_TRUE(PollUntil({&a, &c}, [&] { return c.Find(NetEventKind::Disconnected) != nullptr; }, 2000));
  PollUntil({&a, &c}, [] { return false; }, 50);
  EXPECT_TRUE(a.events.empty());
}

}  // namespace
}  // namespace arbor
