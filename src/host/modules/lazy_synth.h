// The hosts' synthesizer: keeps the settings and loads the real one
// (arbor-synth.so) when the first music opens. Without the module every
// open fails, as with no synthesizer.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "host/synth/synth_device.h"

namespace arbor {

class LazySynth : public SynthDevice {
 public:
  explicit LazySynth(std::string soundfont) : soundfont_(std::move(soundfont)) {}
  ~LazySynth() override;
  // "FluidSynth 2.3.1", or why there is none.
  static std::string Version();

  void SetOutput(Output* output) override;
  void SetVerbose(bool verbose) override;
  const std::string& Soundfont() const override { return soundfont_; }
  void SetSoundfont(std::string path) override;
  bool IsOpen() const override;
  void Render(std::int16_t* stereo, int frames) override;

  bool Open(const std::string& path) override;
  void Close() override;
  bool Play() override;
  void Pause() override;
  void Seek(std::uint64_t tick) override;
  std::uint64_t Position() override;
  bool TakeEnded() override;
  void SetGain(double gain) override;

 private:
  std::string soundfont_;
  Output* output_ = nullptr;
  bool verbose_ = false;
  double gain_ = 1;
  std::unique_ptr<SynthDevice> real_;
  // Read by the output's thread; set before any output starts.
  std::atomic<SynthDevice*> rendering_{nullptr};
};

}  // namespace arbor
