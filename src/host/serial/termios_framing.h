// The line's framing in termios flags, both ways, and the raw mode every
// port is in.
#pragma once

#include <termios.h>

#include "host/serial.h"

namespace arbor {

// Raw bytes both ways with no flow control and no hang-up on the modem
// lines; the framing bits are left as they are.
void MakeRaw(termios& t);
// Byte size, parity (mark and space through CMSPAR), stop bits and the
// parity check; the speed is not here (see serial_speed.h).
void SetFraming(termios& t, const SerialLine& line);
void GetFraming(const termios& t, SerialLine& line);

}  // namespace arbor
