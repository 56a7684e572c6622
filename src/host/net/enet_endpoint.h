// A network endpoint on ENet: one ENet host (one UDP socket) carries the
// reliable, ordered packets of its peers on one channel and, beside them,
// the discovery datagrams addressed to it (ENet's intercept hook hands
// those over before ENet reads them). A second socket on the discovery
// port hears probes sent to the multicast group and as broadcasts.
//
// Threads: every method is called on the interpreter thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "host/net.h"
#include "host/net/net_address.h"
#include "host/net/udp_socket.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace arbor {

struct DiscoveryMessage;

struct EnetSettings {
  // Probed by Discover besides the network and the local port range.
  std::vector<Ipv4Endpoint> peers;
  // How long a peer may stay silent before it is taken to have vanished.
  std::uint32_t timeout_ms = 4000;
  // The local ports probed on 127.0.0.1 (tests shrink them).
  std::uint16_t first_port = kFirstEndpointPort;
  int ports = kEndpointPorts;
  // The discovery port; 0 listens for no multicast or broadcast probe.
  std::uint16_t discovery_port = kDiscoveryPort;
};

class EnetEndpoint final : public NetEndpoint {
 public:
  // At most this many peers at once; more are refused.
  static constexpr int kMaxPeers = 32;

  // None when no socket can be had. ENet must be loaded and initialised.
  static std::unique_ptr<EnetEndpoint> Open(const EnetSettings& settings);
  // Says goodbye to every peer, waiting a little for what was queued to go.
  ~EnetEndpoint() override;
  EnetEndpoint(const EnetEndpoint&) = delete;
  EnetEndpoint& operator=(const EnetEndpoint&) = delete;

  std::string Address() const override;
  NetPeer Connect(const std::string& address) override;
  bool Send(NetPeer peer, std::span<const std::uint8_t> bytes) override;
  void Disconnect(NetPeer peer) override;
  void Announce(std::span<const std::uint8_t> key, std::span<const std::uint8_t> announcement) override;
  void Discover(std::span<const std::uint8_t> key) override;
  bool Poll(NetEvent& event) override;
  void Service() override;
  void WaitForTraffic(std::uint32_t ms) override;

  std::uint16_t Port() const { return port_; }
  // Datagrams dropped because they were neither ENet's nor a well-formed
  // discovery datagram.
  std::uint64_t MalformedDatagrams() const { return malformed_; }

  // ENet's intercept hook (a plain function): true when the datagram was
  // discovery's (or garbage) and ENet must not see it.
  bool TakeDatagram(std::span<const std::uint8_t> bytes, const Ipv4Endpoint& from);

 private:
  EnetEndpoint(_ENetHost* host, const EnetSettings& settings);
  void Pump();
  void Translate(const _ENetEvent& event);
  void DropStale(const _ENetPeer* fresh);
  void ReadListener();
  void TakeDiscovery(DiscoveryMessage& message, const Ipv4Endpoint& from);
  void Answer(std::uint64_t sender, std::uint64_t round, const Ipv4Endpoint& to);
  bool MayAnswer(std::uint64_t sender, std::uint64_t round);
  void SetTimeouts(_ENetPeer* peer) const;
  int Socket() const;

  _ENetHost* host_;
  EnetSettings settings_;
  DiscoveryListener listener_;
  std::uint16_t port_ = 0;
  std::uint64_t id_ = 0;  // this endpoint in discovery datagrams
  NetPeer next_peer_ = 1;
  std::unordered_map<NetPeer, _ENetPeer*> peers_;
  std::deque<NetEvent> events_;
  std::uint64_t malformed_ = 0;
  std::vector<std::uint32_t> broadcasts_;
  // What this endpoint answers to probes.
  std::vector<std::uint8_t> key_, announcement_;
  // Answers are rationed (a burst, then a few a second) and each probe is
  // answered once, however many ways it arrives, so that a flood of probes
  // neither keeps the endpoint busy nor makes it flood somebody else.
  double answer_tokens_ = 0;
  std::chrono::steady_clock::time_point tokens_at_;
  std::deque<std::pair<std::uint64_t, std::uint64_t>> answered_;
  // The current Discover: its round, and the announcers found in it.
  std::uint64_t round_ = 0;
  std::vector<std::uint64_t> found_;
};

}  // namespace arbor
