// The functions and commands that read and set the keyboard and mouse
// state, and the window's caption and status texts.
#include <algorithm>
#include <cmath>

#include "compiler/recipes.h"
#include "graphics/screen.h"
#include "host/host.h"
#include "interp/input.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "interp/window.h"
#include "system/console.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

// Waiting for a key or a character serves the message queue until one
// arrives or the program is being stopped; a console program does not wait.
template <class Ring>
bool WaitFor(const Ring& ring) {
  // Returns false once a break is flagged, in console mode, or when there is no host; callers then
  // give 0 or empty text.
  while (ring.Empty()) {
    if (BreakFlags != 0 || g_console.ConsoleMode || !CurrentHost()) return false;
    PumpMessages(true);
  }
  return true;
}

// An empty ring gives 0 rather than waiting.
double NextKey() { return g_input.KeyBuffer.Empty() ? 0 : g_input.KeyBuffer.Pop(); }
double WaitKey() { return WaitFor(g_input.KeyBuffer) ? g_input.KeyBuffer.Pop() : 0; }
// The command forms wait the same way and discard what they read.
void WaitKeyCommand() { WaitKey(); }

void NextChar(Text& out) {
  // One byte from the ring becomes a one-character Text.
  out = g_input.CharBuffer.Empty() ? Text() : Text(static_cast<char>(g_input.CharBuffer.Pop()));
}
void WaitChar(Text& out) {
  out = WaitFor(g_input.CharBuffer) ? Text(static_cast<char>(g_input.CharBuffer.Pop())) : Text();
}
void WaitCharCommand() {
  Text dropped;
  WaitChar(dropped);
}

void ClearKeys() {
  // Clearing drops queued entries only; the held-key flags stay as they are.
  g_input.KeyBuffer.Clear();
  g_input.CharBuffer.Clear();
}

constexpr std::int32_t kPauseCode = 19;

std::uint8_t KeyPressed() {
  const std::int32_t code = RoundToInt32(NextNumber());
  // Pause never reaches KeyDown, because the handler returns before SetKey, so its code answers
  // whether the program is paused.
  if (code == kPauseCode) return Paused;
  // Code 0 asks whether nothing at all is held and the program is not paused.
  if (code == 0) return g_input.KeysDownCount == 0 && !Paused;
  if (code < 0 || code > 255) return 0;
  return g_input.KeyDown[static_cast<std::size_t>(code)];
}

// The lock keys, by the order of their ids: Num Lock, Caps Lock, Scroll
// Lock, Insert.
bool& ToggleField(ToggleStates& t, int which) {
  switch (which) {
    case 0: return t.num_lock;
    case 1: return t.caps_lock;
    case 2: return t.scroll_lock;
    default: return t.insert;
  }
}
// Maps a toggle id to its pending slot: id 0 (Num Lock) uses slot 1 and id 1 (Caps Lock) uses slot
// 0.
constexpr int kPendingSlot[] = {1, 0, 2, 3};  // the pump's order: caps, num, scroll, insert

template <int Which>
std::uint8_t ToggleOn() {
  return ToggleField(g_input.toggles, Which);
}

template <int Which>
void SetToggle() {
  // The wanted state is stored and marked pending, so RefreshToggle stops overwriting that toggle
  // while the flag is set.
  ToggleField(g_input.wanted, Which) = NextBoolean();
  g_input.pending[static_cast<std::size_t>(kPendingSlot[Which])] = true;
}

std::uint8_t LeftButtonDown() { return g_input.left_down; }
std::uint8_t RightButtonDown() { return g_input.right_down; }

// Clicks are read once: the test clears the flag.
template <bool InputState::*Flag>
std::uint8_t TakeFlag() {
  // A click is read once: the flag is returned and cleared.
  bool was = g_input.*Flag;
  g_input.*Flag = false;
  return was;
}

std::uint8_t MouseInRect() {
  // The operands are read in order before the pointer is refreshed. The test is half-open: with x
  // 1 and width 2, mx of 1 is inside and 3 is not.
  const double x = NextNumber(), y = NextNumber(), width = NextNumber(), height = NextNumber();
  UpdateMousePosition();
  const double mx = g_input.MouseX, my = g_input.MouseY;
  return x <= mx && mx < x + width && y <= my && my < y + height;
}

double MouseX() {
  UpdateMousePosition();
  return g_input.MouseX;
}

double MouseY() {
  UpdateMousePosition();
  return g_input.MouseY;
}

// Moves the pointer to a point of the world's picture area (the whole
// client area before the window shows the world).
void MovePointerTo(double x, double y) {
  Host* host = CurrentHost();
  // The world position is updated even when there is no host to move the pointer.
  g_input.MouseX = x;
  g_input.MouseY = y;
  if (!host) return;
  const ScreenState& s = g_screen;
  // This inverts the mapping of UpdateMousePosition, with zoom 1 and the client height when no
  // world is shown.
  const bool world = s.window_ready && s.OutputHeight > 0;
  const double zoom = world ? s.ZoomFactor : 1.0;
  const std::int64_t left = world ? s.OffsetX : 0;
  const std::int64_t bottom = world ? std::int64_t{s.OffsetY} + s.OutputHeight : host->ClientHeight();
  // The result is clamped to ±1000000 before narrowing to int, so large world values cannot
  // overflow the cast.
  const int px = static_cast<int>(std::clamp<std::int64_t>(left + ToPixels(x * zoom), -1000000, 1000000));
  const int py = static_cast<int>(std::clamp<std::int64_t>(bottom - ToPixels(y * zoom) - 1, -1000000, 1000000));
  host->MovePointer(px, py);
  // Keeps the client position in step with the pointer just moved.
  g_input.client_x = px;
  g_input.client_y = py;
}

void SetMouseX() {
  const double x = NextNumber();
  // The pointer is moved only when the value actually changes.
  if (x != g_input.MouseX) MovePointerTo(x, g_input.MouseY);
}

void SetMouseY() {
  const double y = NextNumber();
  if (y != g_input.MouseY) MovePointerTo(g_input.MouseX, y);
}

void SetStatusText() {
  NextText(g_window.status_text);
  g_window.status_changed = true;
}

void SetCaptionText() {
  NextText(g_window.caption_text);
  g_window.caption_changed = true;
  // A console program has no pump to pick up the change, so the texts are refreshed at once.
  if (g_console.ConsoleMode) RefreshWindowTexts();
}

void StatusTextValue(Text& out) { out = g_window.status_text; }
void CaptionTextValue(Text& out) { out = g_window.caption_text; }

std::uint8_t FullScreenOn() {
  Host* host = CurrentHost();
  // Gives false when there is no host.
  return host && host->FullScreen();
}

}  // namespace

void RegisterInputRecipes(RecipeBook& book) {
  book.Function(Kind::Number, 125) = {RecipeType::Plain, NextKey};
  book.Function(Kind::Number, 347) = {RecipeType::Plain, WaitKey};
  book.Command(347) = {RecipeType::Plain, WaitKeyCommand};
  book.Function(Kind::Text, 126) = {RecipeType::Plain, NextChar};
  book.Function(Kind::Text, 348) = {RecipeType::Plain, WaitChar};
  book.Command(348) = {RecipeType::Plain, WaitCharCommand};
  book.Command(639) = {RecipeType::Plain, ClearKeys};
  book.Function(Kind::Boolean, 124) = {RecipeType::OneOperand, KeyPressed, {}, Kind::Number};
  const BooleanFunction toggles[] = {ToggleOn<0>, ToggleOn<1>, ToggleOn<2>, ToggleOn<3>};
  const CommandFunction setters[] = {SetToggle<0>, SetToggle<1>, SetToggle<2>, SetToggle<3>};
  // Ids 354 to 357 are Num, Caps, Scroll and Insert, as functions and as one-operand setters.
  for (std::uint32_t k = 0; k < 4; ++k) {
    book.Function(Kind::Boolean, 354 + k) = {RecipeType::Plain, toggles[k]};
    book.Command(354 + k) = {RecipeType::OneOperand, setters[k], {}, Kind::Boolean};
  }
  book.Function(Kind::Boolean, 235) = {RecipeType::Plain, LeftButtonDown};
  book.Function(Kind::Boolean, 236) = {RecipeType::Plain, RightButtonDown};
  book.Function(Kind::Boolean, 358) = {RecipeType::Plain, TakeFlag<&InputState::left_click>};
  book.Function(Kind::Boolean, 359) = {RecipeType::Plain, TakeFlag<&InputState::right_click>};
  book.Function(Kind::Boolean, 360) = {RecipeType::Plain, TakeFlag<&InputState::left_double>};
  book.Function(Kind::Boolean, 361) = {RecipeType::Plain, TakeFlag<&InputState::right_double>};
  // Takes four number operands, read as x, y, width and height.
  Recipe& in_rect = book.Function(Kind::Boolean, 362);
  in_rect.type = RecipeType::Operands;
  in_rect.function = MouseInRect;
  in_rect.operands = {Kind::Number, Kind::Number, Kind::Number, Kind::Number};
  book.Function(Kind::Number, 237) = {RecipeType::Plain, MouseX};
  book.Function(Kind::Number, 238) = {RecipeType::Plain, MouseY};
  book.Command(237) = {RecipeType::OneOperand, SetMouseX, {}, Kind::Number};
  book.Command(238) = {RecipeType::OneOperand, SetMouseY, {}, Kind::Number};
  book.Command(294) = {RecipeType::OneOperand, SetStatusText, {}, Kind::Text};
  book.Command(295) = {RecipeType::OneOperand, SetCaptionText, {}, Kind::Text};
  book.Function(Kind::Text, 294) = {RecipeType::Plain, StatusTextValue};
  book.Function(Kind::Text, 295) = {RecipeType::Plain, CaptionTextValue};
  book.Function(Kind::Boolean, 638) = {RecipeType::Plain, FullScreenOn};
}

}  // namespace arbor
