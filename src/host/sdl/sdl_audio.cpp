#include "host/sdl/sdl_audio.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <cstdio>

namespace arbor {
namespace {

// ALSA writes its own complaints (no card, no default device) to standard
// error on every try; the player says once, in its own words, with --verbose.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

SdlAudio::~SdlAudio() {
  Close();
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudio::Version() {
  SDL_version v;
  SDL_GetVersion(&v);
  return "SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

bool SdlAudio::Open(const AudioFormat& format) {
  Close();
  if (failing_) return false;
  if (!initialised_) {
    // The player keeps its own handling of Ctrl+C.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    snd_lib_error_set_handler(QuietAlsa);
    initialised_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  SDL_AudioSpec want{};
  want.freq = format.rate;
  want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = 1024;
  want.callback = nullptr;  // queue mode: the player pushes, SDL converts
  if (initialised_) device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    // Said once for as long as the reason stays the same: the player retries every few seconds.
    const std::string error = SDL_GetError();
    if (verbose_ && error != last_error_) std::fprintf(stderr, "arbor: no sound device: %s\n", error.c_str());
    last_error_ = error;
    return false;
  }
  last_error_.clear();
  queued_ = 0;
  SDL_PauseAudioDevice(device_, 0);
  if (verbose_)
    std::fprintf(stderr, "arbor: sound device opened: %d Hz, %d bits, %d channel%s (%s)\n", format.rate, format.bits,
                 format.channels, format.channels == 1 ? "" : "s", SDL_GetCurrentAudioDriver());
  return true;
}

void SdlAudio::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  queued_ = 0;
  if (verbose_) std::fprintf(stderr, "arbor: sound device closed\n");
}

bool SdlAudio::Queue(const std::uint8_t* data, std::size_t bytes) {
  if (device_ == 0 || SDL_QueueAudio(device_, data, static_cast<Uint32>(bytes)) != 0) return false;
  queued_ += bytes;
  return true;
}

std::uint64_t SdlAudio::PlayedBytes() {
  if (device_ == 0) return 0;
  const std::uint64_t waiting = SDL_GetQueuedAudioSize(device_);
  return waiting < queued_ ? queued_ - waiting : 0;
}

void SdlAudio::Reset() {
  if (device_ != 0) SDL_ClearQueuedAudio(device_);
  queued_ = 0;
}

void SdlAudio::Pause(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace arbor
