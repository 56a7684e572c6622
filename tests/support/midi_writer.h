// Small standard MIDI files for tests: tracks of events with delta times,
// tempo changes and notes, an SMPTE division, and RIFF RMID wrapping.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace arbor::test {

using MidiBytes = std::vector<std::uint8_t>;

inline void PutBig(MidiBytes& out, std::uint32_t value, int bytes) {
  for (int n = bytes - 1; n >= 0; --n) out.push_back(static_cast<std::uint8_t>(value >> (8 * n)));
}

inline void PutVarLen(MidiBytes& out, std::uint32_t value) {
  MidiBytes groups{static_cast<std::uint8_t>(value & 0x7F)};
  while (value >>= 7) groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  out.insert(out.end(), groups.begin(), groups.end());
}

// One track's event stream, built event by event.
struct MidiTrack {
  MidiBytes bytes;

  MidiTrack& Event(std::uint32_t delta, std::initializer_list<std::uint8_t> event) {
    PutVarLen(bytes, delta);
    bytes.insert(bytes.end(), event);
    return *this;
  }
  MidiTrack& Tempo(std::uint32_t delta, std::uint32_t us_per_quarter) {
    PutVarLen(bytes, delta);
    bytes.insert(bytes.end(), {0xFF, 0x51, 0x03});
    PutBig(bytes, us_per_quarter, 3);
    return *this;
  }
  MidiTrack& Note(std::uint32_t delta, std::uint32_t length, std::uint8_t key = 60) {
    Event(delta, {0x90, key, 100});
    return Event(length, {0x80, key, 0});
  }
  MidiTrack& End(std::uint32_t delta = 0) { return Event(delta, {0xFF, 0x2F, 0x00}); }
};

// A chunk with its size big-endian (SMF) or little-endian (RIFF).
inline MidiBytes Chunk(const char* tag, const MidiBytes& body, bool riff = false) {
  MidiBytes out(tag, tag + 4);
  const auto size = static_cast<std::uint32_t>(body.size());
  if (riff) {
    for (int n = 0; n < 4; ++n) out.push_back(static_cast<std::uint8_t>(size >> (8 * n)));
  } else {
    PutBig(out, size, 4);
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// An SMF of the tracks; `division` is ticks per quarter note, or an SMPTE
// division such as 0xE728 (25 frames of 40 ticks).
inline MidiBytes Smf(std::uint16_t format, std::uint16_t division, const std::vector<MidiTrack>& tracks) {
  MidiBytes header;
  PutBig(header, format, 2);
  PutBig(header, static_cast<std::uint32_t>(tracks.size()), 2);
  PutBig(header, division, 2);
  MidiBytes out = Chunk("MThd", header);
  for (const MidiTrack& t : tracks) {
    const MidiBytes chunk = Chunk("MTrk", t.bytes);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

inline MidiBytes Rmid(const MidiBytes& smf) {
  MidiBytes body = {'R', 'M', 'I', 'D'};
  const MidiBytes data = Chunk("data", smf, true);
  body.insert(body.end(), data.begin(), data.end());
  if (smf.size() % 2) body.push_back(0);
  return Chunk("RIFF", body, true);
}

}  // namespace arbor::test
