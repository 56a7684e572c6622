// The libraries behind the modules, for --version: "GTK 3.24.38, SDL 2.26.5,
// cairo 1.16.0, Pango 1.50.12, FluidSynth 2.3.1" (loads them all; a missing
// one says why instead).
#pragma once

#include <string>

#include "host/modules/lazy_synth.h"

namespace arbor {

std::string ModuleLibraryVersions();

}  // namespace arbor
