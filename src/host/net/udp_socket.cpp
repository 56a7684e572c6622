/*
 * Sends single UDP datagrams to host-order endpoints and runs the listener that shares the
 * discovery port. DiscoveryListener::Open makes a non-blocking socket, binds it with address reuse
 * and joins the multicast group; Receive then takes one datagram per call and returns -1 once none
 * waits. The listener owns the descriptor and its destructor closes it.
 */
#include "host/net/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace arbor {

bool SendDatagram(int fd, const Ipv4Endpoint& to, std::span<const std::uint8_t> bytes) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(to.ip);
  address.sin_port = htons(to.port);
  // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE; a send counts only when every byte went
  // out.
  return sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                sizeof address) == static_cast<ssize_t>(bytes.size());
}

void AllowMulticastLoop(int fd) {
  // A TTL of 1 keeps the probes from being forwarded past a router.
  const unsigned char loop = 1, ttl = 1;
  setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
  setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
}

DiscoveryListener::~DiscoveryListener() {
  if (fd_ >= 0) close(fd_);
}

bool DiscoveryListener::Open(std::uint16_t port, std::uint32_t group) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  const int on = 1;
  // Both options must be set before bind, or a second listener on the machine could not bind the
  // same port.
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Resetting fd_ leaves IsOpen false after a failed bind.
    close(fd_);
    fd_ = -1;
    return false;
  }
  ip_mreq membership{};
  membership.imr_multiaddr.s_addr = htonl(group);
  membership.imr_interface.s_addr = htonl(INADDR_ANY);
  // The result is not checked: without the membership the bound socket still receives broadcasts.
  setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
  return true;
}

long DiscoveryListener::Receive(std::span<std::uint8_t> buffer, Ipv4Endpoint& from) {
  if (fd_ < 0) return -1;
  sockaddr_in address{};
  socklen_t size = sizeof address;
  // MSG_TRUNC: the datagram's real size, so that an oversized one is seen
  // as such rather than read cut.
  const ssize_t got = recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&address), &size);
  // The socket is non-blocking, so an empty queue also ends here with -1.
  if (got < 0) return -1;
  from.ip = ntohl(address.sin_addr.s_addr);
  from.port = ntohs(address.sin_port);
  return got;
}

}  // namespace arbor
