// Plain UDP datagrams beside ENet: the discovery port's listener, and
// sending on any socket (ENet's own included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/net/net_address.h"

namespace arbor {

// Sends one datagram; false when it could not go (no route, a full buffer):
// discovery is best effort.
bool SendDatagram(int fd, const Ipv4Endpoint& to, std::span<const std::uint8_t> bytes);

// Lets multicast probes sent on `fd` reach this machine's other listeners
// too, and keeps them on the local network.
void AllowMulticastLoop(int fd);

// The datagrams that reach the discovery port: probes to the multicast group
// and broadcasts. Every endpoint of the machine has one; they share the port
// (SO_REUSEADDR, SO_REUSEPORT), and each gets a copy of every such datagram.
class DiscoveryListener {
 public:
  DiscoveryListener() = default;
  DiscoveryListener(const DiscoveryListener&) = delete;
  DiscoveryListener& operator=(const DiscoveryListener&) = delete;
  ~DiscoveryListener();

  // False when the port cannot be had; joining the group is tried and may
  // fail (no multicast route), which leaves broadcasts.
  bool Open(std::uint16_t port, std::uint32_t group);
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // The next waiting datagram into `buffer`, never blocking: its full size
  // (larger than the buffer when it was cut), or -1 when none waits.
  long Receive(std::span<std::uint8_t> buffer, Ipv4Endpoint& from);

 private:
  int fd_ = -1;
};

}  // namespace arbor
