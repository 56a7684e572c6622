// The desktop's joysticks through SDL2's joystick subsystem alone (GTK
// keeps the window, so there is no SDL video and no SDL event loop): the
// subsystem starts on the first read, events are not queued, and each read
// updates SDL's state itself. Joysticks are read whether or not the window
// has the focus. Joystick N is SDL's device N; one plugged in later is
// found when it is next asked for.
#pragma once

#include <array>

#include "host/joysticks.h"

struct _SDL_Joystick;

namespace arbor {

class SdlJoysticks : public Joysticks {
 public:
  ~SdlJoysticks() override;
  bool Read(int index, JoystickReading& out) override;

 private:
  bool Start();
  _SDL_Joystick* Opened(int index);

  bool started_ = false, failed_ = false;
  std::array<_SDL_Joystick*, kJoystickCount> sticks_{};
};

}  // namespace arbor
