// Discovery datagrams come from anybody: only exact probes and answers of
// this version, with every size in bounds, are read.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/net/discovery_datagram.h"

namespace arbor {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DiscoveryDatagram, ProbesAndAnswersReadBackAsWritten) {
  const Bytes key = {1, 2, 3};
  // The probe carries its key in bytes; an answer uses the same field for its announcement.
  const DiscoveryMessage probe = ParseDiscovery(WriteProbe(0x1122334455667788, 0x99, key));
  EXPECT_EQ(probe.kind, DiscoveryKind::Probe);
  EXPECT_EQ(probe.sender, 0x1122334455667788u);
  EXPECT_EQ(probe.round, 0x99u);
  EXPECT_EQ(probe.bytes, key);

  const Bytes announcement(kNetMaxAnnouncement, 7);
  const Bytes written = WriteAnswer(5, 6, 28141, announcement);
  // The largest announcement fills the datagram exactly to kMaxDiscoveryDatagram.
  EXPECT_EQ(written.size(), kMaxDiscoveryDatagram);
  const DiscoveryMessage answer = ParseDiscovery(written);
  EXPECT_EQ(answer.kind, DiscoveryKind::Answer);
  EXPECT_EQ(answer.sender, 5u);
  EXPECT_EQ(answer.round, 6u);
  EXPECT_EQ(answer.port, 28141);
  EXPECT_EQ(answer.bytes, announcement);
}

TEST(DiscoveryDatagram, WritingRefusesWhatCouldNotBeRead) {
  // Each of these writes gives an empty vector: an empty or oversized key, an empty or oversized
  // announcement, and port 0.
  EXPECT_TRUE(WriteProbe(1, 1, {}).empty());
  EXPECT_TRUE(WriteProbe(1, 1, Bytes(kMaxDiscoveryKey + 1, 1)).empty());
  EXPECT_TRUE(WriteAnswer(1, 1, 5, {}).empty());
  EXPECT_TRUE(WriteAnswer(1, 1, 5, Bytes(kNetMaxAnnouncement + 1, 1)).empty());
  EXPECT_TRUE(WriteAnswer(1, 1, 0, Bytes{1}).empty());
}

TEST(DiscoveryDatagram, EveryCutAndForgeryIsMalformed) {
  const Bytes probe = WriteProbe(1, 2, Bytes{9, 9});
  const Bytes answer = WriteAnswer(1, 2, 28140, Bytes{4, 5, 6});
  // Every proper prefix, from 0 bytes up to one short of whole, has to read as Malformed.
  for (const Bytes* whole : {&probe, &answer})
    for (std::size_t size = 0; size < whole->size(); ++size)
      EXPECT_EQ(ParseDiscovery(std::span(*whole).first(size)).kind, DiscoveryKind::Malformed) << size;

  // The lambda takes bytes by value, so each case edits its own copy.
  auto changed = [](Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  Bytes trailing = answer;
  trailing.push_back(0);
  Bytes oversized = WriteAnswer(1, 2, 28140, Bytes(kNetMaxAnnouncement, 1));
  oversized.push_back(1);
  // The size field is stored low byte first, so 0x01, 0x04 gives 0x0401 = 1025. The extra byte
  // pushed back makes the datagram agree with that size.
  oversized[24] = 0x01;  // size kNetMaxAnnouncement + 1, matching the bytes
  oversized[25] = 0x04;
  const Bytes cases[] = {
      changed(probe, 0, 'a'),                       // magic
      changed(probe, 4, kDiscoveryVersion + 1),     // version
      changed(probe, 5, 3),                         // type
      changed(probe, 22, 3),                        // key size beyond the datagram
      changed(changed(probe, 22, 0), 23, 0),        // empty key
      changed(changed(answer, 22, 0), 23, 0),       // port 0
      changed(answer, 24, 2),                       // announcement size short of the datagram
      trailing,
      oversized,
      Bytes(kMaxDiscoveryDatagram + 100, 'A'),
  };
  for (const Bytes& bytes : cases) EXPECT_EQ(ParseDiscovery(bytes).kind, DiscoveryKind::Malformed);
  // A probe's key beyond kMaxDiscoveryKey, though the datagram would fit.
  Bytes long_key = WriteProbe(1, 2, Bytes(kMaxDiscoveryKey, 1));
  long_key.push_back(1);
  // The key size sits at bytes 22 and 23, low byte first. It is rejected for exceeding
  // kMaxDiscoveryKey alone, since the datagram holds exactly that many key bytes.
  long_key[22] = static_cast<std::uint8_t>((kMaxDiscoveryKey + 1) & 255);
  long_key[23] = static_cast<std::uint8_t>((kMaxDiscoveryKey + 1) >> 8);
  EXPECT_EQ(ParseDiscovery(long_key).kind, DiscoveryKind::Malformed);
}

}  // namespace
}  // namespace arbor
