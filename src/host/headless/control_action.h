// What a scripted user does to a window control: the parsed form of an
// input script's control line, applied by the headless host's control
// model at its tick.
#pragma once

#include <cstdint>
#include <string>

#include "host/controls.h"

namespace arbor {

struct ControlAction {
  enum class Kind : std::uint8_t {
    Click, Double, Text, Select, Check, Scroll, Focus,
    Close,       // a dialog window's close button
    Find,        // the find dialog: the user types `text`, sets the options and presses Find next
    FindCancel,  // the find dialog: cancelled
  };

  Kind kind = Kind::Click;
  std::int32_t id = 0;      // the control's or window's id (not for the find dialog)
  std::string text;         // Text: the new text; Find: the text to find; UTF-8
  std::int32_t value = 0;   // Select: the item (-1 none); Check: the state; Scroll: the thumb position;
                            // Find: kFindMatchCase | kFindWholeWord
  ScrollType scroll = ScrollType::EndScroll;
};

}  // namespace arbor
