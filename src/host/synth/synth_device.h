// The software synthesizer as both hosts drive it: a music device that also
// renders its samples on demand, into whatever output the host gives it.
// The real one (FluidSynth) lives in a module loaded on the first music.
#pragma once

#include <cstdint>
#include <string>

#include "host/music.h"

namespace arbor {

// Debian's General MIDI soundfont, whichever package provides it.
inline constexpr const char* kDefaultSoundfont = "/usr/share/sounds/sf2/default-GM.sf2";

class SynthDevice : public MusicDevice {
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

  virtual void SetOutput(Output* output) = 0;
  // Says on standard error when the soundfont cannot be read.
  virtual void SetVerbose(bool verbose) = 0;
  virtual const std::string& Soundfont() const = 0;
  virtual void SetSoundfont(std::string path) = 0;
  virtual bool IsOpen() const = 0;
  // Renders stereo frames of what plays (silence when nothing does); from
  // the output's thread, whichever it is.
  virtual void Render(std::int16_t* stereo, int frames) = 0;
};

}  // namespace arbor
