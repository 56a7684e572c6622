// Serial devices as the core sees them. The core keeps the port table, the
// line settings a program chose and every rule about them; a device only
// opens, takes settings, moves bytes and drives its modem lines. Paths are
// host paths.
//
// Threads: every method is called on the interpreter thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace arbor {

enum class SerialParity : std::uint8_t { None, Odd, Even, Mark, Space };
enum class SerialStopBits : std::uint8_t { One, OneAndHalf, Two };

// The framing of the line. A device is always raw: no flow control, no
// translation of bytes, no modem-line hang-up.
struct SerialLine {
  std::uint32_t baud = 1200;
  int byte_size = 8;  // 5..8
  SerialParity parity = SerialParity::None;
  SerialStopBits stop_bits = SerialStopBits::One;
  bool parity_check = false;  // received bytes with a parity error are marked

  bool operator==(const SerialLine&) const = default;
};

struct ModemStatus {
  bool cts = false;
  bool dsr = false;
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  // The settings as the device has them; false when it cannot tell (a
  // device that is no serial line).
  virtual bool GetLine(SerialLine& line) = 0;
  // False when the device refuses them (it keeps what it had).
  virtual bool SetLine(const SerialLine& line) = 0;
  // Drops what waits to be sent and what was received.
  virtual void Purge() = 0;
  // Sends what it can within `timeout_ms`; the count sent.
  virtual std::size_t Write(std::span<const std::uint8_t> bytes, std::uint32_t timeout_ms) = 0;
  // Waits up to `timeout_ms` for bytes; the count received (0 after the
  // whole time-out when none came).
  virtual std::size_t Read(std::span<std::uint8_t> bytes, std::uint32_t timeout_ms) = 0;
  // Received bytes that wait to be read.
  virtual std::size_t Waiting() = 0;
  virtual void SetRts(bool on) = 0;
  virtual void SetDtr(bool on) = 0;
  virtual ModemStatus Status() = 0;
};

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  // Opens a device for reading and writing, for this player alone; none
  // when it cannot (missing, not a device, in use, not allowed).
  virtual std::unique_ptr<SerialDevice> Open(const std::string& path) = 0;
};

// A platform without serial devices: every open fails.
class NoSerialPorts : public SerialPorts {
 public:
  std::unique_ptr<SerialDevice> Open(const std::string&) override { return nullptr; }
};

}  // namespace arbor
