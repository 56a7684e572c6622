/*
 * Wraps a synthesizer that is created from arbor-synth.so on the first Open. Until then the
 * setters only store output, verbosity, soundfont and gain; afterwards they store and also
 * forward, so the real device starts with everything set before it existed. Queries answer false
 * or zero while no device exists. rendering_ is an atomic copy of the device pointer, read by
 * Render on the output thread.
 */
#include "host/modules/lazy_synth.h"

#include <cstring>

#include "host/modules/module_entries.h"
#include "host/modules/module_loader.h"

namespace arbor {

// Clears rendering_ before destroying the device, so a Render that starts after this point writes
// silence.
LazySynth::~LazySynth() {
  rendering_ = nullptr;
  real_.reset();
}

std::string LazySynth::Version() {
  if (auto* version = ModuleFunction<ArborSynthVersion>("synth", "arbor_synth_version")) return version();
  return "FluidSynth (" + ModuleError("synth") + ")";
}

void LazySynth::SetOutput(Output* output) {
  output_ = output;
  if (real_) real_->SetOutput(output);
}

void LazySynth::SetVerbose(bool verbose) {
  verbose_ = verbose;
  if (real_) real_->SetVerbose(verbose);
}

void LazySynth::SetSoundfont(std::string path) {
  soundfont_ = std::move(path);
  if (real_) real_->SetSoundfont(soundfont_);
}

bool LazySynth::IsOpen() const { return real_ && real_->IsOpen(); }

void LazySynth::Render(std::int16_t* stereo, int frames) {
  if (SynthDevice* real = rendering_.load()) return real->Render(stereo, frames);
  // Silence while no device exists, at two 16-bit samples per frame: 256 frames clear 512 samples,
  // 1024 bytes.
  std::memset(stereo, 0, sizeof(std::int16_t) * 2 * static_cast<std::size_t>(frames));
}

bool LazySynth::Open(const std::string& path) {
  if (!real_) {
    // The "music" feature makes the first failure print one line. The loader keeps that failure,
    // so later opens fail without trying to load again.
    auto* create = ModuleFunction<ArborSynthCreate>("synth", "arbor_synth_create", "music");
    if (!create) return false;
    // If create returns null, real_ stays empty and the next Open asks the module again.
    real_.reset(create(soundfont_));
    if (!real_) return false;
    real_->SetOutput(output_);
    real_->SetVerbose(verbose_);
    real_->SetGain(gain_);
    // Published last, after the settings reach the device, so the output thread never renders an
    // unconfigured one.
    rendering_ = real_.get();
  }
  return real_->Open(path);
}

void LazySynth::Close() {
  if (real_) real_->Close();
}

bool LazySynth::Play() { return real_ && real_->Play(); }

void LazySynth::Pause() {
  if (real_) real_->Pause();
}

void LazySynth::Seek(std::uint64_t tick) {
  if (real_) real_->Seek(tick);
}

std::uint64_t LazySynth::Position() { return real_ ? real_->Position() : 0; }

bool LazySynth::TakeEnded() { return real_ && real_->TakeEnded(); }

void LazySynth::SetGain(double gain) {
  gain_ = gain;
  if (real_) real_->SetGain(gain);
}

}  // namespace arbor
