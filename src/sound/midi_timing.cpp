// The timing of a standard MIDI file: every track's event stream is walked
// once, checked, and reduced to its tempo events and its last tick.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/midi_file.h"
#include "values/byte_order.h"

namespace arbor {

namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // 120 beats per minute
// Memory stays bounded for any file: no real tune has a million tempo
// changes, and a file with more is refused rather than timed.
constexpr std::size_t kMaxTempoEvents = 1000000;
constexpr std::uint64_t kMaxTicks = std::uint64_t{1} << 53;

std::uint32_t BigU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t BigU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

struct RawTempo {
  std::uint64_t tick;
  std::uint32_t us_per_quarter;
};

// One track's bytes, walked event by event.
class TrackReader {
 public:
  explicit TrackReader(std::span<const std::uint8_t> body) : body_(body) {}

  // Walks to the end of the track (or its end-of-track event); false for a
  // damaged stream or too many tempo events.
  bool Walk(std::vector<RawTempo>& tempo, std::uint64_t& last_tick);

 private:
  bool VarLen(std::uint32_t& value);
  bool Byte(std::uint8_t& value);
  bool Event(std::vector<RawTempo>& tempo, bool& end);
  bool ChannelEvent(std::uint8_t status);
  bool Meta(std::vector<RawTempo>& tempo, bool& end);
  bool SysEx();

  std::span<const std::uint8_t> body_;
  std::size_t at_ = 0;
  std::uint64_t tick_ = 0;
  std::uint8_t running_ = 0;  // the last channel status, 0 when none holds
};

bool TrackReader::Byte(std::uint8_t& value) {
  if (at_ >= body_.size()) return false;
  value = body_[at_++];
  return true;
}

// A variable-length quantity of at most four bytes.
bool TrackReader::VarLen(std::uint32_t& value) {
  value = 0;
  for (int n = 0; n < 4; ++n) {
    std::uint8_t b;
    if (!Byte(b)) return false;
    value = value << 7 | (b & 0x7F);
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

bool TrackReader::Walk(std::vector<RawTempo>& tempo, std::uint64_t& last_tick) {
  bool end = false;
  while (at_ < body_.size() && !end) {
    std::uint32_t delta;
    if (!VarLen(delta)) return false;
    tick_ += delta;
    if (!Event(tempo, end)) return false;
  }
  last_tick = std::max(last_tick, tick_);
  return true;
}

bool TrackReader::Event(std::vector<RawTempo>& tempo, bool& end) {
  std::uint8_t status;
  if (!Byte(status)) return false;
  if (status < 0x80) {  // running status: the byte is the first data byte
    if (running_ == 0) return false;
    --at_;
    return ChannelEvent(running_);
  }
  if (status < 0xF0) {
    running_ = status;
    return ChannelEvent(status);
  }
  // Meta events and system exclusive messages cancel running status.
  running_ = 0;
  if (status == 0xFF) return Meta(tempo, end);
  if (status == 0xF0 || status == 0xF7) return SysEx();
  return false;  // system common and real-time messages have no place in a file
}

bool TrackReader::ChannelEvent(std::uint8_t status) {
  const int kind = status & 0xF0;
  const int data = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
  for (int n = 0; n < data; ++n) {
    std::uint8_t b;
    if (!Byte(b) || b >= 0x80) return false;
  }
  return true;
}

bool TrackReader::Meta(std::vector<RawTempo>& tempo, bool& end) {
  std::uint8_t type;
  std::uint32_t length;
  if (!Byte(type) || !VarLen(length) || length > body_.size() - at_) return false;
  const std::uint8_t* data = body_.data() + at_;
  at_ += length;
  if (type == 0x2F) end = true;
  if (type != 0x51) return true;
  if (length != 3) return false;
  const std::uint32_t us = std::uint32_t{data[0]} << 16 | std::uint32_t{data[1]} << 8 | data[2];
  if (us == 0 || tempo.size() >= kMaxTempoEvents) return false;  // time would stand still
  tempo.push_back({tick_, us});
  return true;
}

bool TrackReader::SysEx() {
  std::uint32_t length;
  if (!VarLen(length) || length > body_.size() - at_) return false;
  at_ += length;
  return true;
}

// The frame rates an SMPTE division may give; 29 stands for 29.97.
double SmpteFramesPerSecond(std::int8_t code) {
  switch (code) {
    case -24: return 24;
    case -25: return 25;
    case -29: return 29.97;
    case -30: return 30;
    default: return 0;
  }
}

// The SMF in a file ReadMusicFile accepts: for RMID, its data chunk.
std::span<const std::uint8_t> SmfOf(std::span<const std::uint8_t> file) {
  const MusicFileRead read = ReadMusicFile(file);
  if (!read.ok) return {};
  file = file.first(read.consumed);
  if (std::memcmp(file.data(), "RIFF", 4) != 0) return file;
  const std::uint32_t size = ReadU32(file.data() + 16);
  if (size > file.size() - 20) return {};
  file = file.subspan(20, size);
  const MusicFileRead inner = ReadMusicFile(file);
  if (!inner.ok || std::memcmp(file.data(), "MThd", 4) != 0) return {};
  return file.first(inner.consumed);
}

}  // namespace

struct MidiTimingBuilder {
  static bool Division(MidiTiming& t, std::uint16_t division) {
    if ((division & 0x8000) == 0) {
      t.ticks_per_quarter_ = division;
      return division != 0;
    }
    const double fps = SmpteFramesPerSecond(static_cast<std::int8_t>(division >> 8));
    const int ticks_per_frame = division & 0xFF;
    if (fps == 0 || ticks_per_frame == 0) return false;
    t.smpte_ms_per_tick_ = 1000.0 / (fps * ticks_per_frame);
    return true;
  }

  // Every track's tempo events in one map, in tick order; at the same tick
  // the one read last holds.
  static void TempoMap(MidiTiming& t, std::vector<RawTempo>& raw) {
    std::stable_sort(raw.begin(), raw.end(), [](const RawTempo& a, const RawTempo& b) { return a.tick < b.tick; });
    t.tempo_.push_back({0, 0.0, kDefaultTempo});
    if (t.Smpte()) return;
    for (const RawTempo& r : raw) {
      MidiTiming::TempoChange& last = t.tempo_.back();
      if (r.tick == last.tick) {
        last.us_per_quarter = r.us_per_quarter;
      } else if (r.us_per_quarter != last.us_per_quarter) {
        t.tempo_.push_back({r.tick, t.TicksToMs(r.tick), r.us_per_quarter});
      }
    }
  }
};

std::optional<MidiTiming> MidiTiming::Build(std::span<const std::uint8_t> file) {
  const std::span<const std::uint8_t> smf = SmfOf(file);
  if (smf.empty()) return std::nullopt;
  MidiTiming t;
  t.format_ = BigU16(smf.data() + 8);
  t.tracks_ = BigU16(smf.data() + 10);
  if (t.format_ > 2 || !MidiTimingBuilder::Division(t, BigU16(smf.data() + 12))) return std::nullopt;
  std::vector<RawTempo> raw;
  std::size_t at = 8 + std::size_t{BigU32(smf.data() + 4)};
  for (int n = 0; n < t.tracks_; ++n) {
    const std::uint32_t length = BigU32(smf.data() + at + 4);
    TrackReader track(smf.subspan(at + 8, length));
    if (!track.Walk(raw, t.last_tick_)) return std::nullopt;
    at += 8 + std::size_t{length};
  }
  MidiTimingBuilder::TempoMap(t, raw);
  return t;
}

double MidiTiming::MsPerTick(std::uint32_t us_per_quarter) const {
  if (Smpte()) return smpte_ms_per_tick_;
  return us_per_quarter / (1000.0 * ticks_per_quarter_);
}

double MidiTiming::TicksToMs(std::uint64_t tick) const {
  auto after = std::upper_bound(tempo_.begin(), tempo_.end(), tick,
                                [](std::uint64_t t, const TempoChange& c) { return t < c.tick; });
  if (after == tempo_.begin()) return 0;  // no map: a timing never built
  const TempoChange& c = *(after - 1);
  return c.ms + static_cast<double>(tick - c.tick) * MsPerTick(c.us_per_quarter);
}

std::uint64_t MidiTiming::MsToTicks(double ms) const {
  if (!(ms > 0) || tempo_.empty()) return 0;
  auto after = std::upper_bound(tempo_.begin(), tempo_.end(), ms,
                                [](double m, const TempoChange& c) { return m < c.ms; });
  const TempoChange& c = *(after - 1);
  const double ticks = static_cast<double>(c.tick) + std::round((ms - c.ms) / MsPerTick(c.us_per_quarter));
  return ticks >= static_cast<double>(kMaxTicks) ? kMaxTicks : static_cast<std::uint64_t>(ticks);
}

}  // namespace arbor
