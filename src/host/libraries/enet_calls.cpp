// ENet, the network endpoints' transport.
#include <enet/enet.h>

#include "host/libraries/enet_library.h"
#include "host/libraries/lazy_library.h"

namespace {
// Nothing is opened until EnetLoads or the first forwarded call needs the library.
arbor::LazyLibrary g_enet("libenet.so.7", "networking");
}  // namespace

// Unlike a forwarded call, a failed load here does not end the run, so callers can check it before
// any enet_ call.
bool arbor::EnetLoads() { return g_enet.Load(); }

// Each use resolves the real symbol of the same name once, in a function-local static, and calls
// it with the arguments unchanged.
#define ENET(function) ARBOR_REAL(g_enet, function)

extern "C" {

// These definitions carry ENet's own names with C linkage, so the player's ENet calls bind here
// rather than to the library.
int enet_initialize(void) { return ENET(enet_initialize)(); }
ENetHost* enet_host_create(const ENetAddress* address, size_t peers, size_t channels, enet_uint32 in, enet_uint32 out) {
  return ENET(enet_host_create)(address, peers, channels, in, out);
}
void enet_host_destroy(ENetHost* host) { ENET(enet_host_destroy)(host); }
ENetPeer* enet_host_connect(ENetHost* host, const ENetAddress* address, size_t channels, enet_uint32 data) {
  return ENET(enet_host_connect)(host, address, channels, data);
}
int enet_host_service(ENetHost* host, ENetEvent* event, enet_uint32 timeout) {
  return ENET(enet_host_service)(host, event, timeout);
}
int enet_host_check_events(ENetHost* host, ENetEvent* event) { return ENET(enet_host_check_events)(host, event); }
void enet_host_flush(ENetHost* host) { ENET(enet_host_flush)(host); }
// Creation and destruction both resolve in the same loaded library.
ENetPacket* enet_packet_create(const void* data, size_t length, enet_uint32 flags) {
  return ENET(enet_packet_create)(data, length, flags);
}
void enet_packet_destroy(ENetPacket* packet) { ENET(enet_packet_destroy)(packet); }
int enet_peer_send(ENetPeer* peer, enet_uint8 channel, ENetPacket* packet) {
  return ENET(enet_peer_send)(peer, channel, packet);
}
void enet_peer_disconnect(ENetPeer* peer, enet_uint32 data) { ENET(enet_peer_disconnect)(peer, data); }
void enet_peer_disconnect_later(ENetPeer* peer, enet_uint32 data) { ENET(enet_peer_disconnect_later)(peer, data); }
void enet_peer_reset(ENetPeer* peer) { ENET(enet_peer_reset)(peer); }
void enet_peer_timeout(ENetPeer* peer, enet_uint32 limit, enet_uint32 minimum, enet_uint32 maximum) {
  ENET(enet_peer_timeout)(peer, limit, minimum, maximum);
}
void enet_peer_ping_interval(ENetPeer* peer, enet_uint32 interval) { ENET(enet_peer_ping_interval)(peer, interval); }

}  // extern "C"
