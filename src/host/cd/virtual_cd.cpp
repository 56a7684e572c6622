/*
 * Plays a directory of sound files as a CD whose positions are milliseconds from the first track's
 * start. Insert vets each file into a track table, and a track's start is the sum of the lengths
 * before it. Play finds the track and frame for a position, and StartTrack opens that file and the
 * sink. Fill keeps about half a second decoded ahead, and KeepPlaying, polled each tick, refills
 * and moves on when the sink has played everything queued. While playing, the position comes from
 * the sink's played bytes; otherwise it is kept in position_ms_, which EndPlay saves before
 * letting go of the file and the sink.
 */
#include "host/cd/virtual_cd.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "sound/output_gains.h"

namespace arbor {
namespace {

// Insert and ReadTrack check files against these limits, and a file beyond them is skipped with a
// message instead of becoming a track.
constexpr std::size_t kMaxTracks = 99;             // as on a real disc
constexpr std::int64_t kMaxTrackMs = 86'400'000;  // a day
constexpr std::int32_t kMaxRate = 768'000;
constexpr std::int64_t kChunkFrames = 4096;

// Why a file cannot be a track; empty when it can.
std::string ReadTrack(const std::string& path, std::int64_t& frames, std::int32_t& rate, std::int32_t& channels) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return sf_strerror(nullptr);
  // Only the header is needed here: the file is closed at once and opened again when its track
  // plays.
  sf_close(file);
  if (info.samplerate < 1 || info.samplerate > kMaxRate) return "unusable sample rate";
  if (info.channels < 1) return "no channels";
  if (info.frames <= 0) return "no audio";
  // This compares whole seconds, so 86,400 seconds or more at any rate is refused; 3,810,240,000
  // frames at 44,100 Hz is exactly a day.
  if (info.frames / info.samplerate >= kMaxTrackMs / 1000) return "longer than a day";
  frames = info.frames;
  rate = info.samplerate;
  channels = info.channels;
  return {};
}

}  // namespace

VirtualCd::~VirtualCd() { EndPlay(); }

void VirtualCd::Insert(const std::string& dir, std::ostream& messages) {
  // The drive exists from this call on, even when the directory cannot be read and no track
  // results; a disc with no tracks counts as no media.
  has_drive_ = true;
  tracks_.clear();
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind_error;
    // When the kind cannot be read, the entry is kept and the regular-file test below decides.
    if (!it->is_directory(kind_error)) files.push_back(it->path());  // subdirectories are no tracks
  }
  if (error) messages << "arbor: --cd: cannot read '" << dir << "': " << error.message() << '\n';
  // Tracks follow the order of their file names, not the order the directory lists them in.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
  for (const auto& path : files) {
    Track t;
    t.path = path.string();
    std::error_code kind_error;
    // A pipe or a device could block the start or never end.
    std::string why = std::filesystem::is_regular_file(path, kind_error)
                          ? ReadTrack(t.path, t.frames, t.rate, t.channels)
                          : "not a regular file";
    // The cap counts only accepted tracks, so the hundredth good file and every one after it are
    // skipped.
    if (why.empty() && tracks_.size() == kMaxTracks) why = "a disc holds at most 99 tracks";
    if (!why.empty()) {
      messages << "arbor: --cd: skipped '" << t.path << "': " << why << '\n';
      continue;
    }
    // This truncates to whole milliseconds: 44,100 frames at 44,100 Hz give 1000.
    t.length_ms = t.frames * 1000 / t.rate;
    tracks_.push_back(std::move(t));
  }
}

std::int64_t VirtualCd::TrackLengthMs(int track) {
  if (track < 1 || static_cast<std::size_t>(track) > tracks_.size()) return 0;
  return tracks_[static_cast<std::size_t>(track - 1)].length_ms;
}

std::int64_t VirtualCd::TrackStartMs(std::size_t index) const {
  std::int64_t start = 0;
  // Sums the lengths of the tracks before `index`; an index at or past the end gives the whole
  // disc's length.
  for (std::size_t i = 0; i < index && i < tracks_.size(); ++i) start += tracks_[i].length_ms;
  return start;
}

std::int64_t VirtualCd::PlayedFrames() {
  if (!sink_open_) return 0;
  // Sink bytes become frames at 16 bits and at most two channels, so 4 bytes a frame for stereo,
  // capped at what was queued.
  const auto played = static_cast<std::int64_t>(sink_.PlayedBytes() / static_cast<std::uint64_t>(format_.FrameBytes()));
  return std::min(played, queued_frames_);
}

std::int64_t VirtualCd::PositionMs() {
  if (mode_ != CdMode::Playing) return position_ms_;
  const Track& t = tracks_[track_];
  // The sink's count restarts with each track start, so start_frame_ anchors it: from frame 22,050
  // of a 44,100 Hz track, 44,100 played frames give 1500 ms.
  const std::int64_t in_track = std::min((start_frame_ + PlayedFrames()) * 1000 / t.rate, t.length_ms);
  return TrackStartMs(track_) + in_track;
}

void VirtualCd::EndPlay() {
  // This must come before the sink closes, because a playing position is read from the sink.
  if (mode_ == CdMode::Playing) position_ms_ = PositionMs();
  if (file_) sf_close(file_);
  file_ = nullptr;
  if (sink_open_) sink_.Close();
  sink_open_ = false;
}

// Opens the track at `frame` and queues its first stretch; the sink is kept
// when the format stays the same.
bool VirtualCd::StartTrack(std::size_t index, std::int64_t frame) {
  if (file_) sf_close(file_);
  SF_INFO info{};
  file_ = sf_open(tracks_[index].path.c_str(), SFM_READ, &info);
  const Track& t = tracks_[index];
  // The file may have changed since the disc went in.
  if (!file_ || info.samplerate != t.rate || info.channels != t.channels ||
      (frame > 0 && sf_seek(file_, frame, SEEK_SET) < 0))
    return false;
  // Output is always 16-bit, and a track with more than two channels keeps only its first two.
  const AudioFormat format{t.rate, std::min(t.channels, 2), 16};
  if (sink_open_ && format.rate == format_.rate && format.channels == format_.channels) {
    // With the same rate and channels the sink is reused, and only its queue and played count
    // restart, which the position arithmetic relies on.
    sink_.Reset();
  } else {
    if (sink_open_) sink_.Close();
    sink_open_ = sink_.Open(format);
    if (!sink_open_) return false;
  }
  format_ = format;
  track_ = index;
  start_frame_ = frame;
  queued_frames_ = 0;
  Fill();
  return true;
}

// Keeps about half a second queued, never past the track's counted frames.
void VirtualCd::Fill() {
  const Track& t = tracks_[track_];
  // Half a second in frames, for example 22,050 at 44,100 Hz.
  const std::int64_t ahead = t.rate / 2;
  in_.resize(static_cast<std::size_t>(kChunkFrames * t.channels));
  out_.resize(static_cast<std::size_t>(kChunkFrames * format_.channels));
  std::vector<short>& in = in_;
  std::vector<std::int16_t>& out = out_;
  while (queued_frames_ - PlayedFrames() < ahead) {
    // Frames of the track not yet queued; reading stops at the counted length even if the file now
    // holds more.
    const std::int64_t left = t.frames - start_frame_ - queued_frames_;
    const sf_count_t got = left > 0 ? sf_readf_short(file_, in.data(), std::min(left, kChunkFrames)) : 0;
    if (got <= 0) return;
    // Copies the first format_.channels channels of each decoded frame.
    for (sf_count_t f = 0; f < got; ++f)
      for (int c = 0; c < format_.channels; ++c)
        out[static_cast<std::size_t>(f * format_.channels + c)] = in[static_cast<std::size_t>(f * t.channels + c)];
    const std::size_t samples = static_cast<std::size_t>(got) * static_cast<std::size_t>(format_.channels);
    const std::int16_t* heard = out.data();
    if (!IsUnity(gain_)) {
      ScaleSamples({out.data(), samples}, format_.channels, gain_, scaled_);
      heard = scaled_.data();
    }
    // Each 16-bit sample is two bytes; a refused chunk ends this fill without being counted.
    if (!sink_.Queue(reinterpret_cast<const std::uint8_t*>(heard), samples * 2))
      return;
    queued_frames_ += got;
  }
}

void VirtualCd::Play(std::int64_t from_ms) {
  if (!MediaPresent()) return;
  EndPlay();
  // Clamping starts a negative position at 0 and keeps the position within the disc.
  from_ms = std::clamp<std::int64_t>(from_ms, 0, DiscLengthMs());
  position_ms_ = from_ms;
  std::size_t index = 0;
  while (index < tracks_.size() && from_ms >= TrackStartMs(index + 1)) ++index;
  if (index == tracks_.size()) {  // at the disc's end
    mode_ = CdMode::Stopped;
    return;
  }
  const Track& t = tracks_[index];
  const std::int64_t frame = (from_ms - TrackStartMs(index)) * t.rate / 1000;
  mode_ = CdMode::Playing;
  if (!StartTrack(index, frame)) {
    // Stopped is set first, so EndPlay keeps the position saved above instead of reading the sink.
    mode_ = CdMode::Stopped;
    EndPlay();
  }
}

void VirtualCd::Seek(std::int64_t to_ms) {
  if (!MediaPresent()) return;
  // Seeking while playing stops the disc, while a paused or stopped disc only moves.
  if (mode_ == CdMode::Playing) {
    EndPlay();
    mode_ = CdMode::Stopped;
  }
  position_ms_ = std::clamp<std::int64_t>(to_ms, 0, DiscLengthMs());
}

void VirtualCd::Pause() {
  if (mode_ != CdMode::Playing) return;
  // The sink closes on pause, and the saved position is where Resume plays from again.
  EndPlay();
  mode_ = CdMode::Paused;
}

void VirtualCd::Resume() {
  if (mode_ == CdMode::Paused) Play(position_ms_);
}

void VirtualCd::Stop() {
  if (mode_ == CdMode::TrayOpen) return;
  EndPlay();
  mode_ = CdMode::Stopped;
}

void VirtualCd::SetTrayOpen(bool open) {
  if (!has_drive_) return;
  EndPlay();
  // Opening or closing the tray rewinds to the start either way.
  position_ms_ = 0;
  mode_ = open ? CdMode::TrayOpen : CdMode::Stopped;
}

// The next track follows once the sink has played all of this one; after
// the last the disc stops at its end.
void VirtualCd::KeepPlaying() {
  if (mode_ != CdMode::Playing) return;
  Fill();
  // Fill has just queued what it could, so once everything queued has played the track is done.
  if (PlayedFrames() < queued_frames_) return;
  const std::size_t next = track_ + 1;
  if (next < tracks_.size() && StartTrack(next, 0)) return;
  EndPlay();
  // After the last track, `next` is the track count, so the position becomes the disc's end; a
  // next track that fails to start leaves it at that track's start.
  position_ms_ = TrackStartMs(next);
  mode_ = CdMode::Stopped;
}

}  // namespace arbor
