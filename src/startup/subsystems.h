// The subsystems of the player in one place: their recipes, their resets,
// the work each does on a tick and their tear-down, each list in the
// player's own order. The interpreter walks these lists and names no
// subsystem.
#pragma once

namespace arbor {

struct RecipeBook;
struct HostEvent;

void RegisterAllRecipes(RecipeBook& book);
// Every subsystem's state as at the start of a run.
void ResetSubsystems();
// When the main run starts, before the program runs.
void RunStartUp();
// Once per tick of the main window's timer.
void RunTickWork();
// Before a loop or a wait waits for a tick (the frame routine).
void RunFrameWork();
// After the main window was laid out again.
void RunLayoutWork();
// After a language switch replaced the texts (and maybe the caption).
void RunLanguageWork();
// Every message from the host, after the input handler.
void RunEventHandlers(const HostEvent& event);
// When the program ends, before the main window closes.
void RunTearDown();
// When the main window has closed.
void RunTearDownAfterWindow();

}  // namespace arbor
