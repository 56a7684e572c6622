// The MIDI sequencer device of both hosts: FluidSynth's player on a General
// MIDI soundfont, timed by the samples it renders. Where the samples go is
// the host's business: the desktop pulls them from an audio thread, the
// headless host renders one tick of them per tick.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "host/synth/synth_device.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

namespace arbor {

class FluidMusic : public SynthDevice {
 public:
  explicit FluidMusic(std::string soundfont) : soundfont_(std::move(soundfont)) {}
  ~FluidMusic() override;
  void SetOutput(Output* output) override { output_ = output; }
  void SetVerbose(bool verbose) override { verbose_ = verbose; }
  const std::string& Soundfont() const override { return soundfont_; }
  void SetSoundfont(std::string path) override {
    soundfont_ = std::move(path);
    synth_failed_ = false;
  }
  static std::string Version();  // "FluidSynth 2.3.1"

  bool Open(const std::string& path) override;
  void Close() override;
  bool Play() override;
  void Pause() override;
  void Seek(std::uint64_t tick) override;
  std::uint64_t Position() override;
  bool TakeEnded() override;
  void SetGain(double gain) override;

  bool IsOpen() const override { return player_ != nullptr; }
  void Render(std::int16_t* stereo, int frames) override;

 private:
  bool MakeSynth();

  std::string soundfont_;
  Output* output_ = nullptr;
  bool verbose_ = false;
  bool synth_failed_ = false;
  double gain_ = 1;  // the mixer's, on top of the base gain
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;

  // Shared with the rendering thread.
  std::mutex mutex_;
  bool playing_ = false;
  bool ended_ = false;
  std::int64_t seek_target_ = -1;  // reported until the player has taken it
};

}  // namespace arbor
