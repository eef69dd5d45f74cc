// The carrier watch thread: TIOCMIWAIT on carrier detect turned into an eventfd a wait can
// sleep on.
#include "common/platform/posix/carrier_watch.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace rv {

namespace {

constexpr int kStopSignal = SIGURG;

void interrupt_only(int) {}

// The stop signal interrupts the thread's wait instead of being ignored (its default).
// Installed once, and only over the default: a handler someone else set stays.
void install_stop_handler() {
  static const bool installed = [] {
    struct sigaction before {};
    if (::sigaction(kStopSignal, nullptr, &before) == 0 && before.sa_handler == SIG_DFL &&
        !(before.sa_flags & SA_SIGINFO)) {
      struct sigaction ours {};
      ours.sa_handler = interrupt_only;
      sigemptyset(&ours.sa_mask);
      ours.sa_flags = 0;  // no SA_RESTART: the wait must end
      ::sigaction(kStopSignal, &ours, nullptr);
    }
    return true;
  }();
  (void)installed;
}

}  // namespace

bool CarrierWatch::start(int tty_fd) {
  if (thread_.joinable()) return true;
  event_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (event_fd_ < 0) return false;
  install_stop_handler();
  stopping_ = false;
  failed_ = false;
  gone_ = false;
  // The thread starts with every signal blocked, so that the signals meant for the door
  // (a stop, a terminal's) keep going to the door's own thread.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  bool started = true;
  try {
    thread_ = std::thread([this, tty_fd] { watch(tty_fd); });
  } catch (const std::system_error&) {
    started = false;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!started) {
    ::close(event_fd_);
    event_fd_ = -1;
  }
  return started;
}

void CarrierWatch::watch(int tty_fd) {
  // Only the stop signal reaches this thread.
  sigset_t stop_set;
  sigemptyset(&stop_set);
  sigaddset(&stop_set, kStopSignal);
  ::pthread_sigmask(SIG_UNBLOCK, &stop_set, nullptr);
  const std::uint64_t one = 1;
  while (!stopping_) {
    const int rc = ::ioctl(tty_fd, TIOCMIWAIT, TIOCM_CD);
    if (stopping_) break;
    if (rc == 0) {
      (void)!::write(event_fd_, &one, sizeof one);
    } else if (errno != EINTR) {
      // Not known to this driver (or the port went away): the line looks for itself, and
      // the wait in progress is woken to learn so.
      failed_ = true;
      (void)!::write(event_fd_, &one, sizeof one);
      break;
    }
  }
  gone_ = true;
}

void CarrierWatch::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    // The signal may come just before the thread enters its wait: then it is sent again.
    while (!gone_) {
      ::pthread_kill(thread_.native_handle(), kStopSignal);
      for (int i = 0; i < 20 && !gone_; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    thread_.join();
  }
  if (event_fd_ >= 0) ::close(event_fd_);
  event_fd_ = -1;
}

void CarrierWatch::drain() {
  if (event_fd_ < 0) return;
  std::uint64_t count;
  while (::read(event_fd_, &count, sizeof count) > 0) {
  }
}

}  // namespace rv
