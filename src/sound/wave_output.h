// The wave output engine: up to 32 PCM sounds mixed into a 22,050 Hz,
// 16-bit stereo stream (mixed mode), or one compressed sound streamed alone
// (stream mode). No callback and no thread: three buffers are refilled by
// polling the device once per tick. See src/sound/README.md.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/audio.h"
#include "sound/sound.h"
#include "sound/voice.h"

namespace arbor {

inline constexpr int kVoiceCount = 32;
inline constexpr int kWaveBuffers = 3;
inline constexpr int kWaveBufferBytes = 16384;
inline constexpr int kWaveBufferFrames = kWaveBufferBytes / 4;
inline constexpr int kLockoutTicks = 36;
inline constexpr std::int32_t kEndlessLoops = 0x40000000;

struct WaveHeader {
  bool done = true;        // free for the next refill
  std::uint64_t end = 0;   // the device's played-byte count at which it is done
};

struct WaveOutput {
  bool device_open = false;
  bool MixedMode = false;
  int ActiveVoices = 0;
  std::array<WaveHeader, kWaveBuffers> headers;
  std::array<std::array<std::int16_t, kWaveBufferBytes / 2>, kWaveBuffers> buffers{};
  std::array<Voice, kVoiceCount> voices;
  Sound StreamSound;
  std::int64_t StreamNext = 0, StreamLeft = 0;  // bytes from the start of the compressed data
  std::int32_t StreamLoops = 0;
  std::int32_t StreamBlock = 0, StreamRate = 0, StreamBufferSize = 0;
  double StreamTimeBase = 0;
  bool Paused = false;
  int SoundLockout = 0;

  // The device's side: bytes given to it since the open or the last reset,
  // the format it was opened with, and in stream mode the sound decoded.
  std::uint64_t queued = 0;
  AudioFormat format;
  std::int32_t stream_channels = 0;
  std::vector<std::int16_t> stream_pcm;
  std::vector<std::int16_t> scaled;  // a buffer at the mixer's gain, as the device gets it

  void Reset();
};

extern WaveOutput g_wave;

struct PlayRequest {
  double volume = 1, balance = 0, speed = 1;
  std::int32_t loops = 1;
  bool restart = true;
};

void PlaySound(const Sound& sound, const PlayRequest& request);
void StopAllSounds();
void StopSound(const Sound& sound);
void PauseSounds(bool paused);
void SeekSound(double seconds);
double SoundPosition();
// Once per tick, before the sprites move.
void RefillWaveOutput();

// The gains of a balance before the volume: {left, right}.
std::array<double, 2> BalanceGains(double balance);

// The device the engine plays on: the host's, or none without a host.
AudioSink& WaveDevice();

}  // namespace arbor
