// What the user does to a control, turned into reports: the toolkit's
// signals of each kind of widget, connected with the record as their data.
#pragma once

#include "host/desktop/control_record.h"

namespace arbor {

void ConnectSignals(ControlRecord& record);
// Before the widgets go: nothing reaches the record any more.
void DisconnectSignals(ControlRecord& record);

// Shows a check state on a button of any kind (reports nothing).
void ShowCheck(ControlRecord& record, int state);

}  // namespace arbor
