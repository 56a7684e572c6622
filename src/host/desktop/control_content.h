// What a control shows, set and read by the program: texts, list items,
// ranges and images. Nothing here reports.
#pragma once

#include <string>

#include "host/desktop/control_record.h"

namespace arbor {

void SetControlText(ControlRecord& record, const std::string& utf8);
std::string ControlText(const ControlRecord& record);

void AddControlItem(ControlRecord& record, const std::string& utf8);
void ClearControlItems(ControlRecord& record);
int ControlItemCount(const ControlRecord& record);
void SelectControlItem(ControlRecord& record, int index);
int SelectedControlItem(const ControlRecord& record);

void SetControlRange(ControlRecord& record, int low, int high, int page);
void SetControlPosition(ControlRecord& record, int position);

void SetControlImage(ControlRecord& record, const ControlImage& image);

}  // namespace arbor

namespace arbor {
// The picture control's "draw": the image stretched over the control.
gboolean DrawControlPicture(GtkWidget* widget, cairo_t* cr, gpointer record);
}  // namespace arbor
