// What a scripted user does to a window control: the parsed form of an
// input script's control line, applied by the headless host's control
// model at its tick.
#pragma once

#include <cstdint>
#include <string>

#include "host/controls.h"

namespace arbor {

struct ControlAction {
  enum class Kind : std::uint8_t { Click, Double, Text, Select, Check, Scroll, Focus };

  Kind kind = Kind::Click;
  std::int32_t id = 0;      // the control's id, as its creating function returned it
  std::string text;         // Text: the new text, UTF-8
  std::int32_t value = 0;   // Select: the item (-1 none); Check: the state; Scroll: the thumb position
  ScrollType scroll = ScrollType::EndScroll;
};

}  // namespace arbor
