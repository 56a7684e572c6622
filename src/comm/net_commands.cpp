// The network commands and functions, as the program reaches them.
#include <cstdint>
#include <optional>

#include "comm/net_session.h"
#include "compiler/recipes.h"
#include "interp/run.h"
#include "interp/window.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

// Value slots use ids kSessionValue0 upward and flag slots use kSessionFlag0 upward, one per index
// below kSessionValues.
constexpr std::uint32_t kConnectionList = 650, kConnection = 651, kSessionList = 652, kSession = 653,
                        kPlayerList = 654, kPlayerName = 655, kSessionValue0 = 656, kSessionFlag0 = 664,
                        kIsHost = 673, kMaxPlayers = 674, kSendMessage = 677, kMessageNumber = 678,
                        kMessageText = 679, kMessageBool = 680, kOwnAddress = 681, kMessageByte = 682;

std::string NextString() {
  Text text;
  NextText(text);
  // The text is copied into a std::string for the session calls.
  return std::string(text.View());
}

void Assign(Text& out, const std::string& s) { out = Text(s.data(), static_cast<int>(s.size())); }

void ConnectionListText(Text& out) { Assign(out, g_net.ConnectionList()); }
void ConnectionCommand() {
  Text name;
  NextText(name);
  // The name is trimmed on both sides, and an upper-cased copy is passed along with it.
  name.TrimLeft();
  name.TrimRight();
  Text upper = name;
  upper.UpperCase();
  g_net.SelectConnection(name.View(), upper.View());
}
void ConnectionText(Text& out) { Assign(out, g_net.ConnectionName()); }
void SessionListText(Text& out) { Assign(out, g_net.SessionList()); }
// Joining and creating a player finish before the program goes on, so that
// what it does next (sending, reading the players) acts in the session.
void SessionCommand() {
  // Settle runs right after opening, so the session is in place before the next statement.
  g_net.OpenSession(NextString());
  g_net.Settle();
}
void SessionText(Text& out) { Assign(out, g_net.SessionName()); }
void PlayerListText(Text& out) { Assign(out, g_net.PlayerList()); }
void PlayerNameCommand() {
  g_net.SetPlayerName(NextString());
  // Settling here makes the new name take effect before the program goes on, as with joining a
  // session.
  g_net.Settle();
}
void PlayerNameText(Text& out) { Assign(out, g_net.PlayerName()); }

template <int I>
void ValueCommand() { g_net.SetValue(I, NextNumber()); }
template <int I>
double ValueNumber() { return g_net.Value(I); }
template <int I>
void FlagCommand() { g_net.SetFlag(I, NextBoolean()); }
template <int I>
std::uint8_t FlagState() { return g_net.Flag(I); }

std::uint8_t IsHostState() { return g_net.IsHost(); }
void MaxPlayersCommand() { g_net.SetMaxPlayers(NextNumber()); }
double MaxPlayersNumber() { return g_net.MaxPlayers(); }

// The player number is rounded to a 32-bit integer. The no-operand form passes nullopt, which
// sends to every player.
void SendToCommand() { g_net.Send(RoundToInt32(NextNumber())); }
void SendToAllCommand() { g_net.Send(std::nullopt); }
// Receive is registered as the function under the send id (677).
double ReceiveNumber() { return g_net.Receive(); }
// Each message id appends a value when used as a command and reads the next value when used as a
// function.
void AppendNumberCommand() { g_net.AppendNumber(NextNumber()); }
double ReadNumberNumber() { return g_net.ReadNumber(); }
void AppendTextCommand() {
  Text text;
  NextText(text);
  g_net.AppendText(text.View());
}
void ReadTextText(Text& out) { Assign(out, g_net.ReadText()); }
void AppendBoolCommand() { g_net.AppendBool(NextBoolean()); }
std::uint8_t ReadBoolState() { return g_net.ReadBool(); }
void AppendByteCommand() { g_net.AppendByte(NextNumber()); }
double ReadByteNumber() { return g_net.ReadByte(); }
void OwnAddressText(Text& out) { Assign(out, g_net.OwnAddress()); }

// The fold expressions expand to one value command, value function, flag command and flag function
// for each index in the sequence.
template <int... I>
void RegisterSlots(RecipeBook& book, std::integer_sequence<int, I...>) {
  constexpr Kind N = Kind::Number, B = Kind::Boolean;
  ((book.Command(kSessionValue0 + I) = {RecipeType::OneOperand, ValueCommand<I>, {}, N}), ...);
  ((book.Function(N, kSessionValue0 + I) = {RecipeType::Plain, ValueNumber<I>}), ...);
  ((book.Command(kSessionFlag0 + I) = {RecipeType::OneOperand, FlagCommand<I>, {}, B}), ...);
  ((book.Function(B, kSessionFlag0 + I) = {RecipeType::Plain, FlagState<I>}), ...);
}

}  // namespace

void RegisterNetworkRecipes(RecipeBook& book) {
  constexpr Kind N = Kind::Number, B = Kind::Boolean, T = Kind::Text;
  auto command = [&](std::uint32_t id, CommandFunction f, Kind operand) {
    book.Command(id) = {RecipeType::OneOperand, f, {}, operand};
  };
  book.Function(T, kConnectionList) = {RecipeType::Plain, ConnectionListText};
  command(kConnection, ConnectionCommand, T);
  book.Function(T, kConnection) = {RecipeType::Plain, ConnectionText};
  book.Function(T, kSessionList) = {RecipeType::Plain, SessionListText};
  command(kSession, SessionCommand, T);
  book.Function(T, kSession) = {RecipeType::Plain, SessionText};
  book.Function(T, kPlayerList) = {RecipeType::Plain, PlayerListText};
  command(kPlayerName, PlayerNameCommand, T);
  book.Function(T, kPlayerName) = {RecipeType::Plain, PlayerNameText};
  // One slot is registered for each index from 0 to kSessionValues - 1.
  RegisterSlots(book, std::make_integer_sequence<int, kSessionValues>());
  book.Function(B, kIsHost) = {RecipeType::Plain, IsHostState};
  command(kMaxPlayers, MaxPlayersCommand, N);
  book.Function(N, kMaxPlayers) = {RecipeType::Plain, MaxPlayersNumber};
  // The send command runs SendToCommand when given a player number and SendToAllCommand when given
  // none.
  book.Command(kSendMessage) = {RecipeType::OperandOrNone, SendToCommand, SendToAllCommand, N};
  book.Function(N, kSendMessage) = {RecipeType::Plain, ReceiveNumber};
  command(kMessageNumber, AppendNumberCommand, N);
  book.Function(N, kMessageNumber) = {RecipeType::Plain, ReadNumberNumber};
  command(kMessageText, AppendTextCommand, T);
  book.Function(T, kMessageText) = {RecipeType::Plain, ReadTextText};
  command(kMessageBool, AppendBoolCommand, B);
  book.Function(B, kMessageBool) = {RecipeType::Plain, ReadBoolState};
  command(kMessageByte, AppendByteCommand, N);
  book.Function(N, kMessageByte) = {RecipeType::Plain, ReadByteNumber};
  book.Function(T, kOwnAddress) = {RecipeType::Plain, OwnAddressText};
}

// The application id is derived from the window's caption text.
void DeriveNetAppId() { g_net.SetAppId(AppIdFromCaption(g_window.caption_text.View())); }

}  // namespace arbor
