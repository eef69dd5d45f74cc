// rellavox-modem: the project's emulated Hayes modem behind a pseudo-terminal, on the real
// clock, so a sysop can try `rellavox --check --modem` and whole runs (RELLAVOX_COM1= the
// pty) before any hardware, and real-process tests have a modem to open. Prints the
// pty's path on the first line of standard output, then serves the modem until standard
// input closes, SIGINT or SIGTERM, or the time-out passes. The modem powers on in its
// factory state (echo on, verbose results). With --call, this program's terminal is the
// caller: on line at the start, and every number dialed answers after two rings. With
// --answer it is the caller at home, on another line (a telnet caller's own modem): on
// hook at the start, and every number dialed answers after two rings. A pty has no modem
// status lines: carrier and DTR never reach the other side.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/help_version.h"
#include "common/platform/posix/pty_master.h"
#include "sim/hayes_core.h"

namespace {

constexpr const char* kUsage =
    "usage: rellavox-modem [options]\n"
    "The emulated Hayes modem behind a new pseudo-terminal, whose path is the first line of\n"
    "standard output: set RELLAVOX_COM1 to it and run rellavox --check --modem, or a whole\n"
    "run. It serves until standard input closes, SIGINT or SIGTERM.\n"
    "\n"
    "Options:\n"
    "  --call          this terminal is the caller: on line at the start, and every number\n"
    "                  dialed answers after two rings\n"
    "  --answer        this terminal is the caller at home (the dial line of a telnet\n"
    "                  caller's callback): on hook at the start, and every number dialed\n"
    "                  answers after two rings\n"
    "  --no-echo       power on with echo off (E0) instead of the factory state (E1)\n"
    "  --numeric       power on with numeric result codes (V0)\n"
    "  --link PATH     also make PATH a symbolic link to the pty\n"
    "  --error N       the next N command lines are answered ERROR\n"
    "  --silent        the modem takes lines but never answers\n"
    "  --record FILE   every command line it received, one a line, written when it ends\n"
    "  --timeout S     end after S seconds (default: never)\n";

volatile sig_atomic_t stop_signal = 0;

void on_stop(int signal_number) {
  stop_signal = signal_number;
}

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
  int errors = 0;
  bool silent = false, call = false, at_start_on_line = false;
  std::string record, link;
  double timeout_s = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (auto status =
            rv::help_or_version(a, "rellavox-modem", [](std::FILE* to) { std::fputs(kUsage, to); }))
      return *status;
    const bool has_value = i + 1 < argc;
    if (a == "--call" || a == "--answer") {
      call = true;
      at_start_on_line = a == "--call";
    } else if (a == "--no-echo") {
      options.stored.echo = false;
    } else if (a == "--echo") {
      options.stored.echo = true;  // the factory state, as without options
    } else if (a == "--numeric") {
      options.stored.verbose = false;
    } else if (a == "--silent") {
      silent = true;
    } else if (a == "--error" && has_value) {
      errors = std::atoi(argv[++i]);
    } else if (a == "--record" && has_value) {
      record = argv[++i];
    } else if (a == "--link" && has_value) {
      link = argv[++i];
    } else if (a == "--timeout" && has_value) {
      timeout_s = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "rellavox-modem: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  std::string why;
  std::optional<rv::PtyMaster> pty = rv::open_pty_master(&why);
  if (!pty) {
    std::fprintf(stderr, "rellavox-modem: no pseudo-terminal: %s\n", why.c_str());
    return 1;
  }
  if (!link.empty()) {
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(pty->slave_path, link, ec);
    if (ec) {
      std::fprintf(stderr, "rellavox-modem: cannot link %s: %s\n", link.c_str(),
                   ec.message().c_str());
      rv::close_pty_master(*pty);
      return 1;
    }
  }
  std::printf("%s\n", pty->slave_path.c_str());
  std::fflush(stdout);
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);

  rv::HayesCore core(options);
  core.error_next(errors);
  core.set_silent(silent);
  const std::int64_t start = now_ms();
  if (call) {
    core.set_directory([](const std::string&) {
      return rv::DialPlan{rv::DialPlan::Kind::answers, 2};
    });
    if (at_start_on_line) core.start_connected(options.speed, 0);
  }
  rv::RawTerminal caller_keys(call ? 0 : -1);
  const std::int64_t end = timeout_s > 0 ? start + static_cast<std::int64_t>(timeout_s * 1000) : -1;
  while (stop_signal == 0) {
    const std::int64_t now = now_ms() - start;
    if (end >= 0 && now_ms() >= end) break;
    core.advance_to(now);
    for (const auto& e : core.take_effects()) {
      if (e.kind == rv::HayesCore::Effect::Kind::to_dte) write_all(pty->master, e.bytes);
      if (e.kind == rv::HayesCore::Effect::Kind::to_party && call) write_all(1, e.bytes);
    }
    int wait = 50;
    if (auto d = core.next_deadline()) wait = static_cast<int>(std::max<std::int64_t>(0, *d - now));
    pollfd fds[2] = {{pty->master, POLLIN, 0}, {0, POLLIN, 0}};
    if (::poll(fds, 2, std::min(wait, 50)) < 0) continue;  // a signal: the loop looks again
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char keys[256];
      const ssize_t n = ::read(0, keys, sizeof keys);
      if (n <= 0) break;
      if (call)
        core.from_party(std::string_view(keys, static_cast<std::size_t>(n)), now_ms() - start);
    }
    if (fds[0].revents & POLLIN) {
      char buf[256];
      const ssize_t n = ::read(pty->master, buf, sizeof buf);
      for (ssize_t k = 0; k < n; ++k)
        core.from_dte(static_cast<std::uint8_t>(buf[k]), now_ms() - start);
      if (n < 0) ::poll(nullptr, 0, 10);  // no program on the pty yet (or any more)
    } else if (fds[0].revents & POLLHUP) {
      ::poll(nullptr, 0, 10);
    }
  }
  if (!record.empty()) {
    std::ofstream out(record);
    for (const std::string& l : core.command_lines()) out << l << "\n";
  }
  if (!link.empty()) {
    std::error_code ec;
    std::filesystem::remove(link, ec);
  }
  rv::close_pty_master(*pty);
  return 0;
}
