/*
 * Translates SerialLine framing to termios flags and back, and strips a termios to raw mode.
 * SetFraming clears every framing bit before setting the chosen ones, so it works on any earlier
 * state; GetFraming reads back only what those bits can express, so some settings do not
 * round-trip exactly.
 */
#include "host/serial/termios_framing.h"

namespace arbor {
namespace {

// Any size other than 5, 6 or 7, such as 0 or 9, becomes eight bits.
tcflag_t SizeFlag(int byte_size) {
  switch (byte_size) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

int ByteSizeOf(tcflag_t flags) {
  switch (flags & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

SerialParity ParityOf(tcflag_t flags) {
  if (!(flags & PARENB)) return SerialParity::None;
  const bool odd = flags & PARODD;
  // Mark and Space are told apart by PARODD, just as SetFraming sets them.
  if (flags & CMSPAR) return odd ? SerialParity::Mark : SerialParity::Space;
  return odd ? SerialParity::Odd : SerialParity::Even;
}

}  // namespace

void MakeRaw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                      IXANY | IGNPAR);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;  // the descriptor does not block: time-outs come from poll
  t.c_cc[VTIME] = 0;
}

void SetFraming(termios& t, const SerialLine& line) {
  // Clearing all these bits first means a change from, say, Odd to None leaves no stale PARODD
  // behind.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  t.c_cflag |= SizeFlag(line.byte_size);
  switch (line.parity) {
    case SerialParity::None: break;
    case SerialParity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case SerialParity::Even: t.c_cflag |= PARENB; break;
    // With CMSPAR, PARODD chooses a parity bit that is always 1.
    case SerialParity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SerialParity::Space: t.c_cflag |= PARENB | CMSPAR; break;
  }
  // One stop bit and a half is what a UART sends for two at five bits.
  if (line.stop_bits != SerialStopBits::One) t.c_cflag |= CSTOPB;
  if (line.parity_check)
    t.c_iflag |= INPCK;
  else
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
}

void GetFraming(const termios& t, SerialLine& line) {
  line.byte_size = ByteSizeOf(t.c_cflag);
  line.parity = ParityOf(t.c_cflag);
  // CSTOPB alone cannot tell 1.5 from 2 stop bits, so at five data bits it reads as OneAndHalf;
  // Two set at five bits also comes back as OneAndHalf.
  line.stop_bits = !(t.c_cflag & CSTOPB)  ? SerialStopBits::One
                   : line.byte_size == 5 ? SerialStopBits::OneAndHalf
                                         : SerialStopBits::Two;
  line.parity_check = t.c_iflag & INPCK;
}

}  // namespace arbor
