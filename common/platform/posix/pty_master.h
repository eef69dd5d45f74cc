// The master side of a new pseudo-terminal, for a program that plays a device behind it
// (the emulated modem): the slave's path is what the other program opens. The slave is set
// raw and closed again: a modem holds no serial port open, and a check of the port names
// every other process that does. Between programs the master reads a hang-up.
// And the program's own terminal in raw mode while a RawTerminal lives (keys one by one,
// no echo, no signals from keys), put back as it was at the end.
#pragma once

#include <termios.h>

#include <optional>
#include <string>

namespace rv {

struct PtyMaster {
  int master = -1;
  std::string slave_path;
};

// A new pty with its slave in raw mode; nothing and the reason in *why when it fails.
std::optional<PtyMaster> open_pty_master(std::string* why);
void close_pty_master(PtyMaster& pty);

class RawTerminal {
 public:
  explicit RawTerminal(int fd);  // nothing happens when fd is no terminal
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_;
  bool saved_ = false;
  termios before_{};
};

}  // namespace rv
