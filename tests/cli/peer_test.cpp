// `arbor run --peer HOST[:PORT]`: bad values are refused before the program
// starts, and the help tells of the option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/net/net_address.h"
#include "support/fixtures.h"
#include "support/run_arbor.h"

namespace arbor {
namespace {

using test::RunArbor;

TEST(ArborRunPeer, BadPeersAreRefusedWithTheReason) {
  test::TempDir dir;
  const std::string source = "function main\n";
  const std::string program = dir.Write("p.arb", std::vector<std::uint8_t>(source.begin(), source.end()));
  const std::vector<std::string> run = {"run", program, "--headless", "--ticks", "2"};
  const struct {
    const char* value;
    const char* says;
  } bad[] = {
      {"", "--peer needs HOST:PORT"},
      {":28140", "is not HOST:PORT"},
      {"10.0.0.1:0", "is not HOST:PORT"},
      {"10.0.0.1:65536", "is not HOST:PORT"},
      {"10.0.0.1:port", "is not HOST:PORT"},
      {"239.255.0.1", "no address of one machine"},
  };
  // Each bad value is added as one --peer to the same short run and must end with exit code 2 and
  // its reason on standard error: an empty value, a port of 0 or 65536, a port that is not a
  // number, a missing host, and a multicast address.
  for (const auto& c : bad) {
    std::vector<std::string> args = run;
    args.insert(args.end(), {"--peer", c.value});
    const test::RunResult refused = RunArbor(args);
    EXPECT_EQ(refused.exit_code, 2) << c.value;
    EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
  }
  std::vector<std::string> good = run;
  // --peer may be given more than once; a host with no port and a host name with a port are both
  // accepted.
  good.insert(good.end(), {"--peer", "127.0.0.1", "--peer", "localhost:28150"});
  const test::RunResult ran = RunArbor(good);
  EXPECT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_NE(RunArbor({"run", "--help"}).out.find("--peer HOST[:PORT]"), std::string::npos);
}

// A bare address takes kFirstEndpointPort as its port, while a given port is kept and "localhost"
// resolves to 127.0.0.1.
TEST(PeerOption, PortDefaultsToTheFirstOfTheRange) {
  Ipv4Endpoint peer;
  std::string error;
  ASSERT_TRUE(ResolvePeer("192.168.1.5", peer, error));
  EXPECT_EQ(EndpointText(peer), "192.168.1.5:" + std::to_string(kFirstEndpointPort));
  ASSERT_TRUE(ResolvePeer("localhost:9", peer, error));
  EXPECT_EQ(EndpointText(peer), "127.0.0.1:9");
}

}  // namespace
}  // namespace arbor
