// Making, placing and deleting the records of the window table with their
// widgets, and what the user's actions on them do.
#pragma once

#include <cstdint>

#include "controls/window_table.h"
#include "host/host.h"

namespace arbor {

// The class of a kind as the program's system knew it, with its style bits
// and the size a new control gets.
struct KindInfo {
  const char* class_name;
  std::uint32_t style;
  std::uint32_t ex_style;
  std::int32_t width, height;
};
const KindInfo& InfoOf(ControlKind kind);

// The host's widgets, or none when there is no host.
arbor::Controls& HostControls();

// A new control in the current window (the main window switches to holding
// controls first), centred, with its kind's default size; it becomes the
// current control. Returns its index.
std::int32_t CreateControl(ControlKind kind, TextAlign align = TextAlign::Left);
// A dialog window over the current window (the main window when there is
// none), which is disabled until it goes; it becomes the current and the
// focus window. Returns its index.
std::int32_t CreateDialogWindow();
// The host's handle of a window: 0 for the main window.
std::uint32_t WindowHandle(std::int32_t window);
// Whether any window or control besides the main window exists.
bool ShowsControls();
// Deletes a window with its controls, or a control.
void DeleteWindow(std::int32_t index);

// The client size of a window or control, the main window's from the host.
std::int32_t ClientWidthOf(std::int32_t index);
std::int32_t ClientHeightOf(std::int32_t index);
// Moves the widget to the record's rectangle.
void PlaceRecord(std::int32_t index);
// Builds the record's font from its attributes through the cache.
void SetRecordFont(std::int32_t index);
void ApplyColours(std::int32_t index);

void SetRecordText(std::int32_t index, const Text& text);
Text RecordText(std::int32_t index);
// Check state 0, 1 or 2, as the program sets it; a checked radio button
// unchecks the rest of its group.
void SetCheckState(std::int32_t index, int state);
void SetFocusControl(std::int32_t index);

// Whether the main window holds controls, and whether its world shows then.
bool HoldsControls();
void ShowWorldWithControls(bool shown);

// What a user's action reported by the host does.
void HandleControlReport(const ControlReport& report);
// The event handler of the message pump: control reports.
void HandleControlEvent(const HostEvent& event);
// At the end of the run: every widget and font goes.
void CloseControls();

}  // namespace arbor
