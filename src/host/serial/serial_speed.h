// Any baud rate, not only the standard ones: the kernel's termios2 with
// BOTHER. Its header clashes with <termios.h>, so it lives in a file of its
// own and speaks plain integers.
#pragma once

#include <cstdint>

namespace arbor {

// Both directions at `baud`; false when the device refuses.
bool SetSerialSpeed(int fd, std::uint32_t baud);
// The output speed the device has; false when it is no serial line.
bool GetSerialSpeed(int fd, std::uint32_t& baud);

}  // namespace arbor
