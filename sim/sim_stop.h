// A stop request for simulated runs: a test (or a timer on the virtual clock) requests it
// with a signal's number, and the next wait of the door ends there, as the stop signals'
// self-pipe ends a real wait.
#pragma once

#include "common/platform/stop_request.h"

namespace rv {

class SimStop : public StopRequest {
 public:
  // Records the first request; later ones change nothing.
  void request(int signal_number) {
    if (signal_ == 0) signal_ = signal_number;
  }
  int signal_number() const override { return signal_; }

 private:
  int signal_ = 0;
};

}  // namespace rv
