#include "host/sdl/sdl_joysticks.h"

#include <SDL.h>

namespace arbor {
namespace {

// SDL's axes run -32768..32767; the player's, as the old interface gave
// them, 0..65535.
constexpr std::int64_t kAxisOffset = 32768;

}  // namespace

SdlJoysticks::~SdlJoysticks() {
  if (!started_) return;
  for (SDL_Joystick*& stick : sticks_)
    if (stick) SDL_JoystickClose(stick);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

bool SdlJoysticks::Start() {
  if (started_ || failed_) return started_;
  // The old interface read the sticks whether or not the window had the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  failed_ = !started_;
  // Nobody drains SDL's event queue: the reads update the state themselves.
  if (started_) SDL_JoystickEventState(SDL_IGNORE);
  return started_;
}

SDL_Joystick* SdlJoysticks::Opened(int index) {
  SDL_Joystick*& stick = sticks_[static_cast<std::size_t>(index)];
  if (stick && !SDL_JoystickGetAttached(stick)) {
    SDL_JoystickClose(stick);
    stick = nullptr;
  }
  if (!stick && index < SDL_NumJoysticks()) stick = SDL_JoystickOpen(index);
  return stick;
}

bool SdlJoysticks::Read(int index, JoystickReading& out) {
  if (index < 0 || index >= kJoystickCount || !Start()) return false;
  SDL_JoystickUpdate();
  SDL_Joystick* stick = Opened(index);
  if (!stick) return false;
  const int axes = SDL_JoystickNumAxes(stick);
  for (int a = 0; a < 3; ++a) {
    if (a < axes) out.axes[static_cast<std::size_t>(a)] = {SDL_JoystickGetAxis(stick, a) + kAxisOffset, 0, 65535};
    else out.axes[static_cast<std::size_t>(a)] = {};
  }
  out.buttons = 0;
  const int buttons = SDL_JoystickNumButtons(stick);
  for (int b = 0; b < 4 && b < buttons; ++b)
    if (SDL_JoystickGetButton(stick, b)) out.buttons |= 1u << b;
  return true;
}

}  // namespace arbor
