#include "host/serial/termios_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "host/serial/serial_speed.h"
#include "host/serial/termios_framing.h"

namespace arbor {
namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// Waits for `events` until the deadline; false when the time ran out or the
// device failed (hung up, gone).
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int ready = poll(&p, 1, MsLeft(deadline));
    if (ready > 0) return (p.revents & events) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

class TermiosSerialDevice : public SerialDevice {
 public:
  explicit TermiosSerialDevice(int fd) : fd_(fd) {}
  ~TermiosSerialDevice() override {
    ioctl(fd_, TIOCNXCL);
    close(fd_);
  }

  bool GetLine(SerialLine& line) override {
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    GetFraming(t, line);
    return GetSerialSpeed(fd_, line.baud);
  }

  bool SetLine(const SerialLine& line) override {
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    MakeRaw(t);
    termios framed = t;
    SetFraming(framed, line);
    // A terminal that is no line refuses some framings; it still gets the
    // rest, and the rate.
    const bool framing_taken = tcsetattr(fd_, TCSANOW, &framed) == 0;
    if (!framing_taken) tcsetattr(fd_, TCSANOW, &t);
    // Last: the calls above may carry the old rate.
    return SetSerialSpeed(fd_, line.baud) && framing_taken;
  }

  void Purge() override { tcflush(fd_, TCIOFLUSH); }

  std::size_t Write(std::span<const std::uint8_t> bytes, std::uint32_t timeout_ms) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::size_t sent = 0;
    while (sent < bytes.size() && WaitFor(fd_, POLLOUT, deadline)) {
      const ssize_t n = write(fd_, bytes.data() + sent, bytes.size() - sent);
      if (n > 0)
        sent += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR)
        break;
    }
    return sent;
  }

  std::size_t Read(std::span<std::uint8_t> bytes, std::uint32_t timeout_ms) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!bytes.empty() && WaitFor(fd_, POLLIN, deadline)) {
      const ssize_t n = read(fd_, bytes.data(), bytes.size());
      if (n > 0) return static_cast<std::size_t>(n);
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
    }
    // A device that has failed still takes the whole time-out, so that a
    // program that polls it does not spin.
    std::this_thread::sleep_until(deadline);
    return 0;
  }

  std::size_t Waiting() override {
    int count = 0;
    if (ioctl(fd_, FIONREAD, &count) != 0 || count < 0) return 0;
    return static_cast<std::size_t>(count);
  }

  void SetRts(bool on) override { SetModemBit(TIOCM_RTS, on); }
  void SetDtr(bool on) override { SetModemBit(TIOCM_DTR, on); }

  ModemStatus Status() override {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) return {};
    return {(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0};
  }

 private:
  void SetModemBit(int bit, bool on) { ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit); }

  int fd_;
};

}  // namespace

std::unique_ptr<SerialDevice> TermiosSerialPorts::Open(const std::string& path) {
  // Not blocking: neither the open (waiting for carrier) nor any read or
  // write; the device's time-outs are the player's.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // One holder at a time: a lock for every program that asks, and the
  // terminal's exclusive mode for those that do not.
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    MakeRaw(t);
    tcsetattr(fd, TCSANOW, &t);
  }
  return std::make_unique<TermiosSerialDevice>(fd);
}

}  // namespace arbor
