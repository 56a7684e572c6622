// Networking as the core sees it: endpoints that find each other and move
// packets. The core keeps sessions, players, session values, messages and
// every rule about them; an endpoint only answers and sends discovery
// probes, connects to other endpoints, and moves byte packets to them,
// reliably and in order per peer. Addresses are opaque texts the endpoint
// itself hands out ("192.168.1.5:28140").
//
// Everything that arrives is untrusted: the core bounds and checks every
// packet, and an endpoint drops what exceeds kNetMaxPacket.
//
// Threads: every method is called on the interpreter thread. An endpoint
// does its work inside Poll, Send and Discover; it needs no thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace arbor {

// Packets and announcements larger than this are refused when sent and
// dropped when received.
inline constexpr std::size_t kNetMaxPacket = 256 * 1024;
inline constexpr std::size_t kNetMaxAnnouncement = 1024;

// A connection of one endpoint; never 0, never reused during the
// endpoint's life.
using NetPeer = std::uint32_t;

enum class NetEventKind : std::uint8_t {
  Connected,     // `peer` is up (one we asked for, or one that reached us); `address` is its endpoint address
  Disconnected,  // `peer` is gone: it closed, vanished (timed out) or could not be reached
  Received,      // `bytes` came from `peer`
  Found,         // an endpoint at `address` answered Discover with `bytes`
};

struct NetEvent {
  NetEventKind kind = NetEventKind::Received;
  NetPeer peer = 0;
  std::string address;
  std::vector<std::uint8_t> bytes;
};

class NetEndpoint {
 public:
  virtual ~NetEndpoint() = default;
  // The address other endpoints connect to, as Connect takes it.
  virtual std::string Address() const = 0;
  // Starts connecting to `address` (from Address or a Found event); the new
  // peer, or 0 when the address is unusable. Connected or Disconnected
  // follows through Poll.
  virtual NetPeer Connect(const std::string& address) = 0;
  // Queues a packet for a connected peer, reliable and in order; false when
  // the peer is not connected or the packet is empty or too large.
  virtual bool Send(NetPeer peer, std::span<const std::uint8_t> bytes) = 0;
  // Closes a connection after what was queued for it; no event follows.
  virtual void Disconnect(NetPeer peer) = 0;
  // What this endpoint answers to a discovery probe for `key` (a program's
  // identity); an empty announcement answers nothing.
  virtual void Announce(std::span<const std::uint8_t> key,
                        std::span<const std::uint8_t> announcement) = 0;
  // Asks the local network, the other copies on this machine and the
  // configured peers who announces `key`; answers arrive as Found events.
  virtual void Discover(std::span<const std::uint8_t> key) = 0;
  // The next event; false when none waits. Never blocks.
  virtual bool Poll(NetEvent& event) = 0;
  // Keeps the connections alive (acknowledges, answers probes, notices
  // peers that vanished) without taking events: for a reader whose queue is
  // full, so that what waits stays with the transport rather than being
  // dropped, and the peers do not take it for gone.
  virtual void Service() {}
  // Blocks until traffic arrives or `ms` pass, whichever is first; for a
  // command that must wait for a peer's answer.
  virtual void WaitForTraffic(std::uint32_t ms) {}
};

class Network {
 public:
  virtual ~Network() = default;
  // A new endpoint; none when networking is unavailable.
  virtual std::unique_ptr<NetEndpoint> Open() = 0;
  // This machine's IPv4 address as others see it ("192.168.1.5"); empty
  // when it has none but loopback.
  virtual std::string OwnAddress() = 0;
};

// A platform without networking: nothing opens.
class NoNetwork : public Network {
 public:
  std::unique_ptr<NetEndpoint> Open() override { return nullptr; }
  std::string OwnAddress() override { return {}; }
};

}  // namespace arbor
