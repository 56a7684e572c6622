// arbor-synth.so: the FluidSynth synthesizer.
#include "host/modules/module_entries.h"
#include "host/synth/fluid_music.h"

// Allocates with new; ownership passes to the caller.
extern "C" __attribute__((visibility("default"))) arbor::SynthDevice* arbor_synth_create(const std::string& soundfont) {
  return new arbor::FluidMusic(soundfont);
}

extern "C" __attribute__((visibility("default"))) std::string arbor_synth_version() {
  return arbor::FluidMusic::Version();
}
