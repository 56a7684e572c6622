/*
 * Runs the program inside the main window and keeps the window's texts up to date. MainRun takes
 * the caption from the global node table, creates and shows the window, and starts the ticks. It
 * then runs start-up, the program and tear-down, stops the ticks, destroys the window, and does
 * the last tear-down. Without a host, only the run steps happen. g_window holds the caption and
 * status texts with their changed flags, and RefreshWindowTexts sends any changed text to the
 * host, cut at its first carriage return.
 */
#include "interp/window.h"

#include "graphics/screen.h"
#include "graphics/sprite_world.h"
#include "host/host.h"
#include "interp/input.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "startup/runtime.h"
#include "startup/subsystems.h"
#include "system/console.h"
#include "system/files.h"

namespace arbor {

WindowState g_window;

namespace {

// Texts are shown up to their first carriage return.
Text UpToReturn(const Text& text) {
  // "Score\rLevel 2" is cut to "Score"; a text with no carriage return is shown whole.
  int cut = text.Find('\r');
  return cut < 0 ? text : text.Left(cut);
}

// The window takes the main map's size and shows it.
void ShowWorld(Host& host) {
  SetMainMap();
  g_screen.window_ready = true;
  if (!host.FullScreen()) host.SetClientSize(g_screen.BufferWidth, g_screen.BufferHeight);
  LayoutPictureArea();
}

}  // namespace

Text MainCaption() {
  const Runtime& rt = CurrentRuntime();
  const NodeTable& global = rt.image.global;
  std::int32_t name = -1;
  for (const CodeNode& n : global.nodes)
    if (n.data_group == 3 && n.data_index == 0) name = n.name;  // the last one wins
  const ValueList<Text>& texts = rt.values.texts;
  return texts.Has(name) ? texts[static_cast<std::size_t>(name)] : Text();
}

void RefreshWindowTexts() {
  Host* host = CurrentHost();
  if (!host) return;
  if (g_window.caption_changed) {
    g_window.caption_changed = false;
    host->SetCaption(UpToReturn(g_window.caption_text).ToUtf8());
  }
  if (g_window.status_changed) {
    g_window.status_changed = false;
    Text shown = UpToReturn(g_window.status_text);
    // The status bar is shown only for a non-empty text outside full screen.
    host->SetStatusText(shown.ToUtf8(), shown.Length() > 0 && !host->FullScreen());
  }
}

void TickWork() { RunTickWork(); }

bool MainRun() {
  Host* host = CurrentHost();
  Runtime& rt = CurrentRuntime();
  if (host) {
    Text caption = MainCaption();
    g_window.caption_text = caption;
    g_window.caption_index = caption.Index();
    // Returning here skips start-up and tear-down entirely.
    if (!host->CreateMainWindow(caption.ToUtf8())) return false;
    if (rt.startup.FullScreenAtStart) host->SetFullScreen(true);
    g_input.toggles = host->Toggles();
    ShowWorld(*host);
    StartSpriteDisplay();
    host->StartTicks(rt.startup.TimerPeriod);
  }
  RunStartUp();
  RunProgram();
  RunTearDown();
  g_screen.window_ready = false;
  if (host) {
    host->StopTicks();
    host->DestroyMainWindow();
  }
  RunTearDownAfterWindow();
  return true;
}

}  // namespace arbor
