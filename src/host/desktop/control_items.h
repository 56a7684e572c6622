// Items of lists, combo boxes and tab controls by index. Nothing here
// reports.
#pragma once

#include <string>

#include "host/desktop/control_record.h"

namespace arbor {

// `index` clamped to 0..count.
void InsertControlItem(ControlRecord& record, int index, const std::string& utf8);
// An index out of range removes nothing.
void RemoveControlItem(ControlRecord& record, int index);
// "" out of range.
std::string ControlItemText(const ControlRecord& record, int index);

}  // namespace arbor
