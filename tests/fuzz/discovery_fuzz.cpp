// libFuzzer target: any datagram is either refused as malformed or read as
// exactly the probe or answer that writing its fields gives back.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "host/net/discovery_datagram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> datagram(data, size);
  const arbor::DiscoveryMessage m = arbor::ParseDiscovery(datagram);
  if (m.kind == arbor::DiscoveryKind::Malformed) return 0;
  const std::vector<std::uint8_t> again =
      m.kind == arbor::DiscoveryKind::Probe ? arbor::WriteProbe(m.sender, m.round, m.bytes)
                                            : arbor::WriteAnswer(m.sender, m.round, m.port, m.bytes);
  if (!std::equal(again.begin(), again.end(), datagram.begin(), datagram.end())) std::abort();
  return 0;
}
