// SIGTERM, SIGHUP and SIGINT as a request that the run stop: the first one is recorded
// and written to a self-pipe (all the handler does, both async-signal-safe), so the wait
// the door is in ends and the door winds the run down in its own time (the modem back on
// hook, the port put back, a log line). A second one ends the program at once: the
// serial port's kept settings go back, and what was installed before (the terminal's way
// out, or the default action) takes the signal.
//
// A signal the parent set to be ignored (nohup) stays ignored. One StopSignals at a time;
// its destruction puts the handlers found back.
#pragma once

#include "common/platform/polled_source.h"
#include "common/platform/stop_request.h"

namespace rv {

class StopSignals : public StopRequest, public PolledSource {
 public:
  StopSignals();
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  int signal_number() const override;
  void acknowledge() override;
  int poll_fd() const override;
};

}  // namespace rv
