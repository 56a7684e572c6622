/*
 * Keeps the table of open serial ports and drives the host's serial devices. OpenPort fills the
 * first free slot with a device from the host and seeds its control block from the device's line,
 * or from defaults. Each setter changes the current slot's control block, and all but the RTS and
 * DTR setters re-send the whole block through ApplyControl. The send and receive functions mask
 * every byte to the byte size. Every operation reaches its slot through CurrentPort, so an
 * unopened current slot turns each one into a no-op or a zero.
 */
#include "comm/port_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "comm/port_names.h"
#include "host/host.h"
#include "interp/waits.h"
#include "values/number_convert.h"

namespace arbor {

PortTable g_ports;

namespace {

SerialPorts& HostSerialPorts() {
  // With no current host, a static NoSerialPorts object serves in place of the host's serial
  // ports.
  static NoSerialPorts none;
  Host* host = CurrentHost();
  return host ? host->SerialPorts() : none;
}

SerialLine LineOf(const PortControl& c) {
  SerialLine line;
  line.baud = c.baud;
  line.byte_size = c.byte_size;
  line.parity = static_cast<SerialParity>(c.parity);
  line.stop_bits = static_cast<SerialStopBits>(c.stop_bits);
  line.parity_check = c.parity_check;
  return line;
}

// The byte size is clamped while it is stored, so a device reporting 9 bits is kept as 8.
void TakeLine(PortControl& c, const SerialLine& line) {
  c.baud = line.baud;
  c.byte_size = std::clamp(line.byte_size, 5, 8);
  c.parity = static_cast<int>(line.parity);
  c.stop_bits = static_cast<int>(line.stop_bits);
  c.parity_check = line.parity_check;
}

// Two stop bits are one and a half at five bits; the queues are emptied
// first. The rate is read back as the device took it (it may round it);
// the framing stays as the program set it, since some devices (terminals
// that are no lines) accept it without keeping it, and the masks follow it.
void ApplyControl(PortSlot& port) {
  PortControl& c = port.control;
  // At six to eight bits, a stored 1 becomes 2. A stop-bit value of 0 is left alone.
  if (c.stop_bits != 0) c.stop_bits = c.byte_size < 6 ? 1 : 2;
  port.device->Purge();
  port.device->SetLine(LineOf(c));
  port.device->SetRts(c.rts);
  port.device->SetDtr(c.dtr);
  SerialLine back;
  // When the device cannot report its line, the rate the program asked for is kept.
  if (port.device->GetLine(back)) c.baud = back.baud;
}

// Stores a changed value and applies it.
template <typename T>
void Change(T PortControl::*field, T value) {
  PortSlot* port = CurrentPort();
  // An unchanged value returns before ApplyControl, so setting the same value again neither purges
  // the queues nor touches the line.
  if (!port || port->control.*field == value) return;
  port->control.*field = value;
  ApplyControl(*port);
}

}  // namespace

void PortTable::Reset() {
  // Assigning an empty PortSlot releases each slot's unique_ptr, which destroys its device.
  for (PortSlot& slot : slots) slot = PortSlot{};
  current = 0;
}

int OpenPort(const Text& name) {
  const Text normalised = NormalisePortName(name);
  // The free slot is found before the name is resolved, so a full table fails without touching the
  // host.
  auto free = std::find_if(g_ports.slots.begin(), g_ports.slots.end(), [](const PortSlot& s) { return !s.device; });
  if (free == g_ports.slots.end()) return -1;
  std::string path;
  if (!PortHostPath(normalised, path)) return -1;
  std::unique_ptr<SerialDevice> device = HostSerialPorts().Open(path);
  if (!device) return -1;
  device->Purge();
  PortSlot& port = *free;
  port.device = std::move(device);
  // The slot becomes current as soon as it holds the device.
  g_ports.current = static_cast<int>(free - g_ports.slots.begin());
  SerialLine line;
  port.control = PortControl{};
  if (port.device->GetLine(line)) {
    TakeLine(port.control, line);
  } else {
    // Defaults used when the device cannot report its line: 1200 baud and 8 bits, with the freshly
    // reset block's no parity, one stop bit, and RTS and DTR low.
    port.control.baud = 1200;
    port.control.byte_size = 8;
  }
  // Some systems raise RTS and DTR on opening; a new port has both low.
  ApplyControl(port);
  return g_ports.current;
}

void ClosePort(std::int32_t slot) {
  // The current slot number is not changed, so closing the current port makes later commands do
  // nothing until another slot is selected.
  if (slot >= 0 && slot < kPortSlots) g_ports.slots[static_cast<std::size_t>(slot)] = PortSlot{};
}

void CloseAllPorts() {
  for (int slot = 0; slot < kPortSlots; ++slot) ClosePort(slot);
}

void SelectPort(std::int32_t slot) {
  if (slot >= 0 && slot < kPortSlots && g_ports.slots[static_cast<std::size_t>(slot)].device) g_ports.current = slot;
}

PortSlot* CurrentPort() {
  // Every assignment of current shown here keeps it within 0..63, so the index is not checked.
  PortSlot& port = g_ports.slots[static_cast<std::size_t>(g_ports.current)];
  return port.device ? &port : nullptr;
}

std::uint8_t MaskToByteSize(std::uint32_t value, int byte_size) {
  // Example: a byte size of 7 gives the mask 0x7F, so 0xC1 becomes 0x41. A size outside 5..8 is
  // clamped before the shift.
  return static_cast<std::uint8_t>(value & ((1u << std::clamp(byte_size, 5, 8)) - 1));
}

void SendPortBytes(std::span<const std::uint8_t> bytes) {
  PortSlot* port = CurrentPort();
  if (!port || bytes.empty()) return;
  std::vector<std::uint8_t> masked(bytes.begin(), bytes.end());
  for (std::uint8_t& b : masked) b = MaskToByteSize(b, port->control.byte_size);
  // The time-out is 100 ms per byte, so 20 bytes may take up to 2000 ms. The product is capped at
  // UINT32_MAX before the narrowing cast.
  const std::uint64_t timeout = std::uint64_t{kPortByteTimeoutMs} * masked.size();
  port->device->Write(masked, static_cast<std::uint32_t>(std::min<std::uint64_t>(timeout, UINT32_MAX)));
}

std::uint8_t ReceivePortByte() {
  PortSlot* port = CurrentPort();
  if (!port) return 0;
  std::uint8_t byte = 0;
  // A read that returns anything but one byte yields 0, and masking keeps it 0.
  if (port->device->Read({&byte, 1}, kPortByteTimeoutMs) != 1) byte = 0;
  return MaskToByteSize(byte, port->control.byte_size);
}

std::uint8_t ReceivePortCharacter() {
  constexpr std::uint8_t kLetters = 64;
  const PortSlot* port = CurrentPort();
  const std::uint8_t byte = ReceivePortByte();
  // Example: at 6 bits a received 0x01 becomes 0x41. A time-out at these sizes gives 64 instead of
  // 0.
  return port && port->control.byte_size <= 6 ? byte | kLetters : byte;
}

void SetPortBaud(double baud) {
  if (std::isnan(baud)) return;
  // Example: 9600.4 rounds to 9600, 20 is raised to 50, and infinities are clamped to the two
  // limits.
  const double limited = std::nearbyint(std::clamp(baud, double{kMinBaud}, double{kMaxBaud}));
  Change(&PortControl::baud, static_cast<std::uint32_t>(limited));
}

void SetPortBits(double bits) { Change(&PortControl::byte_size, std::clamp(RoundToInt32(bits), 5, 8)); }

// The parity check goes with it: on for every parity but none.
void SetPortParity(double parity) {
  const std::int32_t p = RoundToInt32(parity);
  // A parity outside 0..4 becomes 0 (none), which also turns the parity check off.
  const int value = p >= 0 && p <= 4 ? static_cast<int>(p) : 0;
  PortSlot* port = CurrentPort();
  if (!port || port->control.parity == value) return;
  port->control.parity = value;
  port->control.parity_check = value != 0;
  ApplyControl(*port);
}

void SetPortTwoStop(bool two) {
  PortSlot* port = CurrentPort();
  if (!port) return;
  // The stored code depends on the byte size at this moment: 1 at five bits, 2 at six to eight.
  Change(&PortControl::stop_bits, two ? (port->control.byte_size < 6 ? 1 : 2) : 0);
}

void SetPortRts(bool on) {
  if (PortSlot* port = CurrentPort()) {
    // RTS is set on the device directly, without ApplyControl, so the queues are not purged. The
    // stored state is what ApplyControl restores on every later setting.
    port->control.rts = on;
    port->device->SetRts(on);
  }
}

void SetPortDtr(bool on) {
  if (PortSlot* port = CurrentPort()) {
    port->control.dtr = on;
    port->device->SetDtr(on);
  }
}

bool PortDataWaiting() {
  PortSlot* port = CurrentPort();
  // True only when the device reports at least one byte waiting.
  return port && port->device->Waiting() > 0;
}

bool PortCts() {
  PortSlot* port = CurrentPort();
  return port && port->device->Status().cts;
}

bool PortDsr() {
  PortSlot* port = CurrentPort();
  return port && port->device->Status().dsr;
}

}  // namespace arbor
