/*
 * Converts IPv4 endpoints between host-order numbers and "a.b.c.d:port" text, resolves a peer
 * given on the command line by name or by address, and reads the machine's interface list. Text
 * parsing goes through two local helpers: ParsePort accepts only a complete decimal port, and
 * ParseIpv4 turns dotted text into a host-order number. EachUpInterface walks the interfaces that
 * are up and carry an IPv4 address, and OwnIpv4Address and BroadcastAddresses pick what they need
 * through their callbacks. Every result is in host order, converted from network order where the
 * system structures are read.
 */
#include "host/net/net_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>

namespace arbor {
namespace {

bool ParsePort(const std::string& text, std::uint16_t& port) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be digits that from_chars consumes: "80x" leaves ptr short of end, a value
  // too large for unsigned sets ec, and "", "0" and "99999" are refused by the other tests.
  if (text.empty() || ec != std::errc() || ptr != end || value == 0 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

bool ParseIpv4(const std::string& text, std::uint32_t& ip) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
  ip = ntohl(address.s_addr);
  return true;
}

template <typename Use>
void EachUpInterface(Use use) {
  ifaddrs* list = nullptr;
  // When the list cannot be had, the callback is never called.
  if (getifaddrs(&list) != 0) return;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // Entries with no address, a non-IPv4 address or an interface that is down are skipped; a
    // callback returning true ends the walk, and the list is freed either way.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    if (use(*i)) break;
  }
  freeifaddrs(list);
}

}  // namespace

std::string Ipv4Text(std::uint32_t ip) {
  return std::to_string(ip >> 24) + "." + std::to_string(ip >> 16 & 255) + "." + std::to_string(ip >> 8 & 255) + "." +
         std::to_string(ip & 255);
}

std::string EndpointText(const Ipv4Endpoint& endpoint) {
  return Ipv4Text(endpoint.ip) + ":" + std::to_string(endpoint.port);
}

bool ParseEndpointText(const std::string& text, Ipv4Endpoint& out) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || text.size() > 21) return false;
  Ipv4Endpoint e;
  if (!ParseIpv4(text.substr(0, colon), e.ip) || !ParsePort(text.substr(colon + 1), e.port)) return false;
  // out is written only when both halves parse.
  out = e;
  return true;
}

bool ResolvePeer(const std::string& text, Ipv4Endpoint& out, std::string& error) {
  const std::size_t colon = text.rfind(':');
  // Without a colon, npos keeps the whole text as the host and the port stays kFirstEndpointPort.
  const std::string host = text.substr(0, colon);
  Ipv4Endpoint e{0, kFirstEndpointPort};
  if (host.empty() || (colon != std::string::npos && !ParsePort(text.substr(colon + 1), e.port))) {
    error = "'" + text + "' is not HOST:PORT (a port of 1 to 65535)";
    return false;
  }
  if (!ParseIpv4(host, e.ip)) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int failed = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (failed != 0 || !found) {
      error = "cannot find the host '" + host + "': " + gai_strerror(failed);
      return false;
    }
    // The first result is taken; the hints asked for IPv4 only, so ai_addr is a sockaddr_in.
    e.ip = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
  }
  if (e.ip == 0 || e.ip == 0xFFFFFFFF || (e.ip >> 28) == 0xE) {
    error = "'" + host + "' is no address of one machine";
    return false;
  }
  out = e;
  return true;
}

std::uint32_t OwnIpv4Address() {
  std::uint32_t own = 0;
  EachUpInterface([&](const ifaddrs& i) {
    if (i.ifa_flags & IFF_LOOPBACK) return false;
    own = ntohl(reinterpret_cast<const sockaddr_in*>(i.ifa_addr)->sin_addr.s_addr);
    // Returning true stops the walk at the first non-loopback interface whose address is nonzero.
    return own != 0;
  });
  return own;
}

std::vector<std::uint32_t> BroadcastAddresses() {
  std::vector<std::uint32_t> found;
  EachUpInterface([&](const ifaddrs& i) {
    if (!(i.ifa_flags & IFF_BROADCAST) || !i.ifa_broadaddr || i.ifa_broadaddr->sa_family != AF_INET) return false;
    const std::uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(i.ifa_broadaddr)->sin_addr.s_addr);
    // At most 16 addresses are kept; returning false keeps the walk going over every interface.
    if (ip != 0 && found.size() < 16) found.push_back(ip);
    return false;
  });
  return found;
}

}  // namespace arbor
