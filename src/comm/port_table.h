// The serial ports a program has open: 64 slots, each a device and its
// control block (the line settings the program chose), and the current slot
// on which every command acts. Commands on a slot that is not open do
// nothing; its numbers read 0 and its conditions false.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "host/serial.h"
#include "values/text.h"

namespace arbor {

inline constexpr int kPortSlots = 64;
// Per byte: a read waits this long for its byte, a write this long for each.
inline constexpr std::uint32_t kPortByteTimeoutMs = 100;
// The rates a program may ask for: 0 would hang the line up, and nothing
// real is slower than 50 or faster than the fastest USB adapters.
inline constexpr std::uint32_t kMinBaud = 50;
inline constexpr std::uint32_t kMaxBaud = 12'000'000;

// The control block. Flow control, byte translation and the modem-line
// hand-shakes are always off: the device is raw.
struct PortControl {
  std::uint32_t baud = 0;
  int byte_size = 0;   // 5..8
  int parity = 0;      // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int stop_bits = 0;   // 0 one, 1 one and a half, 2 two
  bool parity_check = false;
  bool rts = false;    // the line states that every new setting keeps
  bool dtr = false;
};

struct PortSlot {
  std::unique_ptr<SerialDevice> device;  // none: the slot is free
  PortControl control;
};

struct PortTable {
  std::array<PortSlot, kPortSlots> slots;
  int current = 0;
  void Reset();  // closes every port
};

extern PortTable g_ports;

// Opens the named port in the first free slot and makes it current; its
// slot, or -1 (no free slot, or the port cannot be opened).
int OpenPort(const Text& name);
void ClosePort(std::int32_t slot);
// At the end of the run.
void CloseAllPorts();
void SelectPort(std::int32_t slot);  // only an open slot

// The current slot when it is open; none otherwise.
PortSlot* CurrentPort();

// `value` limited to the low `byte_size` bits (5 to 8).
std::uint8_t MaskToByteSize(std::uint32_t value, int byte_size);

// Each byte masked to the byte size, all within their time-out.
void SendPortBytes(std::span<const std::uint8_t> bytes);
// One byte, masked; 0 when none came within the time-out.
std::uint8_t ReceivePortByte();
// The same as the text form reads it: 5- and 6-bit codes get 64 added, so
// that they read as letters.
std::uint8_t ReceivePortCharacter();

// Setters: the new value is applied only when it differs.
void SetPortBaud(double baud);   // nearest, limited to kMinBaud..kMaxBaud; NaN changes nothing
void SetPortBits(double bits);   // nearest, limited to 5..8
void SetPortParity(double parity);  // 0..4; anything else is 0
void SetPortTwoStop(bool two);
// The modem lines: set at once, and kept by later settings.
void SetPortRts(bool on);
void SetPortDtr(bool on);

bool PortDataWaiting();
bool PortCts();
bool PortDsr();

}  // namespace arbor
