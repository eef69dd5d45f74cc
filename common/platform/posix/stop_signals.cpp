// SIGTERM, SIGHUP and SIGINT turned into a request that the run stop; a second one ends
// the program at once.
#include "common/platform/posix/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iterator>
#include <stdexcept>

#include "common/platform/posix/port_settings_keeper.h"
#include "common/platform/posix/raise_default.h"

namespace rv {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// State the handler touches: fixed storage, async-signal-safe calls only.
volatile sig_atomic_t g_signal = 0;
int g_pipe[2] = {-1, -1};
struct sigaction g_before[std::size(kStopSignals)];
bool g_installed[std::size(kStopSignals)] = {};
bool g_exists = false;

void end_at_once(int sig) {
  put_back_port_settings_now();
  std::size_t i = 0;
  while (i < std::size(kStopSignals) && kStopSignals[i] != sig) ++i;
  if (i < std::size(kStopSignals)) {
    const struct sigaction& before = g_before[i];
    if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL &&
        before.sa_handler != SIG_IGN)
      before.sa_handler(sig);  // the terminal's way out: it raises the signal again
  }
  raise_with_default_action(sig);
  ::_exit(128 + sig);
}

void on_stop_signal(int sig) {
  if (g_signal != 0) end_at_once(sig);
  const int saved_errno = errno;
  g_signal = sig;
  const char byte = 1;
  ssize_t ignored = ::write(g_pipe[1], &byte, 1);  // a full pipe already wakes every wait
  (void)ignored;
  errno = saved_errno;
}

}  // namespace

StopSignals::StopSignals() {
  if (g_exists) throw std::logic_error("only one StopSignals at a time");
  if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_pipe[0] = g_pipe[1] = -1;
  g_exists = true;
  g_signal = 0;
  struct sigaction ours {};
  ours.sa_handler = on_stop_signal;
  sigemptyset(&ours.sa_mask);
  for (int sig : kStopSignals) sigaddset(&ours.sa_mask, sig);  // one handler at a time
  ours.sa_flags = 0;  // no SA_RESTART: a wait in poll() ends and looks
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], nullptr, &g_before[i]);
    if (g_before[i].sa_handler == SIG_IGN && !(g_before[i].sa_flags & SA_SIGINFO)) continue;
    ::sigaction(kStopSignals[i], &ours, nullptr);
    g_installed[i] = true;
  }
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    if (g_installed[i]) ::sigaction(kStopSignals[i], &g_before[i], nullptr);
    g_installed[i] = false;
  }
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  g_exists = false;
}

int StopSignals::signal_number() const {
  return g_signal;
}

void StopSignals::acknowledge() {
  char drain[64];
  while (g_pipe[0] >= 0 && ::read(g_pipe[0], drain, sizeof drain) > 0) {
  }
}

int StopSignals::poll_fd() const {
  return g_pipe[0];
}

}  // namespace rv
