// IPv4 endpoint addresses as texts ("192.168.1.5:28140"), the ports the
// endpoints use, and the machine's own addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace arbor {

// Endpoints bind the first free port of this range (else one the system
// picks), so that copies on one machine find each other by probing it on
// 127.0.0.1, with no multicast route needed.
inline constexpr std::uint16_t kFirstEndpointPort = 28140;
inline constexpr int kEndpointPorts = 24;
// Probes to the whole network go to this port: to the multicast group and
// as broadcasts. Every endpoint listens there besides its own port.
inline constexpr std::uint16_t kDiscoveryPort = 28139;
inline constexpr std::uint32_t kDiscoveryGroup = 0xEFFF6E8B;  // 239.255.110.139, local scope
inline constexpr std::uint32_t kLoopbackBroadcast = 0x7FFFFFFF;  // 127.255.255.255

struct Ipv4Endpoint {
  std::uint32_t ip = 0;  // host order: 127.0.0.1 is 0x7F000001
  std::uint16_t port = 0;
  bool operator==(const Ipv4Endpoint&) const = default;
};

std::string Ipv4Text(std::uint32_t ip);
std::string EndpointText(const Ipv4Endpoint& endpoint);

// "a.b.c.d:port" with a port of 1 to 65535 and nothing else, as endpoints
// hand out; false for anything else.
bool ParseEndpointText(const std::string& text, Ipv4Endpoint& out);

// --peer HOST[:PORT]: HOST a name (resolved now) or an IPv4 address, PORT
// 1-65535 (default kFirstEndpointPort). False with the reason otherwise.
bool ResolvePeer(const std::string& text, Ipv4Endpoint& out, std::string& error);

// The first up, non-loopback IPv4 address of the machine's interfaces; 0
// when there is none.
std::uint32_t OwnIpv4Address();
// The broadcast addresses of the up interfaces that have one.
std::vector<std::uint32_t> BroadcastAddresses();

}  // namespace arbor
