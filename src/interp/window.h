// The main window and the main run: set-up, the program, tear-down; and the
// work of every tick.
#pragma once

#include <string>

#include "values/text.h"

namespace arbor {

struct WindowState {
  Text status_text;
  bool status_changed = false;
  Text caption_text;
  bool caption_changed = false;
  std::int32_t caption_index = -1;  // the text number of the caption, for language switches

  void Reset() { *this = WindowState{}; }
};

extern WindowState g_window;

// The caption: the name of the function declared with LOCAL root 0.
Text MainCaption();

// Everything that happens once per tick.
void TickWork();

// Applies a changed caption or status text to the window.
void RefreshWindowTexts();

// Creates the main window, runs the program, tears down. Returns false when
// the window could not be created (the start then ends with 252).
bool MainRun();

}  // namespace arbor
