// The network rules without a network: names, the connection choice, the
// packing of session values, the application id and the tick's countdowns.
#include <gtest/gtest.h>

#include <cmath>

#include "comm/net_rules.h"

namespace arbor {
namespace {

TEST(NetRules, UniqueNames) {
  struct Case {
    const char* wanted;
    std::vector<std::string> taken;
    const char* name;
  };
  const Case cases[] = {
      {"Bob", {}, "Bob"},
      {"Bob", {"Bob"}, "Bob 2"},
      {"Bob", {"Bob", "Bob 2"}, "Bob 3"},
      {"Bob 2", {"Bob"}, "Bob 2"},  // trailing digits go first, then it is taken
      {"Bob7 \t", {}, "Bob"},
      {"123", {}, "#"},
      {"", {"#"}, "# 2"},
      {"  ", {}, "#"},
      {"2 Bob", {}, "2 Bob"},      // only trailing digits
      {"bob", {"Bob"}, "bob"},     // names differ by case
  };
  for (const Case& c : cases) EXPECT_EQ(UniqueName(c.wanted, c.taken), c.name) << "'" << c.wanted << "'";
}

TEST(NetRules, ConnectionChoice) {
  const std::vector<std::string> names = {"Internet TCP/IP Connection", "IPX Connection"};
  struct Case {
    const char* operand;
    const char* upper;
    int chosen;
  };
  const Case cases[] = {
      {"IPX Connection", "IPX CONNECTION", 1},
      {"ipx connection", "IPX CONNECTION", 1},       // upper case
      {"my tcp link", "MY TCP LINK", 0},             // a word inside
      {"ipx or tcp", "IPX OR TCP", 1},               // IPX is tried first
      {"Modem", "MODEM", -1},                        // no modem here
      {"serial cable", "SERIAL CABLE", -1},
      {"", "", -1},
      {"Internet", "INTERNET", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseConnection(c.operand, c.upper, names), c.chosen) << c.operand;
  const std::vector<std::string> serial = {"Modem Connection", "Serial Connection"};
  EXPECT_EQ(ChooseConnection("s\xE9riov\xE9", "S\xC9RIOV\xC9", serial), -1);  // the word, but no such name
  EXPECT_EQ(ChooseConnection("seriov", "SERIOV", {"Seriov\xE9 spojen\xED"}), 0);
}

TEST(NetRules, SessionValuePacking) {
  struct Case {
    std::uint16_t before;
    double value;
    std::uint16_t after;
    double reads;
  };
  const Case cases[] = {
      {kSessionSlotZero, 0, 16384, 0},
      {kSessionSlotZero, 20000, 32767, 16383},
      {kSessionSlotZero, -20000, 0, -16384},
      {kSessionSlotZero, 2.5, 16386, 2},       // nearest, ties to even
      {kSessionSlotZero, -1, 16383, -1},
      {0x8000 | 16384, 7, 0x8000 | 16391, 7},  // the flag stays
      {kSessionSlotZero, std::nan(""), 0, -16384},
  };
  for (const Case& c : cases) {
    const std::uint16_t slot = WithSessionValue(c.before, c.value);
    EXPECT_EQ(slot, c.after) << c.value;
    EXPECT_EQ(SessionValueOf(slot), c.reads) << c.value;
  }
  const std::uint16_t flagged = WithSessionFlag(WithSessionValue(kSessionSlotZero, -5), true);
  EXPECT_TRUE(SessionFlagOf(flagged));
  EXPECT_EQ(SessionValueOf(flagged), -5);
  EXPECT_FALSE(SessionFlagOf(WithSessionFlag(flagged, false)));
  EXPECT_EQ(SessionValueOf(WithSessionFlag(flagged, false)), -5);
}

TEST(NetRules, AppIdFromCaption) {
  const AppId empty = AppIdFromCaption("");
  const AppId tmpl = {'R', 'i', 'r', 'e', 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x6C, 0x47, 0x06, 0x65};
  EXPECT_EQ(empty, tmpl);
  // Seven characters: the seventh wraps to byte 4 again.
  const AppId id = AppIdFromCaption("ABCDEFG");
  EXPECT_EQ(id[4], ('A' + 'G') % 256);
  EXPECT_EQ(id[5], 'B');
  EXPECT_EQ(id[9], 'F');
  EXPECT_EQ(id[10], 0);
  EXPECT_EQ(AppIdFromCaption(std::string_view("\xFF\x00\x00\x00\x00\x00\x02", 7))[4], 1);  // modulo 256
  EXPECT_NE(AppIdFromCaption("Game"), AppIdFromCaption("Gamf"));
}

TEST(NetRules, Countdowns) {
  // The refresh comes on the 37th tick with an endpoint, and every 37th after.
  NetClock clock;
  std::vector<int> refreshes;
  for (int tick = 1; tick <= 111; ++tick) {
    const NetClockStep step = TickNetClock(clock, true);
    clock = step.clock;
    if (step.refresh) refreshes.push_back(tick);
  }
  EXPECT_EQ(refreshes, (std::vector<int>{37, 74, 111}));
  // Without an endpoint the refresh waits; the other waits still run.
  NetClock idle = AfterAddressAsked(AfterSessionsFetch({}, SessionsFetch::Found));
  const NetClockStep step = TickNetClock(idle, false);
  EXPECT_FALSE(step.refresh);
  EXPECT_EQ(step.clock, (NetClock{kRefreshCountdown, 8, 53}));
  EXPECT_EQ(AfterSessionsFetch({}, SessionsFetch::None).sessions_wait, 2);
  EXPECT_EQ(AfterSessionsFetch({}, SessionsFetch::Busy).sessions_wait, 90);
  EXPECT_EQ(TickNetClock({0, 0, 0}, false).clock, (NetClock{0, 0, 0}));  // never below 0
}

}  // namespace
}  // namespace arbor
