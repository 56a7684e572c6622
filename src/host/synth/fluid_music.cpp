#include "host/synth/fluid_music.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace arbor {
namespace {

// The library's default (0.2) is far quieter than the sounds mixed beside it.
constexpr double kBaseGain = 0.5;

// The library's own messages (a soundfont it dislikes, a file it cannot
// parse) would reach the user's terminal on every try; the player says
// what matters in its own words.
void Quiet(int, const char*, void*) {}

void QuietLibrary() {
  static const bool done = [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, Quiet, nullptr);
    return true;
  }();
  (void)done;
}

std::uint32_t U32(const std::vector<char>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// A RIFF MIDI file holds a standard MIDI file in its data chunk; that is
// what the library plays.
std::vector<char> MidiOf(std::vector<char> file) {
  if (file.size() < 20 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "RMID", 4) != 0)
    return file;
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::uint64_t size = U32(file, at + 4);
    if (std::memcmp(file.data() + at, "data", 4) == 0) {
      if (at + 8 + size > file.size()) return {};
      return std::vector<char>(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                               file.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

}  // namespace

FluidMusic::~FluidMusic() {
  Close();
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

std::string FluidMusic::Version() { return std::string("FluidSynth ") + fluid_version_str(); }

// The synthesizer and its soundfont are made on the first open and kept:
// loading a soundfont takes a while, and a synthesizer without a player
// has no thread and costs nothing.
bool FluidMusic::MakeSynth() {
  if (synth_) return true;
  if (synth_failed_) return false;
  QuietLibrary();
  settings_ = new_fluid_settings();
  fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
  fluid_settings_setstr(settings_, "player.timing-source", "sample");
  fluid_settings_setint(settings_, "synth.cpu-cores", 1);
  fluid_settings_setnum(settings_, "synth.gain", kBaseGain * gain_);
  synth_ = new_fluid_synth(settings_);
  if (synth_ && fluid_synth_sfload(synth_, soundfont_.c_str(), 1) != FLUID_FAILED) return true;
  if (verbose_) std::fprintf(stderr, "arbor: no music: cannot read the soundfont %s\n", soundfont_.c_str());
  if (synth_) delete_fluid_synth(synth_);
  synth_ = nullptr;
  synth_failed_ = true;  // said once; the file will not change under a running program
  return false;
}

void FluidMusic::SetGain(double gain) {
  gain_ = std::clamp(gain, 0.0, 1.0);
  if (synth_) fluid_synth_set_gain(synth_, static_cast<float>(kBaseGain * gain_));
}

bool FluidMusic::Open(const std::string& path) {
  Close();
  if (!MakeSynth()) return false;
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> midi = MidiOf({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  // The library's player does not time SMPTE divisions: it would stop at
  // once, and a repeating music would start again every tick.
  if (midi.size() >= 14 && (static_cast<unsigned char>(midi[12]) & 0x80)) return false;
  fluid_player_t* player = new_fluid_player(synth_);
  if (!player || midi.empty() || fluid_player_add_mem(player, midi.data(), midi.size()) != FLUID_OK) {
    if (player) delete_fluid_player(player);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    player_ = player;
    playing_ = ended_ = false;
    seek_target_ = -1;
  }
  if (output_ && !output_->Start()) {
    Close();
    return false;
  }
  return true;
}

void FluidMusic::Close() {
  if (output_ && player_) output_->Stop();  // no rendering from here on
  std::lock_guard<std::mutex> lock(mutex_);
  if (!player_) return;
  fluid_player_stop(player_);
  delete_fluid_player(player_);
  player_ = nullptr;
  fluid_synth_all_sounds_off(synth_, -1);
  fluid_synth_system_reset(synth_);
  playing_ = ended_ = false;
}

bool FluidMusic::Play() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!player_ || fluid_player_play(player_) != FLUID_OK) return false;
  playing_ = true;
  return true;
}

void FluidMusic::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!player_) return;
  const int at = fluid_player_get_current_tick(player_);
  fluid_player_stop(player_);
  fluid_synth_all_notes_off(synth_, -1);
  playing_ = false;
  // Play goes on from here, not from where a seek left it before.
  if (seek_target_ < 0) seek_target_ = at;
  fluid_player_seek(player_, static_cast<int>(seek_target_));
}

void FluidMusic::Seek(std::uint64_t tick) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!player_) return;
  seek_target_ = static_cast<std::int64_t>(std::min<std::uint64_t>(tick, 0x7FFFFFFF));
  fluid_player_seek(player_, static_cast<int>(seek_target_));
  fluid_synth_all_notes_off(synth_, -1);
}

std::uint64_t FluidMusic::Position() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!player_) return 0;
  if (seek_target_ >= 0) return static_cast<std::uint64_t>(seek_target_);
  const int tick = fluid_player_get_current_tick(player_);
  return tick > 0 ? static_cast<std::uint64_t>(tick) : 0;
}

bool FluidMusic::TakeEnded() {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool ended = ended_;
  ended_ = false;
  return ended;
}

void FluidMusic::Render(std::int16_t* stereo, int frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!synth_ || !player_) {
    std::memset(stereo, 0, static_cast<std::size_t>(frames) * 4);
    return;
  }
  fluid_synth_write_s16(synth_, frames, stereo, 0, 2, stereo, 1, 2);
  if (!playing_) return;
  seek_target_ = -1;  // the player has taken it while rendering
  // The end is the file's last event; the library's own "done" comes only
  // seconds later, once every voice has died away.
  const int total = fluid_player_get_total_ticks(player_);
  if (fluid_player_get_status(player_) == FLUID_PLAYER_DONE ||
      (total > 0 && fluid_player_get_current_tick(player_) >= total)) {
    fluid_player_stop(player_);
    playing_ = false;
    ended_ = true;
  }
}

}  // namespace arbor
