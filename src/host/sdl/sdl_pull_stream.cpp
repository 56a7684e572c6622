/*
 * Plays rendered audio through an SDL device that calls back into a stored fill function on SDL's
 * own thread. Open first closes any earlier device, so one stream holds at most one device; Close
 * releases it and the audio subsystem that Open started.
 */
#include "host/sdl/sdl_pull_stream.h"

#include <SDL.h>

namespace arbor {

bool SdlPullStream::Open(std::int32_t rate, Fill fill) {
  Close();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  fill_ = std::move(fill);
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 1024;
  want.callback = Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

// Returns once SDL's thread has left the callback for good.
void SdlPullStream::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlPullStream::Callback(void* self, std::uint8_t* stream, int bytes) {
  // Each stereo 16-bit frame is four bytes, so 4096 bytes become 1024 frames.
  static_cast<SdlPullStream*>(self)->fill_(reinterpret_cast<std::int16_t*>(stream), bytes / 4);
}

}  // namespace arbor
