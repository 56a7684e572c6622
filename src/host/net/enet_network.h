// Networking on ENet for both hosts: endpoints that find each other on the
// local network, among the copies on this machine and at the peers given
// with --peer, and move reliable packets. ENet is opened with the first
// endpoint; without it nothing opens and the program runs on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/net.h"
#include "host/net/enet_endpoint.h"

namespace arbor {

class EnetNetwork : public Network {
 public:
  // Endpoints beyond the local network that Discover probes too.
  void SetPeers(std::vector<Ipv4Endpoint> peers) { settings_.peers = std::move(peers); }
  // How long a silent peer lasts before it is Disconnected (tests shorten it).
  void SetPeerTimeout(std::uint32_t ms) { settings_.timeout_ms = ms; }
  EnetSettings& Settings() { return settings_; }

  std::unique_ptr<NetEndpoint> Open() override { return OpenEnet(); }
  std::unique_ptr<EnetEndpoint> OpenEnet();
  std::string OwnAddress() override;

 private:
  EnetSettings settings_;
};

}  // namespace arbor
