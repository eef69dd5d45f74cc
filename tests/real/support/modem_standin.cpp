// Starting and talking to the modem stand-in process for the real network serial port
// tests.
#include "real/support/modem_standin.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace rv::test {

// Launches the Python modem script as a child process wired to two pipes: one stays open as its
// control input, the other carries its first output line, which must give the port. Construction
// blocks until that line arrives, the child closes its output or ten seconds pass, and the port
// stays 0 without it. From then on commands go down the pipe, and results come back through the
// log file, which is read afresh on each query.
ModemStandIn::ModemStandIn(const std::vector<std::string>& extra_args) {
  int to_child[2], from_child[2];
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return;
  std::string script = std::string(RELLAVOX_SOURCE_DIR) + "/tests/real/modem_standin.py";
  std::string log = (dir_ / "events.log").string();
  std::vector<std::string> args = {"/usr/bin/python3", script, "--log", log, "--timeout", "60"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of args, so args must not change between here and execv.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    ::close(to_child[1]);
    ::close(from_child[0]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  control_fd_ = to_child[1];
  // The first line says which port the server listens on.
  std::string first;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (first.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd p{from_child[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c[64];
    ssize_t n = ::read(from_child[0], c, sizeof c);
    if (n <= 0) break;
    first.append(c, static_cast<std::size_t>(n));
  }
  ::close(from_child[0]);
  // "PORT 40123\n" gives 40123, since atoi stops at the newline.
  if (first.rfind("PORT ", 0) == 0) port_ = std::atoi(first.c_str() + 5);
}

ModemStandIn::~ModemStandIn() {
  if (control_fd_ >= 0) ::close(control_fd_);
  // A failed fork leaves -1 here, and kill(-1) would signal every process the user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

void ModemStandIn::control(const std::string& line) {
  std::string l = line + "\n";
  if (::write(control_fd_, l.data(), l.size()) < 0) return;
}

std::vector<std::string> ModemStandIn::log() const {
  std::vector<std::string> lines;
  std::ifstream in(dir_ / "events.log");
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

bool ModemStandIn::has_log(const std::string& line) const {
  auto l = log();
  return std::find(l.begin(), l.end(), line) != l.end();
}

bool ModemStandIn::wait_for_log(const std::string& line, int timeout_ms) const {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The log is checked before the clock, so even a timeout of 0 looks once.
  do {
    if (has_log(line)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

}  // namespace rv::test
