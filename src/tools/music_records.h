// MUSIC records of program source as MIDI files: `music file "x.mid"`
// imports one, and the dump writes one back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace arbor {

// The MUSIC record (u32 size, the file) of a standard MIDI or RIFF RMID
// file as the player reads it: the header and tracks (or the whole RIFF),
// with every track's events intact. False with `error` set otherwise.
bool MusicRecordFromFile(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& record, std::string& error);

// The record of the empty music: a variable for music the program reads.
std::vector<std::uint8_t> EmptyMusicRecord();

// The MIDI file of one whole MUSIC record, when reading that file gives
// back the very same record; false otherwise.
bool MusicRecordAsFile(std::span<const std::uint8_t> record, std::vector<std::uint8_t>& file);

}  // namespace arbor
