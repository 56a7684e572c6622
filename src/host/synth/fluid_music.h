// The MIDI sequencer device of both hosts: FluidSynth's player on a General
// MIDI soundfont, timed by the samples it renders. Where the samples go is
// the host's business: the desktop pulls them from an audio thread, the
// headless host renders one tick of them per tick.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "host/music.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

namespace arbor {

// Debian's General MIDI soundfont, whichever package provides it.
inline constexpr const char* kDefaultSoundfont = "/usr/share/sounds/sf2/default-GM.sf2";

class FluidMusic : public MusicDevice {
 public:
  static constexpr std::int32_t kRate = 44100;  // stereo, 16 bits

  // Where the rendered samples go. Start is called when a music opens and
  // Stop when it closes, so that no device is kept while none is open.
  class Output {
   public:
    virtual ~Output() = default;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
  };

  explicit FluidMusic(std::string soundfont) : soundfont_(std::move(soundfont)) {}
  ~FluidMusic() override;
  void SetOutput(Output* output) { output_ = output; }
  // Says on standard error when the soundfont cannot be read.
  void SetVerbose(bool verbose) { verbose_ = verbose; }
  const std::string& Soundfont() const { return soundfont_; }
  void SetSoundfont(std::string path) {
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

  bool IsOpen() const { return player_ != nullptr; }
  // Renders stereo frames of what plays (silence when nothing does); from
  // the output's thread, whichever it is.
  void Render(std::int16_t* stereo, int frames);

 private:
  bool MakeSynth();

  std::string soundfont_;
  Output* output_ = nullptr;
  bool verbose_ = false;
  bool synth_failed_ = false;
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
