// hayes_pty: the project's emulated Hayes modem behind a pseudo-terminal, on the real clock,
// for real-process tests of programs that open a serial device. Prints the slave's path on
// the first line of standard output, then serves the modem until standard input closes or
// the time-out passes. Options:
//   --echo           power on with echo (E1); without it the modem powers on E0
//   --error N        the next N command lines are answered ERROR
//   --silent         the modem takes lines but never answers
//   --record FILE    every command line it received, one a line, written when it ends
//   --timeout S      seconds to serve (default 30)
// A pty has no modem status lines: carrier is never reported.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "sim/hayes_core.h"

namespace {

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  rv::HayesCore::Options options;
  options.stored.echo = false;
  int errors = 0;
  bool silent = false;
  std::string record;
  double timeout_s = 30;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--echo") options.stored.echo = true;
    if (a == "--silent") silent = true;
    if (a == "--error" && i + 1 < argc) errors = std::atoi(argv[++i]);
    if (a == "--record" && i + 1 < argc) record = argv[++i];
    if (a == "--timeout" && i + 1 < argc) timeout_s = std::atof(argv[++i]);
  }
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return 1;
  const char* name = ::ptsname(master);
  if (!name) return 1;
  // The slave is set raw and closed again: a modem holds no serial port open, and a check
  // of the port names every other process that does. Between programs the master reads a
  // hang-up, which the loop waits out.
  const int slave = ::open(name, O_RDWR | O_NOCTTY);
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  ::close(slave);
  std::printf("%s\n", name);
  std::fflush(stdout);

  rv::HayesCore core(options);
  core.error_next(errors);
  core.set_silent(silent);
  const std::int64_t start = now_ms();
  const std::int64_t end = start + static_cast<std::int64_t>(timeout_s * 1000);
  for (;;) {
    const std::int64_t now = now_ms() - start;
    if (now_ms() >= end) break;
    core.advance_to(now);
    for (const auto& e : core.take_effects())
      if (e.kind == rv::HayesCore::Effect::Kind::to_dte) write_all(master, e.bytes);
    int wait = 50;
    if (auto d = core.next_deadline()) wait = static_cast<int>(std::max<std::int64_t>(0, *d - now));
    pollfd fds[2] = {{master, POLLIN, 0}, {0, POLLIN, 0}};
    if (::poll(fds, 2, std::min(wait, 50)) < 0) break;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char c;
      if (::read(0, &c, 1) <= 0) break;
    }
    if (fds[0].revents & POLLIN) {
      char buf[256];
      const ssize_t n = ::read(master, buf, sizeof buf);
      for (ssize_t k = 0; k < n; ++k)
        core.from_dte(static_cast<std::uint8_t>(buf[k]), now_ms() - start);
      if (n < 0) ::poll(nullptr, 0, 10);  // no program on the slave yet (or any more)
    } else if (fds[0].revents & POLLHUP) {
      ::poll(nullptr, 0, 10);
    }
  }
  if (!record.empty()) {
    std::ofstream out(record);
    for (const std::string& l : core.command_lines()) out << l << "\n";
  }
  ::close(master);
  return 0;
}
