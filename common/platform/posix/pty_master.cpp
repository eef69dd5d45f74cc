// A pty's master for a device played by a program, and a raw terminal.
#include "common/platform/posix/pty_master.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rv {

std::optional<PtyMaster> open_pty_master(std::string* why) {
  PtyMaster pty;
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY);
  const char* name = nullptr;
  if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0 ||
      (name = ::ptsname(pty.master)) == nullptr) {
    if (why) *why = std::strerror(errno);
    if (pty.master >= 0) ::close(pty.master);
    return std::nullopt;
  }
  pty.slave_path = name;
  const int slave = ::open(name, O_RDWR | O_NOCTTY);
  if (slave < 0) {
    if (why) *why = std::strerror(errno);
    ::close(pty.master);
    return std::nullopt;
  }
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  ::close(slave);
  return pty;
}

void close_pty_master(PtyMaster& pty) {
  if (pty.master >= 0) ::close(pty.master);
  pty.master = -1;
}

RawTerminal::RawTerminal(int fd) : fd_(fd) {
  if (!::isatty(fd) || ::tcgetattr(fd, &before_) != 0) return;
  saved_ = true;
  termios raw = before_;
  ::cfmakeraw(&raw);
  raw.c_oflag |= OPOST;  // the caller's screen keeps its line ends
  ::tcsetattr(fd, TCSANOW, &raw);
}

RawTerminal::~RawTerminal() {
  if (saved_) ::tcsetattr(fd_, TCSANOW, &before_);
}

}  // namespace rv
