// The serial-port commands and functions, as the program reaches them.
#include <cstdint>

#include "comm/port_table.h"
#include "compiler/recipes.h"
#include "interp/run.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

// Reads the text operand and returns the slot number from OpenPort, or -1 on failure. A successful
// open also makes that slot the current one.
double OpenPortFunction() {
  Text name;
  NextText(name);
  return OpenPort(name);
}

// A slot outside 0..63 is ignored. Selecting a slot that is not open leaves the current slot
// unchanged.
void ClosePortCommand() { ClosePort(RoundToInt32(NextNumber())); }
void SelectPortCommand() { SelectPort(RoundToInt32(NextNumber())); }
// Returns the current slot number even when that slot is not open; it is 0 after a reset.
double CurrentPortNumber() { return g_ports.current; }

void SendByteCommand() {
  // Only the low eight bits survive the cast, and SendPortBytes then masks the byte further to the
  // port's byte size.
  const std::uint8_t byte = static_cast<std::uint8_t>(ToUnsignedBits(NextNumber()));
  SendPortBytes({&byte, 1});
}
double ReceiveByteNumber() { return ReceivePortByte(); }

void SendTextCommand() {
  Text text;
  NextText(text);
  const std::string_view chars = text.View();
  // The text's characters are sent as raw bytes, each masked to the byte size, with a time-out of
  // 100 ms per character.
  SendPortBytes({reinterpret_cast<const std::uint8_t*>(chars.data()), chars.size()});
}
// A time-out gives character 0, or character 64 at five and six bits, because of the letter
// offset.
void ReceiveByteText(Text& out) { out = Text(static_cast<char>(ReceivePortCharacter())); }

void BaudCommand() { SetPortBaud(NextNumber()); }
void BitsCommand() { SetPortBits(NextNumber()); }
void ParityCommand() { SetPortParity(NextNumber()); }
void TwoStopCommand() { SetPortTwoStop(NextBoolean()); }
void RtsCommand() { SetPortRts(NextBoolean()); }
void DtrCommand() { SetPortDtr(NextBoolean()); }

// Reads one control-block field through a member pointer, giving 0 when the current slot is not
// open. The one template serves baud, byte size and parity.
template <auto Field>
double ControlNumber() {
  const PortSlot* port = CurrentPort();
  return port ? static_cast<double>(port->control.*Field) : 0.0;
}
std::uint8_t TwoStopState() {
  const PortSlot* port = CurrentPort();
  // Reads true for either stored code, 1 (one and a half stop bits) or 2 (two).
  return port && port->control.stop_bits != 0;
}
std::uint8_t DataWaitingState() { return PortDataWaiting(); }
std::uint8_t CtsState() { return PortCts(); }
std::uint8_t DsrState() { return PortDsr(); }

}  // namespace

// Several ids serve both tables: the command at 758 sets the rate while the number function at 758
// reads it back. 753 and 762 are functions only.
void RegisterSerialRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, B = Kind::Boolean, T = Kind::Text;
  // Each command registered here takes exactly one operand, of the kind passed in.
  auto command = [&](std::uint32_t id, CommandFunction f, Kind operand) {
    book.Command(id) = {RecipeType::OneOperand, f, {}, operand};
  };
  book.Function(N, 753) = {RecipeType::OneOperand, OpenPortFunction, {}, T};
  command(754, ClosePortCommand, N);
  command(755, SelectPortCommand, N);
  command(756, SendByteCommand, N);
  command(757, SendTextCommand, T);
  command(758, BaudCommand, N);
  command(759, TwoStopCommand, B);
  command(760, BitsCommand, N);
  command(761, ParityCommand, N);
  command(763, RtsCommand, B);
  command(764, DtrCommand, B);
  book.Function(N, 755) = {RecipeType::Plain, CurrentPortNumber};
  book.Function(N, 756) = {RecipeType::Plain, ReceiveByteNumber};
  book.Function(T, 757) = {RecipeType::Plain, ReceiveByteText};
  book.Function(N, 758) = {RecipeType::Plain, ControlNumber<&PortControl::baud>};
  book.Function(B, 759) = {RecipeType::Plain, TwoStopState};
  book.Function(N, 760) = {RecipeType::Plain, ControlNumber<&PortControl::byte_size>};
  book.Function(N, 761) = {RecipeType::Plain, ControlNumber<&PortControl::parity>};
  book.Function(B, 762) = {RecipeType::Plain, DataWaitingState};
  book.Function(B, 763) = {RecipeType::Plain, CtsState};
  book.Function(B, 764) = {RecipeType::Plain, DsrState};
}

}  // namespace arbor
