// The door's run as the rellavox program runs it, on the clock it is given: the caller on
// standard input and output (--stdio), with no local screen or keyboard and the door's own
// messages on standard error; or the terminal as the local screen and keyboard, put back on
// every way out. Stop signals end the run in order. Returns the exit code.
#pragma once

#include "common/platform/clock.h"
#include "door/terms/door_options.h"

namespace rv {

int run_door_program(const DoorOptions& options, Clock& clock);

}  // namespace rv
