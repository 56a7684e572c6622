// The toolkit's widgets for each kind of window control.
#pragma once

#include "host/desktop/control_record.h"

namespace arbor {

// Makes the record's widgets for spec.kind, inside a clip bin (record.outer,
// floating: the caller adds it to the layer). False for a kind that is not
// a control.
bool BuildControl(ControlRecord& record, const ControlSpec& spec);

}  // namespace arbor
