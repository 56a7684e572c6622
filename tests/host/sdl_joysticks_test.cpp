// The desktop's joysticks through SDL, driven by SDL's virtual joystick:
// positions as the core takes them, and what a program reads through them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "comm/joystick.h"
#include "host/headless/headless_host.h"
#include "host/sdl/sdl_joysticks.h"
#include "interp/waits.h"
#include "startup/memory.h"
#include "startup/runtime.h"

namespace arbor {
namespace {

// A host whose only device is SDL's joysticks.
class SdlJoystickHost : public HeadlessHost {
 public:
  arbor::Joysticks& Joysticks() override { return sticks; }
  SdlJoysticks sticks;
};

TEST(SdlJoysticks, AVirtualStickReadsAsTheProgramSeesIt) {
  ASSERT_TRUE(MemoryStart());
  auto host = std::make_unique<SdlJoystickHost>();
  JoystickReading reading;
  host->sticks.Read(0, reading);  // starts SDL's joysticks
  ASSERT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), static_cast<Uint32>(SDL_INIT_JOYSTICK));
  // The virtual stick must be joystick 0; a real one plugged in would be.
  if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a joystick is plugged in";
  EXPECT_FALSE(host->sticks.Read(0, reading));
  const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 6, 0);
  ASSERT_EQ(device, 0) << SDL_GetError();
  SDL_Joystick* handle = SDL_JoystickOpen(device);
  ASSERT_NE(handle, nullptr);
  SDL_JoystickSetVirtualAxis(handle, 0, 32767);
  SDL_JoystickSetVirtualAxis(handle, 1, -32768);
  SDL_JoystickSetVirtualAxis(handle, 2, 0);
  SDL_JoystickSetVirtualButton(handle, 0, 1);
  SDL_JoystickSetVirtualButton(handle, 3, 1);
  SDL_JoystickSetVirtualButton(handle, 4, 1);  // a fifth button is not the program's

  ASSERT_TRUE(host->sticks.Read(0, reading));
  EXPECT_EQ(reading.axes[0].position, 65535);
  EXPECT_EQ(reading.axes[1].position, 0);
  EXPECT_EQ(reading.axes[2].position, 32768);
  EXPECT_EQ(reading.axes[0].minimum, 0);
  EXPECT_EQ(reading.axes[0].maximum, 65535);
  EXPECT_EQ(reading.buttons, 0b1001u);
  EXPECT_FALSE(host->sticks.Read(1, reading));

  // Through the core: up is positive, and a move within the dead band of
  // 128 is no move.
  {
    Runtime runtime;
    SetHost(host.get());
    const JoystickEntry* stick = PolledJoystick(0);
    EXPECT_DOUBLE_EQ(stick->value[0], 1);
    EXPECT_DOUBLE_EQ(stick->value[1], 1);
    EXPECT_DOUBLE_EQ(stick->value[2], 0);
    EXPECT_TRUE(stick->buttons[0] && stick->buttons[3] && !stick->buttons[1]);
    SDL_JoystickSetVirtualAxis(handle, 0, 32767 - 128);
    JoystickTick();
    EXPECT_DOUBLE_EQ(PolledJoystick(0)->value[0], 1);
    SDL_JoystickSetVirtualAxis(handle, 0, -16384);
    JoystickTick();
    EXPECT_DOUBLE_EQ(PolledJoystick(0)->value[0], -0.5);
    SetHost(nullptr);
  }

  // Unplugged, it fails, as the core's rest expects.
  SDL_JoystickClose(handle);
  SDL_JoystickDetachVirtual(device);
  EXPECT_FALSE(host->sticks.Read(0, reading));
}

}  // namespace
}  // namespace arbor
