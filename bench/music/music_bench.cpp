// The cost of the music: FluidSynth rendering 44,100 Hz stereo, as the
// desktop's audio thread does, for two MIDI files written here: a tune on
// four channels (melody, chords, bass, drums) and a dense file holding 36
// notes at once. Prints the CPU time per second of music.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "host/synth/fluid_music.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends v as a MIDI variable-length number: seven bits a byte, the highest group first, and
// every byte but the last with its top bit set. For example, 480 splits into 3 and 96 and is
// written as 0x83 0x60; 0 is written as a single 0.
void Var(Bytes& out, std::uint32_t v) {
  Bytes b{static_cast<std::uint8_t>(v & 0x7F)};
  while (v >>= 7) b.insert(b.begin(), static_cast<std::uint8_t>((v & 0x7F) | 0x80));
  out.insert(out.end(), b.begin(), b.end());
}

struct Note {
  std::uint32_t at, length;
  std::uint8_t channel, key;
};

// A format 0 file at 480 ticks a quarter, 120 beats a minute.
Bytes Smf(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& programs, std::vector<Note> notes) {
  // An event holds its absolute tick and the raw bytes of a channel message; the deltas between
  // events are only worked out when the track is written.
  struct Event {
    std::uint32_t at;
    Bytes bytes;
  };
  std::vector<Event> events;
  // Program changes go in before any note. The sort below is stable, so at tick 0 they stay ahead
  // of the notes.
  for (auto [channel, program] : programs) events.push_back({0, {static_cast<std::uint8_t>(0xC0 | channel), program}});
  for (const Note& n : notes) {
    events.push_back({n.at, {static_cast<std::uint8_t>(0x90 | n.channel), n.key, 90}});
    // The note-off is sent with velocity 0 at at + length.
    events.push_back({n.at + n.length, {static_cast<std::uint8_t>(0x80 | n.channel), n.key, 0}});
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
  Bytes track;
  std::uint32_t now = 0;
  for (const Event& e : events) {
    // The events are sorted, so e.at is never below now and the unsigned delta cannot wrap.
    Var(track, e.at - now);
    now = e.at;
    track.insert(track.end(), e.bytes.begin(), e.bytes.end());
  }
  // This is the end-of-track meta event, with a zero delta.
  track.insert(track.end(), {0, 0xFF, 0x2F, 0});
  // The header chunk has length 6, format 0, one track and division 0x01E0, which is 480 ticks a
  // quarter. It is followed by the track chunk's id.
  Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  // The track length is written as 32 bits, big-endian.
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(track.size() >> shift));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

// The loop makes two beats a second, 480 ticks each. Channel 0 plays two melody notes a beat,
// channel 2 plays a bass note and channel 9 plays two drum notes.
Bytes Tune(int seconds) {
  std::vector<Note> notes;
  const std::uint8_t melody[] = {72, 74, 76, 77, 79, 77, 76, 74};
  for (std::uint32_t beat = 0; beat < static_cast<std::uint32_t>(seconds) * 2; ++beat) {
    const std::uint32_t at = beat * 480;
    notes.push_back({at, 220, 0, melody[beat % 8]});
    notes.push_back({at + 240, 220, 0, melody[(beat + 3) % 8]});
    if (beat % 4 == 0)
      for (std::uint8_t key : {60, 64, 67}) notes.push_back({at, 1900, 1, static_cast<std::uint8_t>(key - 12 * (beat / 4 % 2))});
    notes.push_back({at, 400, 2, static_cast<std::uint8_t>(beat % 8 < 4 ? 36 : 41)});
    notes.push_back({at, 100, 9, static_cast<std::uint8_t>(beat % 2 ? 38 : 36)});
    notes.push_back({at + 240, 100, 9, 42});
  }
  return Smf({{0, 0}, {1, 48}, {2, 33}}, notes);
}

Bytes Dense(int seconds) {
  std::vector<Note> notes;
  // Each beat starts 36 keys, 36 to 71, spread over channels 0 to 7. Each lasts 470 ticks, so it
  // ends before the next beat at 480.
  for (std::uint32_t beat = 0; beat < static_cast<std::uint32_t>(seconds) * 2; ++beat)
    for (std::uint8_t k = 0; k < 36; ++k)
      notes.push_back({beat * 480, 470, static_cast<std::uint8_t>(k % 8), static_cast<std::uint8_t>(36 + k)});
  return Smf({{0, 0}, {1, 48}, {2, 19}, {3, 52}, {4, 40}, {5, 56}, {6, 73}, {7, 25}}, notes);
}

double Cpu() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

double Seconds(const std::string& soundfont, const Bytes& midi, int seconds) {
  const std::string path = "/tmp/arbor-bench-music.mid";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(midi.data()), static_cast<std::streamsize>(midi.size()));
  arbor::FluidMusic music(soundfont);
  if (!music.Open(path) || !music.Play()) {
    std::fprintf(stderr, "cannot play with the soundfont %s\n", soundfont.c_str());
    std::exit(1);
  }
  std::vector<std::int16_t> buffer(2 * 1024);
  const double start = Cpu();
  // Rendering goes in whole blocks of 1024 stereo frames, so the total is rounded up. At a kRate
  // of 44,100, 60 seconds are 2,646,000 frames, which takes 2584 blocks.
  for (long frames = 0; frames < static_cast<long>(seconds) * arbor::FluidMusic::kRate; frames += 1024)
    music.Render(buffer.data(), 1024);
  const double used = Cpu() - start;
  std::remove(path.c_str());
  return used;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const std::string soundfont = argc > 2 ? argv[2] : arbor::kDefaultSoundfont;
  const double tune = Seconds(soundfont, Tune(seconds), seconds);
  const double dense = Seconds(soundfont, Dense(seconds), seconds);
  std::printf("%d s of music at 44,100 Hz with %s (%s)\n", seconds, soundfont.c_str(), arbor::FluidMusic::Version().c_str());
  std::printf("  4-channel tune: %.3f s of CPU (%.2f%% of a core)\n", tune, 100 * tune / seconds);
  std::printf("  36 notes at once: %.3f s of CPU (%.2f%% of a core)\n", dense, 100 * dense / seconds);
  return 0;
}
