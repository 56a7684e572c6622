// Ports on pseudo-terminals, through the host's termios devices: bytes and
// texts masked to each byte size, the read time-out, data waiting, the
// framing the device gets, paths that are no device, and the ports closed
// when the program ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "comm/port_names.h"
#include "comm/port_table.h"
#include "host/headless/headless_host.h"
#include "host/serial/serial_speed.h"
#include "host/serial/termios_framing.h"
#include "interp/waits.h"
#include "startup/memory.h"
#include "startup/runtime.h"
#include "support/fixtures.h"
#include "support/program_runner.h"

namespace arbor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The test holds the master side; the player opens the terminal by its path.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    char name[64] = {};
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 && ptsname_r(master_, name, sizeof name) == 0)
      path_ = name;
  }
  ~Pty() {
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return !path_.empty(); }
  int master() const { return master_; }
  // The path as a program names it.
  Text WindowsName() const { return Text(("z:" + path_).c_str()); }

  void Send(std::vector<std::uint8_t> bytes) const { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // What arrives within a second, up to `count` bytes.
  std::vector<std::uint8_t> Receive(std::size_t count) const {
    std::vector<std::uint8_t> got;
    const auto deadline = Clock::now() + 1s;
    while (got.size() < count && Clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) continue;
      std::uint8_t buffer[64];
      const ssize_t n = read(master_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n > 0) got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }
  // Whether the player's side has been closed.
  bool HungUp() const {
    pollfd p{master_, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
  }

 private:
  int master_ = -1;
  std::string path_;
};

// Bytes from the test reach the player's queue a moment after they are sent.
bool WaitForData() {
  const auto deadline = Clock::now() + 1s;
  while (!PortDataWaiting())
    if (Clock::now() > deadline) return false;
  return true;
}

class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok()) << "no pseudo-terminals";
    ASSERT_TRUE(MemoryStart());
    runtime_ = std::make_unique<Runtime>();
    SetHost(&host_);
  }
  void TearDown() override {
    CloseAllPorts();
    SetHost(nullptr);
  }

  Pty pty_;
  std::unique_ptr<Runtime> runtime_;
  HeadlessHost host_;
};

TEST_F(PtyPort, BytesAndCharactersAreMaskedToTheByteSize) {
  ASSERT_EQ(OpenPort(pty_.WindowsName()), 0);
  struct Case {
    int bits;
    std::uint8_t sent_300, sent_255;  // what the device gets for 300 and 255
    std::uint8_t byte, character;     // what 0xE1 reads as
  } cases[] = {
      {5, 12, 31, 0x01, 'A'},
      {6, 44, 63, 0x21, 'a'},
      {7, 44, 127, 0x61, 'a'},
      {8, 44, 255, 0xE1, 0xE1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    SetPortBits(c.bits);
    const std::uint8_t sent[] = {static_cast<std::uint8_t>(300 & 0xFF), 255, 'H', 'i'};
    SendPortBytes(sent);
    const std::uint8_t letter_mask = (1 << c.bits) - 1;
    EXPECT_EQ(pty_.Receive(4), (std::vector<std::uint8_t>{c.sent_300, c.sent_255, std::uint8_t('H' & letter_mask),
                                                           std::uint8_t('i' & letter_mask)}));
    EXPECT_FALSE(PortDataWaiting());
    pty_.Send({0xE1, 0xE1});
    ASSERT_TRUE(WaitForData());
    EXPECT_EQ(ReceivePortByte(), c.byte);
    EXPECT_EQ(ReceivePortCharacter(), c.character);
    EXPECT_FALSE(PortDataWaiting());
  }
}

TEST_F(PtyPort, AnEmptyReadWaitsItsTimeOutAndReadsZero) {
  ASSERT_EQ(OpenPort(pty_.WindowsName()), 0);
  const auto start = Clock::now();
  EXPECT_EQ(ReceivePortByte(), 0);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, 95ms);
  EXPECT_LT(waited, 2s);  // a loose bound: only that it does not hang
}

TEST(TermiosFraming, EachSettingHasItsFlagsBothWays) {
  struct Case {
    SerialLine line;
    tcflag_t flags;
  } cases[] = {
      {{9600, 8, SerialParity::None, SerialStopBits::One, false}, CS8},
      {{9600, 7, SerialParity::Odd, SerialStopBits::One, true}, CS7 | PARENB | PARODD},
      {{9600, 7, SerialParity::Even, SerialStopBits::Two, true}, CS7 | PARENB | CSTOPB},
      {{9600, 6, SerialParity::Mark, SerialStopBits::One, true}, CS6 | PARENB | CMSPAR | PARODD},
      {{9600, 5, SerialParity::Space, SerialStopBits::OneAndHalf, true}, CS5 | PARENB | CMSPAR | CSTOPB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.byte_size);
    termios t{};
    t.c_cflag = CS8 | PARENB | PARODD | CMSPAR | CSTOPB;  // all to be replaced
    t.c_iflag = INPCK;
    SetFraming(t, c.line);
    EXPECT_EQ(t.c_cflag, c.flags);
    SerialLine back;
    back.baud = 9600;
    GetFraming(t, back);
    EXPECT_EQ(back, c.line);
  }
}

// A terminal keeps only the rate and the stop bits of a line's settings
// (it is always 8 bits without parity), so the masks must not come from it.
TEST_F(PtyPort, TheDeviceIsRawAndTakesAnyBaudRate) {
  ASSERT_EQ(OpenPort(pty_.WindowsName()), 0);
  for (const double baud : {31250.0, 250000.0, 1200.0}) {
    SCOPED_TRACE(baud);
    SetPortBaud(baud);
    SetPortBits(7);
    SetPortTwoStop(true);
    // Terminal settings asked of the master side are the terminal's own.
    termios t{};
    ASSERT_EQ(tcgetattr(pty_.master(), &t), 0);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_iflag & (IXON | ICRNL));
    std::uint32_t speed = 0;
    ASSERT_TRUE(GetSerialSpeed(pty_.master(), speed));
    EXPECT_EQ(speed, baud);
    EXPECT_EQ(CurrentPort()->control.baud, baud);
    EXPECT_EQ(CurrentPort()->control.byte_size, 7);
  }
}

TEST_F(PtyPort, WhatIsNoFreeDeviceDoesNotOpen) {
  test::TempDir dir;
  dir.Write("file", {'x'});
  ASSERT_EQ(mkdir((dir.Path() + "/folder").c_str(), 0700), 0);
  ConfigurePorts({{1, dir.Path() + "/file"}, {2, dir.Path() + "/folder"}, {3, dir.Path() + "/missing"}});
  const std::string names[] = {"COM1", "COM2", "COM3", "z:" + dir.Path() + "/file", "z:" + dir.Path() + "/folder",
                               "z:" + dir.Path() + "/missing", "q:\\nothing"};
  for (const std::string& name : names) {
    EXPECT_EQ(OpenPort(Text(name.c_str())), -1) << name;
  }
  EXPECT_EQ(CurrentPort(), nullptr);
  // A port is for one holder at a time.
  ASSERT_EQ(OpenPort(pty_.WindowsName()), 0);
  EXPECT_EQ(OpenPort(pty_.WindowsName()), -1);
  EXPECT_EQ(g_ports.current, 0);
}

// The source form of a program that opens the terminal, sends a text and ends.
std::string SendingProgram(const Pty& pty) {
  return "function main\n  do\n    CurrentPort\n      OpenPort\n        \"" + pty.WindowsName().ToUtf8() +
         "\"\n    PortText\n      \"ok\"\n";
}

TEST(PtyProgram, ItsPortsCloseWhenItEnds) {
  Pty pty;
  ASSERT_TRUE(pty.ok()) << "no pseudo-terminals";
  test::ProgramRun run(SendingProgram(pty), 5);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(pty.Receive(2), (std::vector<std::uint8_t>{'o', 'k'}));
  EXPECT_TRUE(pty.HungUp());
}

}  // namespace
}  // namespace arbor
