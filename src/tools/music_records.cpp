/*
 * Converts between MIDI or RIFF RMID files and MUSIC records, which hold a u32 byte count followed
 * by the music bytes. Both directions require that ReadMusicFile accepts the bytes and that
 * MidiTiming::Build succeeds on them.
 */
#include "tools/music_records.h"

#include "sound/midi_file.h"
#include "values/byte_order.h"

namespace arbor {

bool MusicRecordFromFile(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& record, std::string& error) {
  const MusicFileRead read = ReadMusicFile(file);
  if (!read.ok) {
    error = "not a standard MIDI file (MThd and 1 to 1,000 MTrk chunks) or RIFF RMID file the player reads";
    return false;
  }
  // Only the bytes the reader consumed are kept, so anything after them in the file is left out of
  // the record.
  const std::span<const std::uint8_t> music = file.first(read.consumed);
  if (!MidiTiming::Build(music)) {
    error = "a MIDI file whose events are damaged (a track runs past its end, or a status byte is missing)";
    return false;
  }
  record.clear();
  PutU32(record, static_cast<std::uint32_t>(music.size()));
  record.insert(record.end(), music.begin(), music.end());
  return true;
}

std::vector<std::uint8_t> EmptyMusicRecord() { return {0, 0, 0, 0}; }

bool MusicRecordAsFile(std::span<const std::uint8_t> record, std::vector<std::uint8_t>& file) {
  if (record.size() < 4 || ReadU32(record.data()) != record.size() - 4) return false;
  const std::span<const std::uint8_t> music = record.subspan(4);
  // The reader must consume every stored byte, so importing the written file yields the same
  // record.
  if (ReadMusicFile(music).consumed != music.size() || !MidiTiming::Build(music)) return false;
  file.assign(music.begin(), music.end());
  return true;
}

}  // namespace arbor
