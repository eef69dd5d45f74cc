// A request from outside that the run stop now (a signal from the BBS or the sysop), and
// its number. As a WaitSource it is ready once a stop has been requested, so a wait that
// watches it ends at once; the stop signals' backend names the read end of its self-pipe,
// a simulated one the virtual moment of its request.
#pragma once

#include "common/platform/wait_source.h"

namespace rv {

class StopRequest : public WaitSource {
 public:
  // The number of the signal that asked for the stop; 0 while none has.
  virtual int signal_number() const = 0;
  // The stop has been seen: the descriptor is drained, so later waits do not end at once
  // because of it (the request itself stays recorded).
  virtual void acknowledge() {}

  bool ready() override { return signal_number() != 0; }
};

}  // namespace rv
