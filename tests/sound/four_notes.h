// A MIDI file for the music tests: four quarter notes at 480 ticks a
// quarter, two at 120 beats a minute and two at 60 (3,000 ms, 1,920 ticks).
#pragma once

#include <cstdint>
#include <vector>

namespace arbor::test {

inline const std::vector<std::uint8_t> kFourNotes = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 57,
    0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xC0, 0,
    0, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0,
    0, 0x90, 64, 100, 0x83, 0x60, 0x80, 64, 0,
    0, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40,
    0, 0x90, 67, 100, 0x83, 0x60, 0x80, 67, 0,
    0, 0x90, 72, 100, 0x83, 0x60, 0x80, 72, 0,
    0, 0xFF, 0x2F, 0};

}  // namespace arbor::test
