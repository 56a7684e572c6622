/*
 * Holds in fixed arrays what each subsystem contributes at each moment of a run: recipe
 * registration, a reset when a Runtime is built, start-up, each tick, each frame, after a relayout
 * or a language switch, per host event, and at teardown. Each Run function walks its array front
 * to back, so an entry's position is its call order.
 */
#include "startup/subsystems.h"

#include "comm/port_names.h"
#include "comm/port_table.h"
#include "comm/joystick.h"
#include "comm/mixer.h"
#include "comm/net_session.h"
#include "compiler/recipes.h"
#include "controls/control_windows.h"
#include "graphics/picture_ops.h"
#include "graphics/screen.h"
#include "graphics/sprite_world.h"
#include "interp/input.h"
#include "interp/run.h"
#include "interp/window.h"
#include "render3d/scene.h"
#include "sound/cd_audio.h"
#include "sound/output_gains.h"
#include "sound/sequencer.h"
#include "sound/wave_output.h"
#include "system/console.h"
#include "values/time_numbers.h"
#include "system/files.h"
#include "system/externals.h"
#include "system/ini_commands.h"
#include "system/memory_commands.h"
#include "system/message_box.h"
#include "system/registry_commands.h"
#include "system/shell_command.h"

namespace arbor {
namespace {

// register_recipes may be null, as for the window, and is checked; reset is called unchecked, so
// every entry gives one, with NoReset where nothing is kept.
struct Subsystem {
  const char* name;
  void (*register_recipes)(RecipeBook&);
  void (*reset)();
};

struct EventHandler {
  const char* name;
  void (*handle)(const HostEvent&);
};

struct Step {
  const char* name;
  void (*run)();
};

void NoReset() {}

// This order is the order in which recipes are registered and subsystems reset; the mixer entry
// also resets the output gains, and serial ports clear both the port table and its paths.
constexpr Subsystem kSubsystems[] = {
    {"control", RegisterControlRecipes, NoReset},
    {"numbers", RegisterNumberRecipes, [] { g_clock.Reset(); }},
    {"booleans", RegisterBooleanRecipes, NoReset},
    {"system", RegisterSystemRecipes, NoReset},
    {"console", RegisterConsoleRecipes, [] { g_console.Reset(); }},
    {"input", RegisterInputRecipes, [] { g_input.Reset(); }},
    {"language", RegisterLanguageRecipes, NoReset},
    {"texts", RegisterTextRecipes, NoReset},
    {"files", RegisterFileRecipes, [] { g_files.Reset(); }},
    {"ini files", RegisterIniRecipes, [] { g_ini.Reset(); }},
    {"registry", RegisterRegistryRecipes, [] { g_registry_names.Reset(); }},
    {"command lines", RegisterShellRecipes, [] { g_shell.Reset(); }},
    {"memory", RegisterMemoryRecipes, [] { g_memory_access.Reset(); }},
    {"external functions", RegisterExternalRecipes, [] { g_externals.Reset(); }},
    {"dialogs", RegisterMessageBoxRecipes, [] { g_foreground.Reset(); }},
    {"pictures", RegisterPictureRecipes, ResetPictureFileColours},
    {"printing", RegisterPrintRecipes, NoReset},
    {"colours", RegisterColourRecipes, NoReset},
    {"maps", RegisterMapRecipes, NoReset},
    {"sprites", RegisterSpriteRecipes, [] { g_sprite_world.Reset(); }},
    {"drawing", RegisterDrawingRecipes, [] { g_screen.Reset(); }},
    {"sound", RegisterSoundRecipes, NoReset},
    {"wave output", RegisterWaveOutputRecipes, [] { g_wave.Reset(); }},
    {"music", RegisterMusicRecipes, [] { g_sequencer.Reset(); }},
    {"music files", RegisterMusicFileRecipes, NoReset},
    {"cd", RegisterCdRecipes, [] { g_cd.Reset(); }},
    {"window", nullptr, [] { g_window.Reset(); }},
    {"window controls", RegisterWindowControlRecipes, [] { g_controls.Reset(); }},
    {"control styles", RegisterControlStyleRecipes, NoReset},
    {"control lists", RegisterControlListRecipes, NoReset},
    {"3D objects", RegisterSceneObjectRecipes, ResetScene},
    {"3D settings", RegisterSceneSettingRecipes, NoReset},
    {"3D makers", RegisterSceneMakerRecipes, NoReset},
    {"serial ports", RegisterSerialRecipes, [] { g_ports.Reset(); g_port_paths.Reset(); }},
    {"mixer", RegisterMixerRecipes, [] {
       g_mixer.Reset();
       g_output_gains.Reset();
     }},
    {"joysticks", RegisterJoystickRecipes, [] { g_joysticks.Reset(); }},
    {"network", RegisterNetworkRecipes, [] { g_net.Reset(); }},
    {"3D models", RegisterSceneModelRecipes, NoReset},
};

// Sprites do not advance while Paused is set; every other tick step runs regardless.
void SpritesUnlessPaused() {
  if (!Paused) TickSprites();
}

// When the main run starts, before the program.
constexpr Step kStartUp[] = {
    {"ini files", [] { CurrentIniFile(); }},  // the default file is named from where the program starts
    {"network", DeriveNetAppId},  // only copies with the same caption meet
};

// The order of a tick's work.
constexpr Step kTickWork[] = {
    {"joysticks", JoystickTick},
    {"mouse", [] { g_input.mouse_read_this_tick = false; }},
    {"mixer", ApplyOutputGains},
    {"wave output", RefillWaveOutput},
    {"music", PollMusic},
    {"cd", PollCd},
    {"files", FileTick},
    {"network", NetTick},
    {"window texts", RefreshWindowTexts},
    {"sprites", SpritesUnlessPaused},
    {"refresh", RefreshTick},
};

// What a loop or a wait does before it waits for a tick.
constexpr Step kFrameWork[] = {
    {"3D scene", DrawSceneFrame},
};

// After the window was laid out again (its size, the zoom, full screen).
constexpr Step kLayoutWork[] = {
    {"3D area", PlaceSceneArea},
};

// Stops the scene, sounds, music, CD and network before freeing native libraries, which comes
// last.
constexpr Step kTearDown[] = {
    {"3D scene", ShutDownScene},
    {"sound", StopAllSounds},
    {"music", CloseMusic},
    {"cd", CloseCd},
    {"network", CloseNetwork},
    {"external functions", FreeNativeLibraries},
};

// After the main window has closed, with the controls in it.
constexpr Step kAfterWindow[] = {
    {"window controls", CloseControls},
    {"serial ports", CloseAllPorts},
};

// After a language switch changed the texts.
constexpr Step kLanguageWork[] = {
    {"network", DeriveNetAppId},  // the caption may be another now
};

// Who sees each message after the input handler.
constexpr EventHandler kEventHandlers[] = {
    {"window controls", HandleControlEvent},
};

}  // namespace

void RegisterAllRecipes(RecipeBook& book) {
  for (const Subsystem& s : kSubsystems)
    if (s.register_recipes) s.register_recipes(book);
}

void ResetSubsystems() {
  // The Runtime constructor calls this, so each new Runtime starts from reset subsystems.
  for (const Subsystem& s : kSubsystems) s.reset();
}

void RunStartUp() {
  // Runs once as the main run starts; the network id derived here is derived again by
  // RunLanguageWork after a language switch.
  for (const Step& step : kStartUp) step.run();
}

void RunTickWork() {
  // Joysticks are read first and the mouse-read flag is cleared before any other tick work; the
  // refresh comes last, after the sprites have moved.
  for (const Step& step : kTickWork) step.run();
}

void RunFrameWork() {
  // Only the 3D scene is drawn per frame.
  for (const Step& step : kFrameWork) step.run();
}

void RunLayoutWork() {
  // Re-places the 3D area after the window's layout changed.
  for (const Step& step : kLayoutWork) step.run();
}

void RunLanguageWork() {
  for (const Step& step : kLanguageWork) step.run();
}

void RunEventHandlers(const HostEvent& event) {
  // Every handler in the list sees every event; none can stop one from reaching the next.
  for (const EventHandler& h : kEventHandlers) h.handle(event);
}

void RunTearDown() {
  // Controls and serial ports are left to RunTearDownAfterWindow, which belongs after the main
  // window has closed.
  for (const Step& step : kTearDown) step.run();
}

void RunTearDownAfterWindow() {
  for (const Step& step : kAfterWindow) step.run();
}

}  // namespace arbor
