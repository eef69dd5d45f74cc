// Ends the process by a signal as if no handler had been set: the handler is put back to
// the default, the signal unblocked and raised again, so the parent sees the signal itself.
// Only async-signal-safe calls, for use inside a handler.
#pragma once

#include <signal.h>

namespace rv {

inline void raise_with_default_action(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

}  // namespace rv
