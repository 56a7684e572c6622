#include "host/net/enet_endpoint.h"

#include <enet/enet.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <random>

#include "host/net/discovery_datagram.h"

namespace arbor {
namespace {

// ENet gives its intercept hook the host only; the endpoint whose host is
// being serviced is this one (all of it runs on one thread).
thread_local EnetEndpoint* g_servicing = nullptr;

constexpr double kAnswerBurst = 32;
constexpr double kAnswersPerSecond = 16;
constexpr std::size_t kAnsweredRemembered = 32;
// Announcers counted in one Discover; more are not reported.
constexpr std::size_t kMaxFoundPerRound = 256;
// Bounds on the work of one Poll.
constexpr int kEventsPerPump = 512;
constexpr int kListenerDatagramsPerPump = 64;
constexpr int kServicePasses = 8;
// How long a closing endpoint waits for its goodbyes to be taken.
constexpr int kGoodbyeMs = 200;

std::uint64_t RandomId() {
  static thread_local std::mt19937_64 engine{std::random_device{}() ^
                                             (std::uint64_t{std::random_device{}()} << 32)};
  std::uint64_t id = 0;
  while (id == 0) id = engine();
  return id;
}

int Intercept(ENetHost* host, ENetEvent*) {
  EnetEndpoint* self = g_servicing;
  if (!self) return 0;
  const Ipv4Endpoint from{ntohl(host->receivedAddress.host), host->receivedAddress.port};
  return self->TakeDatagram({host->receivedData, host->receivedDataLength}, from) ? 1 : 0;
}

ENetAddress ToEnet(const Ipv4Endpoint& e) {
  ENetAddress address{};
  address.host = htonl(e.ip);
  address.port = e.port;
  return address;
}

NetPeer PeerId(const ENetPeer* peer) { return static_cast<NetPeer>(reinterpret_cast<std::uintptr_t>(peer->data)); }

// Who is serviced, for as long as ENet runs.
struct Servicing {
  explicit Servicing(EnetEndpoint* endpoint) : previous(g_servicing) { g_servicing = endpoint; }
  ~Servicing() { g_servicing = previous; }
  EnetEndpoint* previous;
};

}  // namespace

std::unique_ptr<EnetEndpoint> EnetEndpoint::Open(const EnetSettings& settings) {
  ENetHost* host = nullptr;
  // The first free port of the range, which the other copies probe; else
  // any, which only the network's probes reach.
  for (int i = 0; i <= settings.ports && !host; ++i) {
    const std::uint16_t port = i < settings.ports ? static_cast<std::uint16_t>(settings.first_port + i) : 0;
    if (i < settings.ports && port < settings.first_port) continue;  // past 65535
    ENetAddress address{ENET_HOST_ANY, port};
    host = enet_host_create(&address, kMaxPeers, 1, 0, 0);
  }
  if (!host) return nullptr;
  return std::unique_ptr<EnetEndpoint>(new EnetEndpoint(host, settings));
}

EnetEndpoint::EnetEndpoint(ENetHost* host, const EnetSettings& settings)
    : host_(host), settings_(settings), id_(RandomId()), tokens_at_(std::chrono::steady_clock::now()) {
  host_->intercept = Intercept;
  // ENet seeds its connection ids from the host's address and the time in
  // seconds: a new endpoint on the port of one that just ended could repeat
  // its id, and the peer would take the new connect for a repeat of the old.
  host_->randomSeed = static_cast<enet_uint32>(RandomId());
  host_->maximumPacketSize = kNetMaxPacket;
  // What a peer may make this endpoint hold while packets wait to be read
  // or to be put together from fragments.
  host_->maximumWaitingData = 4 * kNetMaxPacket;
  host_->duplicatePeers = kMaxPeers;
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  if (getsockname(Socket(), reinterpret_cast<sockaddr*>(&bound), &size) == 0) port_ = ntohs(bound.sin_port);
  AllowMulticastLoop(Socket());
  if (settings_.discovery_port != 0) listener_.Open(settings_.discovery_port, kDiscoveryGroup);
  broadcasts_ = BroadcastAddresses();
  // Loopback's broadcast reaches every listener on this machine, also those
  // of copies that found the port range taken and bound another port; it
  // needs no multicast route.
  for (const std::uint32_t ip : {0xFFFFFFFFu, kLoopbackBroadcast})
    if (std::find(broadcasts_.begin(), broadcasts_.end(), ip) == broadcasts_.end()) broadcasts_.push_back(ip);
  answer_tokens_ = kAnswerBurst;
}

EnetEndpoint::~EnetEndpoint() {
  Servicing servicing(this);
  bool waiting = false;
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer& peer = host_->peers[i];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE) continue;
    enet_peer_disconnect_later(&peer, 0);
    waiting = true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGoodbyeMs);
  while (waiting && std::chrono::steady_clock::now() < deadline) {
    ENetEvent event;
    if (enet_host_service(host_, &event, 10) < 0) break;
    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    waiting = false;
    for (std::size_t i = 0; i < host_->peerCount; ++i)
      waiting |= host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED;
  }
  // Those that did not answer in time at least hear that this one went.
  for (std::size_t i = 0; i < host_->peerCount; ++i)
    if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect(&host_->peers[i], 0);
  enet_host_flush(host_);
  enet_host_destroy(host_);
}

int EnetEndpoint::Socket() const { return host_->socket; }

std::string EnetEndpoint::Address() const {
  const std::uint32_t own = OwnIpv4Address();
  return EndpointText({own != 0 ? own : 0x7F000001u, port_});
}

void EnetEndpoint::SetTimeouts(ENetPeer* peer) const {
  const std::uint32_t timeout = std::max<std::uint32_t>(settings_.timeout_ms, 50);
  // Idle peers are pinged, so that one that vanished is missed in time.
  enet_peer_ping_interval(peer, std::min<std::uint32_t>(ENET_PEER_PING_INTERVAL, timeout / 4));
  enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, timeout / 2, timeout);
}

NetPeer EnetEndpoint::Connect(const std::string& address) {
  Ipv4Endpoint to;
  if (!ParseEndpointText(address, to) || to.ip == 0 || to.ip == 0xFFFFFFFFu || (to.ip >> 28) == 0xE) return 0;
  const ENetAddress enet_address = ToEnet(to);
  ENetPeer* peer = enet_host_connect(host_, &enet_address, 1, 0);
  if (!peer) return 0;
  const NetPeer id = next_peer_++;
  peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
  SetTimeouts(peer);
  peers_.emplace(id, peer);
  return id;
}

bool EnetEndpoint::Send(NetPeer peer, std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kNetMaxPacket) return false;
  const auto found = peers_.find(peer);
  if (found == peers_.end() || found->second->state != ENET_PEER_STATE_CONNECTED) return false;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (!packet) return false;
  if (enet_peer_send(found->second, 0, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  Servicing servicing(this);
  enet_host_flush(host_);
  return true;
}

void EnetEndpoint::Disconnect(NetPeer peer) {
  const auto found = peers_.find(peer);
  if (found == peers_.end()) return;
  found->second->data = nullptr;  // what ENet still reports of it is dropped
  enet_peer_disconnect_later(found->second, 0);
  peers_.erase(found);
  std::erase_if(events_, [peer](const NetEvent& e) { return e.peer == peer; });
}

void EnetEndpoint::Announce(std::span<const std::uint8_t> key, std::span<const std::uint8_t> announcement) {
  const bool usable = !key.empty() && key.size() <= kMaxDiscoveryKey && announcement.size() <= kNetMaxAnnouncement;
  key_.assign(key.begin(), key.end());
  if (usable)
    announcement_.assign(announcement.begin(), announcement.end());
  else
    announcement_.clear();
}

void EnetEndpoint::Discover(std::span<const std::uint8_t> key) {
  round_ = RandomId();
  found_.clear();
  const std::vector<std::uint8_t> probe = WriteProbe(id_, round_, key);
  if (probe.empty()) return;
  const int fd = Socket();
  // The network: the multicast group, else broadcasts. Either may have no
  // route (a container with loopback only); the local range does not
  // depend on them.
  if (settings_.discovery_port != 0) {
    SendDatagram(fd, {kDiscoveryGroup, settings_.discovery_port}, probe);
    for (std::uint32_t ip : broadcasts_) SendDatagram(fd, {ip, settings_.discovery_port}, probe);
  }
  for (int i = 0; i < settings_.ports; ++i) {
    const auto port = static_cast<std::uint16_t>(settings_.first_port + i);
    if (port != port_ && port >= settings_.first_port) SendDatagram(fd, {0x7F000001u, port}, probe);
  }
  for (const Ipv4Endpoint& peer : settings_.peers) SendDatagram(fd, peer, probe);
}

bool EnetEndpoint::Poll(NetEvent& event) {
  if (events_.empty()) Pump();
  if (events_.empty()) return false;
  event = std::move(events_.front());
  events_.pop_front();
  return true;
}

// Sends acknowledgements and pings and reads datagrams, leaving what
// arrived queued in ENet (which holds up to maximumWaitingData a peer, and
// past that stops acknowledging, so that the sender resends later).
void EnetEndpoint::Service() {
  Servicing servicing(this);
  for (int pass = 0; pass < kServicePasses && enet_host_service(host_, nullptr, 0) < 0; ++pass) ++malformed_;
  ReadListener();
}

void EnetEndpoint::WaitForTraffic(std::uint32_t ms) {
  pollfd fds[2] = {{Socket(), POLLIN, 0}, {listener_.Fd(), POLLIN, 0}};
  poll(fds, listener_.IsOpen() ? 2 : 1, static_cast<int>(std::min<std::uint32_t>(ms, 1000)));
}

// One round of ENet's work (it reads at most 256 datagrams), the events it
// gave, and the listener's datagrams: bounded, whatever arrives.
void EnetEndpoint::Pump() {
  Servicing servicing(this);
  ENetEvent event;
  // ENet fails a pass when it reads a datagram longer than its buffer (it
  // has dropped it by then); a failed send is the only other cause, rare.
  int result = enet_host_service(host_, &event, 0);
  for (int pass = 1; result < 0 && pass < kServicePasses; ++pass) {
    ++malformed_;
    result = enet_host_service(host_, &event, 0);
  }
  for (int i = 0; result > 0 && i < kEventsPerPump; ++i) {
    Translate(event);
    result = enet_host_check_events(host_, &event);
  }
  if (result > 0) Translate(event);
  ReadListener();
}

void EnetEndpoint::Translate(const ENetEvent& event) {
  ENetPeer* peer = event.peer;
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      NetPeer id = PeerId(peer);
      if (id == 0 || !peers_.contains(id)) {  // one that reached us
        DropStale(peer);
        id = next_peer_++;
        peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
        SetTimeouts(peer);
        peers_.emplace(id, peer);
      }
      const std::uint32_t ip = ntohl(peer->address.host);
      events_.push_back({NetEventKind::Connected, id, EndpointText({ip, peer->address.port}), {}});
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      const NetPeer id = PeerId(peer);
      peer->data = nullptr;
      if (id != 0 && peers_.erase(id) != 0) events_.push_back({NetEventKind::Disconnected, id, {}, {}});
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      const NetPeer id = PeerId(peer);
      const ENetPacket* packet = event.packet;
      if (id != 0 && packet->dataLength > 0 && packet->dataLength <= kNetMaxPacket)
        events_.push_back({NetEventKind::Received, id, {}, {packet->data, packet->data + packet->dataLength}});
      enet_packet_destroy(event.packet);
      break;
    }
    case ENET_EVENT_TYPE_NONE:
      break;
  }
}

// A remote endpoint is one socket: an older connection from the address
// and port that just connected again is one whose endpoint is gone (a copy
// that ended without goodbye, its port now another's). Left to time out, it
// would go on sending there, into the new connection's packets.
void EnetEndpoint::DropStale(const ENetPeer* fresh) {
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer& peer = host_->peers[i];
    if (&peer == fresh || peer.state == ENET_PEER_STATE_DISCONNECTED || peer.address.host != fresh->address.host ||
        peer.address.port != fresh->address.port)
      continue;
    const NetPeer id = PeerId(&peer);
    if (id != 0 && peers_.erase(id) != 0) events_.push_back({NetEventKind::Disconnected, id, {}, {}});
    peer.data = nullptr;
    enet_peer_reset(&peer);
  }
}

bool EnetEndpoint::TakeDatagram(std::span<const std::uint8_t> bytes, const Ipv4Endpoint& from) {
  // ENet's header starts with the peer's number (its low 12 bits, big-endian):
  // below the peer count, or 0xFFF to connect. The discovery magic reads as
  // a number above any peer count, so it never hides ENet's traffic.
  if (bytes.size() >= 2) {
    const unsigned peer = ((bytes[0] << 8) | bytes[1]) & 0x0FFF;
    if (peer < host_->peerCount || peer == 0x0FFF) return false;
  }
  DiscoveryMessage m = ParseDiscovery(bytes);
  TakeDiscovery(m, from);
  return true;
}

void EnetEndpoint::TakeDiscovery(DiscoveryMessage& m, const Ipv4Endpoint& from) {
  if (m.kind == DiscoveryKind::Malformed) {
    ++malformed_;
  } else if (m.kind == DiscoveryKind::Probe) {
    if (m.sender != id_ && !announcement_.empty() && m.bytes == key_ && MayAnswer(m.sender, m.round))
      Answer(m.sender, m.round, from);
  } else if (m.round == round_ && round_ != 0 && m.sender != id_ && found_.size() < kMaxFoundPerRound &&
             std::find(found_.begin(), found_.end(), m.sender) == found_.end()) {
    found_.push_back(m.sender);
    events_.push_back({NetEventKind::Found, 0, EndpointText({from.ip, m.port}), std::move(m.bytes)});
  }
}

bool EnetEndpoint::MayAnswer(std::uint64_t sender, std::uint64_t round) {
  const auto probe = std::make_pair(sender, round);
  if (std::find(answered_.begin(), answered_.end(), probe) != answered_.end()) return false;
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - tokens_at_).count();
  tokens_at_ = now;
  answer_tokens_ = std::min(kAnswerBurst, answer_tokens_ + seconds * kAnswersPerSecond);
  if (answer_tokens_ < 1) return false;
  answer_tokens_ -= 1;
  answered_.push_back(probe);
  if (answered_.size() > kAnsweredRemembered) answered_.pop_front();
  return true;
}

void EnetEndpoint::Answer(std::uint64_t sender, std::uint64_t round, const Ipv4Endpoint& to) {
  if (to.port == 0 || to.ip == 0) return;
  SendDatagram(Socket(), to, WriteAnswer(id_, round, port_, announcement_));
}

void EnetEndpoint::ReadListener() {
  if (!listener_.IsOpen()) return;
  std::uint8_t buffer[kMaxDiscoveryDatagram + 1];
  for (int i = 0; i < kListenerDatagramsPerPump; ++i) {
    Ipv4Endpoint from;
    const long size = listener_.Receive(buffer, from);
    if (size < 0) break;
    // An oversized datagram was cut to the buffer: too long by one byte is
    // enough for the parser to refuse it. Only probes come this way; answers
    // go to the prober's own port.
    const std::size_t kept = std::min(static_cast<std::size_t>(size), sizeof buffer);
    DiscoveryMessage m = ParseDiscovery({buffer, kept});
    if (m.kind != DiscoveryKind::Probe) m.kind = DiscoveryKind::Malformed;
    TakeDiscovery(m, from);
  }
}

}  // namespace arbor
