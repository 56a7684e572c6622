// The port table's own rules against a device that only writes down what it
// is asked: slots, names, line settings with their limits, modem lines, and
// what a slot that is not open does.
#include <gtest/gtest.h>

#include <cmath>

#include "comm/fake_serial.h"
#include "comm/port_names.h"
#include "comm/port_table.h"
#include "interp/waits.h"
#include "startup/memory.h"
#include "startup/runtime.h"
#include "system/sandbox.h"

namespace arbor {
namespace {

// Each test starts memory, builds a fresh Runtime and installs a fake host that only records
// requests. TearDown closes every port while that host is still installed, and only then detaches
// it.
class PortRules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MemoryStart());
    runtime_ = std::make_unique<Runtime>();
    SetHost(&host_);
  }
  void TearDown() override {
    CloseAllPorts();
    SetHost(nullptr);
  }
  // The fake's record holds the paths opened, the count of open devices, the line settings, the
  // modem lines, the purges and the status it reports.
  test::FakeSerialLog& log() { return host_.ports.log; }

  std::unique_ptr<Runtime> runtime_;
  test::FakeSerialHost host_;
};

TEST_F(PortRules, NamesAreNormalisedAndComPortsMapToDevices) {
  ConfigurePorts({{4, "/dev/ttyUSB0"}, {4, "/dev/ttyACM1"}});  // the later one wins
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"COM1", "/dev/ttyS0"},
      {" com 1\t", "/dev/ttyS0"},
      {"\\\\.\\com12", "/dev/ttyS11"},
      {"c o m 4", "/dev/ttyACM1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int slot = OpenPort(Text(c.name));
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(log().opened.back(), c.path);
    ClosePort(slot);
  }
  // Not COM port names: paths, which lead nowhere here.
  for (const char* name : {"COM0", "COM01", "COM", "COMX", "LPT1", "", "\\\\.\\PIPE\\COM1"}) {
    // COM0 and COM01 give no number, so a COM name needs a value of at least 1 with no leading
    // zero. The pipe path gives 0 too, so the whole name must match. These names then open as
    // paths, which fail here with -1.
    EXPECT_EQ(ComPortNumber(NormalisePortName(Text(name)).View()), 0) << name;
    EXPECT_EQ(OpenPort(Text(name)), -1) << name;
  }
  EXPECT_EQ(log().opened.size(), 4u);
}

// Inside the sandbox only configured COM numbers open. COM1 has no entry and fails without
// reaching the device.
TEST_F(PortRules, ASandboxedProgramReachesOnlyTheGivenPorts) {
  EnterSandbox();
  ConfigurePorts({{2, "/dev/ttyUSB0"}});
  EXPECT_EQ(OpenPort(Text("COM1")), -1);
  EXPECT_EQ(OpenPort(Text("COM2")), 0);
  EXPECT_EQ(log().opened, std::vector<std::string>{"/dev/ttyUSB0"});
  g_sandbox.Reset();
}

// Slots fill in order from 0 to kPortSlots - 1. One more open returns -1 and leaves the current
// slot at the last port opened, 63.
TEST_F(PortRules, SixtyFourSlotsThenMinusOneAndAFreedSlotIsTakenAgain) {
  for (int i = 0; i < kPortSlots; ++i) ASSERT_EQ(OpenPort(Text("COM1")), i);
  EXPECT_EQ(OpenPort(Text("COM1")), -1);
  EXPECT_EQ(g_ports.current, 63);
  ClosePort(17);
  // Indexes outside the table, such as 64 and -1, are ignored. Only slot 17 closes, so 64 opens
  // minus 1 close leaves 63 devices.
  ClosePort(64);  // beyond the table: nothing
  ClosePort(-1);
  EXPECT_EQ(log().open_devices, 63);
  EXPECT_EQ(OpenPort(Text("COM1")), 17);
  SelectPort(5);
  EXPECT_EQ(g_ports.current, 5);
  CloseAllPorts();
  EXPECT_EQ(log().open_devices, 0);
}

TEST_F(PortRules, ANewPortIsRawWithItsModemLinesLowAndKeepsWhatTheDeviceHad) {
  // The fake reports these settings before the open, and the new port's control copies them: Even
  // parity reads back as parity 2 and Two as stop_bits 2.
  log().line = {9600, 7, SerialParity::Even, SerialStopBits::Two, true};
  ASSERT_EQ(OpenPort(Text("COM1")), 0);
  EXPECT_FALSE(log().rts);
  EXPECT_FALSE(log().dtr);
  const PortControl& c = CurrentPort()->control;
  EXPECT_EQ(c.baud, 9600u);
  EXPECT_EQ(c.byte_size, 7);
  EXPECT_EQ(c.parity, 2);
  EXPECT_EQ(c.stop_bits, 2);
  EXPECT_TRUE(c.parity_check);

  // A device that cannot tell its settings starts at 1200 baud, 8 bits.
  log().refuse_settings = true;
  // COM1 still holds slot 0, so COM2 takes slot 1. Because the device refuses to report its
  // settings, the control falls back to 1200 baud and 8 bits.
  ASSERT_EQ(OpenPort(Text("COM2")), 1);
  EXPECT_EQ(CurrentPort()->control.baud, 1200u);
  EXPECT_EQ(CurrentPort()->control.byte_size, 8);
}

TEST_F(PortRules, SettingsAreLimitedAndAppliedOnlyWhenTheyChange) {
  ASSERT_EQ(OpenPort(Text("COM1")), 0);
  const PortControl& c = CurrentPort()->control;
  using Get = double (*)(const PortControl&);
  const Get baud = [](const PortControl& p) { return double(p.baud); };
  const Get bits = [](const PortControl& p) { return double(p.byte_size); };
  const Get parity = [](const PortControl& p) { return double(p.parity); };
  struct Case {
    void (*set)(double);
    double value;
    Get get;
    double expected;
  };
  const double nan = std::nan("");
  // The cases run in order on one port and build on each other. The NaN baud keeps the kMaxBaud
  // left by 1e12, and the NaN bits keep the 5 left by -1e300. Bits are held to 5..8 and 6.4
  // becomes 6. Parity takes 0 to 4, and both 5 and -1 become 0.
  const Case cases[] = {
      {SetPortBaud, 31250, baud, 31250},  // any rate, not only the standard ones
      {SetPortBaud, 0, baud, kMinBaud},   // 0 would hang the line up
      {SetPortBaud, -9600, baud, kMinBaud},
      {SetPortBaud, 1e12, baud, kMaxBaud},
      {SetPortBaud, nan, baud, kMaxBaud},  // no change
      {SetPortBits, 4, bits, 5},
      {SetPortBits, 9, bits, 8},
      {SetPortBits, 6.4, bits, 6},
      {SetPortBits, -1e300, bits, 5},
      {SetPortBits, nan, bits, 5},
      {SetPortParity, 3, parity, 3},
      {SetPortParity, 4, parity, 4},
      {SetPortParity, 5, parity, 0},
      {SetPortParity, 1, parity, 1},
      {SetPortParity, -1, parity, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    k.set(k.value);
    EXPECT_EQ(k.get(c), k.expected);
  }
  EXPECT_EQ(log().line.baud, kMaxBaud);
  EXPECT_EQ(log().line.byte_size, 5);
  EXPECT_EQ(log().line.parity, SerialParity::None);
  EXPECT_FALSE(log().line.parity_check);
  SetPortParity(3);
  EXPECT_TRUE(log().line.parity_check);

  // purges only moves when settings are applied, so setting the byte size it already has must
  // leave the count unchanged.
  const int purges = log().purges;
  SetPortBits(5);  // unchanged: not applied again
  EXPECT_EQ(log().purges, purges);

  // Two stop bits are one and a half at five bits, two from six.
  SetPortTwoStop(true);
  EXPECT_EQ(log().line.stop_bits, SerialStopBits::OneAndHalf);
  SetPortBits(8);
  EXPECT_EQ(log().line.stop_bits, SerialStopBits::Two);
  SetPortTwoStop(false);
  EXPECT_EQ(log().line.stop_bits, SerialStopBits::One);
}

TEST_F(PortRules, ModemLinesAreSetAtOnceAndKeptBySettings) {
  ASSERT_EQ(OpenPort(Text("COM1")), 0);
  SetPortRts(true);
  EXPECT_TRUE(log().rts);
  EXPECT_FALSE(log().dtr);
  // SetPortBaud puts RTS back from the port's own stored value, which shows that modem lines
  // survive a change of settings.
  log().rts = false;  // as if a new setting had dropped it
  SetPortBaud(19200);
  EXPECT_TRUE(log().rts);
  SetPortDtr(true);
  SetPortRts(false);
  EXPECT_TRUE(log().dtr);
  EXPECT_FALSE(log().rts);

  for (const ModemStatus s : {ModemStatus{true, false}, ModemStatus{false, true}}) {
    log().status = s;
    EXPECT_EQ(PortCts(), s.cts);
    EXPECT_EQ(PortDsr(), s.dsr);
  }
}

TEST_F(PortRules, ASlotThatIsNotOpenDoesNothingAndReadsZero) {
  // Both status lines are high, so the false CTS and DSR read later come from there being no port,
  // not from the device.
  log().status = {true, true};
  ASSERT_EQ(OpenPort(Text("COM1")), 0);
  ASSERT_EQ(OpenPort(Text("COM1")), 1);
  ClosePort(1);
  // SelectPort(1) names a closed slot and is ignored, so slot 0 stays current.
  SelectPort(0);  // only open slots are selected
  SelectPort(1);
  EXPECT_EQ(g_ports.current, 0);
  ClosePort(0);
  EXPECT_EQ(CurrentPort(), nullptr);
  const int purges = log().purges;
  SetPortBaud(300);
  SetPortRts(true);
  SetPortTwoStop(true);
  const std::uint8_t byte = 65;
  SendPortBytes({&byte, 1});
  EXPECT_EQ(log().purges, purges);
  EXPECT_EQ(ReceivePortByte(), 0);
  EXPECT_EQ(ReceivePortCharacter(), 0);
  EXPECT_FALSE(PortCts());
  EXPECT_FALSE(PortDsr());
  EXPECT_FALSE(PortDataWaiting());
}

}  // namespace
}  // namespace arbor
