// The message box and the text input dialog: the program's operands made
// into requests for the host's dialogs. Callable from anywhere in the core
// (the external-function bridge shows message boxes too).
#pragma once

#include "host/dialogs.h"
#include "values/text.h"

namespace arbor {

struct RecipeBook;
void RegisterMessageBoxRecipes(RecipeBook& book);

// The request for a box: the caption up to its first CR; icon 0-4 and
// button set 0-5, other values 0; the default button clamped to 1..count.
// Texts are converted from the program's code page.
MessageBoxRequest MakeMessageBoxRequest(const Text& caption, const Text& text, int icon, int buttons,
                                        int default_button);
// Shows the box on the current host; the pressed button's code (1-7).
int ShowMessageBox(const Text& caption, const Text& text, int icon, int buttons, int default_button);

InputDialogRequest MakeInputDialogRequest(const Text& title, const Text& line1, const Text& line2,
                                          const Text& line3, const Text& initial);
// Shows the input dialog: the edited text for OK, the empty text for Cancel.
Text ShowInputDialog(const Text& title, const Text& line1, const Text& line2, const Text& line3,
                     const Text& initial);

// The foreground the program asked for last (false until it asks).
struct ForegroundState {
  bool IsForeground = false;
  void Reset() { *this = ForegroundState{}; }
};
extern ForegroundState g_foreground;

// Brings the main window to the front (true) or gives the front back to the
// window that had it when the player started (false); nothing when the
// state is already the one asked for.
void SetForeground(bool on);

}  // namespace arbor
