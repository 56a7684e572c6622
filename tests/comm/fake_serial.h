// A serial device that only writes down what it is asked, for the rules the
// core keeps (slots, names, settings, modem lines) without a device.
#pragma once

#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/serial.h"

namespace arbor::test {

struct FakeSerialLog {
  std::vector<std::string> opened;  // the host paths asked for
  int open_devices = 0;
  int purges = 0;
  SerialLine line;  // the last settings
  bool rts = true, dtr = true;  // raised, as an opening may leave them
  ModemStatus status;
  bool refuse_settings = false;  // a device that is no serial line
};

class FakeSerialDevice : public SerialDevice {
 public:
  explicit FakeSerialDevice(FakeSerialLog& log) : log_(log) { ++log_.open_devices; }
  ~FakeSerialDevice() override { --log_.open_devices; }
  bool GetLine(SerialLine& line) override {
    line = log_.line;
    return !log_.refuse_settings;
  }
  bool SetLine(const SerialLine& line) override {
    if (log_.refuse_settings) return false;
    log_.line = line;
    return true;
  }
  void Purge() override { ++log_.purges; }
  std::size_t Write(std::span<const std::uint8_t> bytes, std::uint32_t) override { return bytes.size(); }
  std::size_t Read(std::span<std::uint8_t>, std::uint32_t) override { return 0; }
  std::size_t Waiting() override { return 0; }
  void SetRts(bool on) override { log_.rts = on; }
  void SetDtr(bool on) override { log_.dtr = on; }
  ModemStatus Status() override { return log_.status; }

 private:
  FakeSerialLog& log_;
};

class FakeSerialPorts : public SerialPorts {
 public:
  std::unique_ptr<SerialDevice> Open(const std::string& path) override {
    log.opened.push_back(path);
    return std::make_unique<FakeSerialDevice>(log);
  }
  FakeSerialLog log;
};

// The headless host with the fake serial devices.
class FakeSerialHost : public HeadlessHost {
 public:
  arbor::SerialPorts& SerialPorts() override { return ports; }
  FakeSerialPorts ports;
};

}  // namespace arbor::test
