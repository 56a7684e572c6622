/*
 * Plays sounds on the host's audio device. PCM sounds go to mixed mode, where voices are summed by
 * their mix functions into fixed buffers at 22,050 Hz stereo. Any other format stops everything
 * and is decoded once to 16-bit PCM, then fed in pieces in stream mode. All state lives in g_wave,
 * and RefillWaveOutput, called each tick, frees the buffers the device has played and refills them
 * in the current mode. A failed open starts a lockout during which PlaySound ignores requests.
 */
#include "sound/wave_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/host.h"
#include "interp/run.h"
#include "interp/waits.h"
#include "sound/codecs.h"
#include "sound/output_gains.h"
#include "sound/sound_ops.h"

namespace arbor {

WaveOutput g_wave;

// The device belonged to the run before (its host may be gone): the
// tear-down has closed it.
void WaveOutput::Reset() { *this = WaveOutput{}; }

// Falls back to a static NoAudioSink when no host is current, so callers always get a device.
AudioSink& WaveDevice() {
  static NoAudioSink none;
  Host* host = CurrentHost();
  return host ? host->Audio() : none;
}

namespace {

constexpr AudioFormat kMixFormat{22050, 2, 16};

bool IsMpeg(std::int32_t tag) { return tag >= 80 && tag <= 95; }

// Headers are freed and the queued count zeroed first, since header end marks count from the new
// device's start; a failed open starts the lockout.
bool OpenDevice(const AudioFormat& format) {
  for (WaveHeader& h : g_wave.headers) h = WaveHeader{};
  g_wave.queued = 0;
  g_wave.device_open = WaveDevice().Open(format);
  if (g_wave.device_open) g_wave.format = format;
  else g_wave.SoundLockout = kLockoutTicks;
  return g_wave.device_open;
}

// The buffers the device has played through become free.
void PollHeaders() {
  // Each header's end is the running queued total when it was written, so one played-byte count
  // frees every buffer at or before it.
  if (!g_wave.device_open) return;
  const std::uint64_t played = WaveDevice().PlayedBytes();
  for (WaveHeader& h : g_wave.headers)
    if (!h.done && played >= h.end) h.done = true;
}

bool AllHeadersFree() {
  return std::all_of(g_wave.headers.begin(), g_wave.headers.end(), [](const WaveHeader& h) { return h.done; });
}

// What the device is given, at the mixer's wave gain (the buffers stay as
// mixed: a stream's decoded frames are given again on every pass).
const std::int16_t* AtWaveGain(const std::int16_t* data, std::size_t bytes) {
  const StereoGain& gain = g_output_gains.wave;
  // At unity gain the buffer goes as it is; otherwise the copy in g_wave.scaled is returned,
  // overwritten on every call.
  if (IsUnity(gain)) return data;
  const int channels = g_wave.MixedMode ? 2 : g_wave.stream_channels;
  ScaleSamples({data, bytes / 2}, channels, gain, g_wave.scaled);
  return g_wave.scaled.data();
}

// A buffer the device refuses is free again; its data is lost.
void WriteHeader(WaveHeader& header, const std::int16_t* data, std::size_t bytes) {
  if (bytes == 0 || !WaveDevice().Queue(reinterpret_cast<const std::uint8_t*>(AtWaveGain(data, bytes)), bytes)) {
    header.done = true;
    return;
  }
  g_wave.queued += bytes;
  header.done = false;
  // End marks grow with the queue: two 16384-byte buffers get ends 16384 and 32768, and the second
  // is free once the device has played 32768 bytes.
  header.end = g_wave.queued;
}

void FreeVoice(Voice& voice) {
  voice = Voice{};
  --g_wave.ActiveVoices;
}

// Bytes a voice still has before its end, as the takeover compares them.
double BytesLeft(const Voice& voice) { return voice.Size - std::nearbyint(voice.Position); }

// Stops once ActiveVoices active voices have been passed.
Voice* VoiceOf(const Sound& sound) {
  int seen = 0;
  for (Voice& v : g_wave.voices) {
    if (seen >= g_wave.ActiveVoices) break;
    if (!v.Active()) continue;
    ++seen;
    if (v.sound.SameBlock(sound)) return &v;
  }
  return nullptr;
}

// The first idle voice, else the one with the fewest bytes left, the lowest slot winning a tie.
Voice& VoiceToTake() {
  for (Voice& v : g_wave.voices)
    if (!v.Active()) return v;
  Voice* closest = &g_wave.voices[0];
  for (Voice& v : g_wave.voices)
    if (BytesLeft(v) < BytesLeft(*closest)) closest = &v;
  return *closest;
}

// What a play asks of its voice, worked out before a voice is chosen.
struct VoiceSettings {
  double left, right, step, spread;
  std::int32_t frame_bytes, loops;
  MixFunction mix;
};

VoiceSettings SettingsFor(const SoundData& s, const PlayRequest& r) {
  // Values no program means (not a number, beyond any use) are tamed so
  // the arithmetic stays finite.
  auto tame = [](double x, double limit) { return std::isnan(x) ? 0.0 : std::clamp(x, -limit, limit); };
  const double volume = tame(r.volume, 1e6), speed = tame(r.speed, 1e6);
  const auto gains = BalanceGains(tame(r.balance, 10));
  VoiceSettings v;
  v.left = gains[0] * volume;
  v.right = gains[1] * volume;
  v.frame_bytes = s.BitsPerSample / 8 * s.Channels;
  // Step is source bytes per output frame at 22,050 Hz, within the sound's size: an 11,025 Hz
  // 8-bit mono sound at speed 1 steps 11025 * 1 * 1 / 22050 = 0.5 bytes.
  v.step = std::clamp(static_cast<double>(s.SamplesPerSecond) * v.frame_bytes * speed / 22050, -1.0 * s.Size,
                      1.0 * s.Size);
  // At balance 0 both gains are 0.8, so the spread is 0.
  v.spread = std::clamp((gains[1] - gains[0]) * v.step * 20, -1.0 * s.Size, 1.0 * s.Size);
  v.loops = r.loops < 1 ? kEndlessLoops : r.loops;
  // The last argument asks for a loop for steps of exactly one frame, as 22,050 Hz 16-bit stereo
  // at speed 1 gives (step 4, frame 4); a null result means no loop fits.
  v.mix = PickMixFunction(s.BitsPerSample, s.Channels, std::fabs(v.step) == v.frame_bytes);
  return v;
}

void Apply(Voice& voice, const VoiceSettings& v) {
  voice.LeftGain = v.left;
  voice.RightGain = v.right;
  voice.Step = v.step;
  voice.Spread = v.spread;
  voice.Loops = v.loops;
  voice.mix = v.mix;
}

double StartOf(const Voice& voice) { return voice.Step >= 0 ? voice.Low() : voice.High(); }

void PlayMixed(const Sound& sound, const PlayRequest& request) {
  const VoiceSettings settings = SettingsFor(*sound.Get(), request);
  if (!settings.mix) return;  // a sample shape the mixer has no loop for
  // Leaving stream mode closes the device and clears every voice and buffer.
  if (!g_wave.MixedMode) StopAllSounds();
  g_wave.MixedMode = true;
  // The last sound played is the one SeekSound and SoundPosition follow.
  g_wave.StreamSound = sound;
  PauseSounds(false);
  // A sound already playing keeps its voice and position, with the new settings, unless restart is
  // asked.
  if (Voice* playing = VoiceOf(sound)) {
    Apply(*playing, settings);
    if (request.restart) playing->Position = StartOf(*playing);
    playing->Position = std::clamp(playing->Position, playing->Low(), playing->High());
    return;
  }
  Voice& voice = VoiceToTake();
  // Taking over a busy voice leaves the count as it is.
  if (!voice.Active()) ++g_wave.ActiveVoices;
  voice = Voice{};
  voice.Size = sound->Size;
  voice.Samples = sound->Data;
  voice.FrameBytes = settings.frame_bytes;
  voice.sound = sound;
  Apply(voice, settings);
  voice.Position = StartOf(voice);
  if (g_wave.device_open) return;
  // On a failed open the new voice is dropped and the count zeroed, and the lockout set by
  // OpenDevice blocks further plays.
  if (!OpenDevice(kMixFormat)) {
    voice = Voice{};
    g_wave.ActiveVoices = 0;
  }
}

// A little-endian field of the format header at the start of the sound's data, or -1 when it lies
// past HeaderSize.
std::int32_t HeaderU16(const SoundData& s, int at) {
  return at + 2 <= s.HeaderSize ? s.Data[at] | s.Data[at + 1] << 8 : -1;
}

std::int64_t HeaderU32(const SoundData& s, int at) {
  if (at + 4 > s.HeaderSize) return -1;
  std::uint32_t v;
  std::memcpy(&v, s.Data + at, 4);
  return v;
}

void PlayStream(const Sound& sound, std::int32_t loops) {
  const SoundData& s = *sound.Get();
  g_wave.MixedMode = false;
  g_wave.StreamSound = sound;
  g_wave.StreamBlock = 1024;
  // StreamRate is compressed bytes per second, as SeekSound uses it: channels times rate over 2,
  // so stereo 22,050 Hz gives 22050.
  g_wave.StreamRate = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{s.Channels} * s.SamplesPerSecond / 2, 2, INT32_MAX));
  if (IsMpeg(s.FormatTag)) {
    // MPEG tags take the rate and block from the header fields at bytes 8 and 24 when the header
    // reaches them.
    if (std::int64_t rate = HeaderU32(s, 8); rate >= 0) g_wave.StreamRate = static_cast<std::int32_t>(std::min<std::int64_t>(rate, INT32_MAX));
    if (std::int32_t block = HeaderU16(s, 24); block >= 0) g_wave.StreamBlock = block;
  }
  g_wave.StreamRate = std::max(g_wave.StreamRate, 2);
  g_wave.StreamBlock = std::max(g_wave.StreamBlock, 2);
  // Pieces hold whole blocks, about 16384 bytes: block 1024 gives 16384, block 1000 gives 17 *
  // 1000 = 17000.
  g_wave.StreamBufferSize = (g_wave.StreamBlock + 16383) / g_wave.StreamBlock * g_wave.StreamBlock;
  // The device plays the sound decoded once; the bookkeeping stays in the
  // sound's own bytes, so that seek and position keep their arithmetic.
  DecodedPcm pcm;
  // Any failure here leaves the device closed and starts the lockout.
  if (!DecodeSound(s, pcm) || pcm.samples.empty() ||
      !OpenDevice(AudioFormat{pcm.rate, pcm.channels, 16})) {
    g_wave.device_open = false;
    g_wave.SoundLockout = kLockoutTicks;
    return;
  }
  g_wave.stream_channels = pcm.channels;
  g_wave.stream_pcm = std::move(pcm.samples);
  g_wave.StreamLoops = loops;
  g_wave.StreamTimeBase = 0;
  g_wave.StreamNext = 0;
  g_wave.StreamLeft = s.Size - s.HeaderSize;
  if (g_wave.StreamLeft < 0) {
    g_wave.StreamLeft = 0;
    g_wave.StreamLoops = 0;
  }
}

std::int64_t StreamBytes() {
  const SoundData& s = *g_wave.StreamSound.Get();
  return std::max<std::int64_t>(s.Size - s.HeaderSize, 0);
}

// The decoded frames that stand for compressed bytes [from, to).
void WriteStreamHeader(WaveHeader& header, std::int64_t from, std::int64_t to) {
  const std::int64_t total = StreamBytes();
  const std::int64_t frames = static_cast<std::int64_t>(g_wave.stream_pcm.size()) / g_wave.stream_channels;
  // Compressed offsets map to decoded frames in proportion: with 10000 bytes and 40000 frames,
  // bytes [0, 2500) give frames 0 to 10000; neighbouring ranges meet, so no frame is given twice
  // or skipped.
  const std::int64_t first = total ? from * frames / total : 0, last = total ? to * frames / total : 0;
  const std::size_t bytes = static_cast<std::size_t>(last - first) * static_cast<std::size_t>(g_wave.stream_channels) * 2;
  WriteHeader(header, g_wave.stream_pcm.data() + first * g_wave.stream_channels, bytes);
}

void RefillStream() {
  // Stops only once every buffer has played and no bytes or loops are left.
  if (AllHeadersFree() && g_wave.StreamLeft < 1 && g_wave.StreamLoops < 1) {
    StopAllSounds();
    return;
  }
  for (int h = kWaveBuffers - 1; h >= 0 && g_wave.StreamLeft > 0; --h) {
    WaveHeader& header = g_wave.headers[static_cast<std::size_t>(h)];
    if (!header.done) continue;
    const std::int64_t length = std::min<std::int64_t>(g_wave.StreamLeft, g_wave.StreamBufferSize);
    WriteStreamHeader(header, g_wave.StreamNext, g_wave.StreamNext + length);
    g_wave.StreamNext += length;
    g_wave.StreamLeft -= length;
    // Loops count down as each pass's last piece is queued, so with loops 1 the stream ends after
    // one pass.
    if (g_wave.StreamLeft == 0 && --g_wave.StreamLoops > 0) {
      g_wave.StreamNext = 0;
      g_wave.StreamLeft = StreamBytes();
      g_wave.StreamTimeBase = 0;
    }
  }
}

// One voice into one buffer, through its loops.
void MixInto(Voice& voice, std::int16_t* out) {
  // The mix function returns the frames written; fewer than the buffer holds means the voice
  // reached its end.
  int done = voice.mix(voice, out, kWaveBufferFrames);
  while (done < kWaveBufferFrames) {
    if (--voice.Loops <= 0) return FreeVoice(voice);
    voice.Position = StartOf(voice);
    // Output holds two samples a frame, hence 2 * done.
    const int more = voice.mix(voice, out + 2 * done, kWaveBufferFrames - done);
    // A sound too short to give a single frame would spin through its loops.
    if (more == 0) return FreeVoice(voice);
    done += more;
  }
}

void RefillMixed() {
  for (std::size_t h = 0; h < kWaveBuffers && g_wave.ActiveVoices > 0; ++h) {
    if (!g_wave.headers[h].done) continue;
    auto& buffer = g_wave.buffers[h];
    buffer.fill(0);
    // Every voice active when the buffer starts is mixed into it, also
    // those after one that ends on the way.
    const int active = g_wave.ActiveVoices;
    int seen = 0;
    for (Voice& voice : g_wave.voices) {
      if (seen >= active || Paused) break;
      if (!voice.Active()) continue;
      ++seen;
      MixInto(voice, buffer.data());
    }
    // The whole buffer is queued even when every voice ended partway; the zeroed rest is silence.
    WriteHeader(g_wave.headers[h], buffer.data(), kWaveBufferBytes);
  }
}

// 16-bit stereo at 22,050 Hz gives 2 * 2 * 22050 = 88200 bytes a second.
double BytesPerSecond(const SoundData& s) { return static_cast<double>(s.BitsPerSample / 8) * s.Channels * s.SamplesPerSecond; }

}  // namespace

// Balance 0 gives {0.8, 0.8}, 1 gives {0.6, 1.0} and -1 gives {1.0, 0.6}; further out, one side
// stops at 1 while the other falls toward -1.
std::array<double, 2> BalanceGains(double balance) {
  balance = std::clamp(balance, -10.0, 10.0);
  return {std::clamp(0.8 - balance * 0.2, -1.0, 1.0), std::clamp(0.8 + balance * 0.2, -1.0, 1.0)};
}

void PlaySound(const Sound& sound, const PlayRequest& request) {
  // A lockout or an empty sound ignores the request.
  if (g_wave.SoundLockout > 0 || sound->Size < 1) return;
  if (sound->FormatTag == kFormatPcm) return PlayMixed(sound, request);
  StopAllSounds();
  PlayStream(sound, request.loops < 1 ? kEndlessLoops : request.loops);
}

void StopAllSounds() {
  if (g_wave.device_open) {
    WaveDevice().Reset();
    WaveDevice().Close();
  }
  g_wave.device_open = false;
  for (WaveHeader& h : g_wave.headers) h = WaveHeader{};
  for (Voice& v : g_wave.voices) v = Voice{};
  g_wave.ActiveVoices = 0;
  g_wave.StreamSound.Clear();
  g_wave.StreamLeft = 0;
  g_wave.StreamLoops = 0;
  g_wave.Paused = false;
  g_wave.queued = 0;
  g_wave.stream_pcm = {};
}

void StopSound(const Sound& sound) {
  if (!g_wave.MixedMode) {
    // In stream mode only the streamed sound can be stopped, and stopping it closes the device.
    if (sound.SameBlock(g_wave.StreamSound)) StopAllSounds();
    return;
  }
  // The device stays open; RefillWaveOutput closes it once no voice is left and every buffer has
  // played.
  if (Voice* voice = VoiceOf(sound)) FreeVoice(*voice);
}

void PauseSounds(bool paused) {
  if (!g_wave.device_open || paused == g_wave.Paused) return;
  WaveDevice().Pause(paused);
  g_wave.Paused = paused;
}

void SeekSound(double seconds) {
  if (!g_wave.device_open || g_wave.Paused) return;
  // NaN and negatives become 0.
  if (!(seconds > 0)) seconds = 0;
  const SoundData& s = *g_wave.StreamSound.Get();
  const double t = std::min(seconds, LengthSeconds(g_wave.StreamSound));
  if (g_wave.MixedMode) {
    Voice* voice = VoiceOf(g_wave.StreamSound);
    // Mixed mode moves the followed sound's voice: 1.5 s at 88200 bytes a second is byte 132300.
    if (voice) voice->Position = std::clamp(std::nearbyint(t * BytesPerSecond(s)), 0.0, 1.0 * voice->Size);
    return;
  }
  if (s.FormatTag != 2 && s.FormatTag != 85) return;
  const double block = g_wave.StreamBlock;
  // Rounded to the nearest block start: rate 22050, block 1024 and t = 1 give 22050 + 512 = 22562,
  // floored to 22 * 1024 = 22528.
  double bytes = std::nearbyint(g_wave.StreamRate * t + g_wave.StreamBlock / 2);
  bytes = std::clamp(std::floor(bytes / block) * block, 0.0, static_cast<double>(StreamBytes()));
  g_wave.StreamNext = static_cast<std::int64_t>(bytes);
  g_wave.StreamLeft = StreamBytes() - g_wave.StreamNext;
  // The time base lets SoundPosition add the seeked time to what the device plays from here.
  g_wave.StreamTimeBase = bytes / g_wave.StreamRate;
  // Queued buffers are dropped so the next refill starts at the new place.
  WaveDevice().Reset();
  g_wave.queued = 0;
  for (WaveHeader& h : g_wave.headers) h = WaveHeader{};
}

double SoundPosition() {
  if (!g_wave.device_open) return 0;
  if (!g_wave.MixedMode) {
    // Frames the device has played, over its rate, plus the time base.
    const double frames = static_cast<double>(WaveDevice().PlayedBytes() / static_cast<std::uint64_t>(g_wave.format.FrameBytes()));
    return frames / g_wave.format.rate + g_wave.StreamTimeBase;
  }
  const Voice* voice = VoiceOf(g_wave.StreamSound);
  if (!voice) return 0;
  const double at = std::clamp(std::nearbyint(voice->Position), 0.0, 1.0 * voice->Size);
  return at / BytesPerSecond(*voice->sound.Get());
}

void RefillWaveOutput() {
  // The lockout counts down every tick, even with the device closed.
  if (g_wave.SoundLockout > 0) --g_wave.SoundLockout;
  if (g_wave.Paused || !g_wave.device_open) return;
  PollHeaders();
  if (!g_wave.MixedMode) return RefillStream();
  if (g_wave.ActiveVoices == 0) {
    if (AllHeadersFree()) StopAllSounds();
    return;
  }
  RefillMixed();
}

}  // namespace arbor
