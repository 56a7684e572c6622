// libFuzzer target: any bytes given to the source builder give a program or
// an error, and a program that builds dumps and builds back to itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tools/source/source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::uint8_t> image;
  arbor::SourceError error;
  if (!arbor::BuildProgramSource(text, nullptr, image, error)) return 0;
  std::string dumped, reason;
  if (!arbor::DumpProgramImage(image, nullptr, dumped, reason)) std::abort();
  std::vector<std::uint8_t> again;
  if (!arbor::BuildProgramSource(dumped, nullptr, again, error) || again != image) std::abort();
  return 0;
}
