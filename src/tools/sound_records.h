// SOUND records of program source as WAV files: `sound file "x.wav"`
// imports one (or an MPEG audio file), and the dump writes one back where
// that is lossless.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace arbor {

// The SOUND record (u32 size, u32 rate, u16 format, u8 channels, u8 bits,
// data) of a WAV or MPEG audio file as the player reads it: PCM snapped to the player's
// rates, anything else kept behind its format header. False with `error`
// set when the file is not one the player reads or does not fit a record.
bool SoundRecordFromWav(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& record, std::string& error);

// The WAV file of one whole SOUND record, when that file reads back into
// the very same record bytes; false otherwise (a rate the player snaps, a
// header that disagrees with the record, ...).
// The record of the empty sound: a variable for sounds the program makes.
std::vector<std::uint8_t> EmptySoundRecord();

bool SoundRecordAsWav(std::span<const std::uint8_t> record, std::vector<std::uint8_t>& wav);

}  // namespace arbor
