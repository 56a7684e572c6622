/*
 * Reads the descriptor's termios2, changes only its speed fields and writes it back.
 */
#include "host/serial/serial_speed.h"

// Not <termios.h>: the kernel's own termios2 and its ioctls.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace arbor {

bool SetSerialSpeed(int fd, std::uint32_t baud) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  // Clears the standard rate codes for output and, shifted by IBSHIFT, for input; BOTHER then
  // makes the kernel take c_ospeed and c_ispeed as given.
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ospeed = baud;
  t.c_ispeed = baud;
  return ioctl(fd, TCSETS2, &t) == 0;
}

bool GetSerialSpeed(int fd, std::uint32_t& baud) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  baud = t.c_ospeed;
  return true;
}

}  // namespace arbor
