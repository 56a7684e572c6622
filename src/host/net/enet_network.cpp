/*
 * Opens ENet endpoints with the stored settings.
 */
#include "host/net/enet_network.h"

#include <enet/enet.h>

#include "host/libraries/enet_library.h"

namespace arbor {
namespace {

bool EnetReady() {
  // Loaded and initialised once; a failure is remembered and every later OpenEnet returns null.
  static const bool ready = EnetLoads() && enet_initialize() == 0;
  return ready;
}

}  // namespace

std::unique_ptr<EnetEndpoint> EnetNetwork::OpenEnet() {
  if (!EnetReady()) return nullptr;
  return EnetEndpoint::Open(settings_);
}

std::string EnetNetwork::OwnAddress() {
  const std::uint32_t own = OwnIpv4Address();
  return own != 0 ? Ipv4Text(own) : std::string();
}

}  // namespace arbor
