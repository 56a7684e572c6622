// libFuzzer target: any bytes as an input script are either refused with a
// message or read into events in the order of their ticks.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<arbor::ScriptedEvent> script;
  std::string error;
  if (!arbor::ParseInputScript(text, script, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (std::size_t i = 1; i < script.size(); ++i)
    if (script[i].tick < script[i - 1].tick) std::abort();
  return 0;
}
