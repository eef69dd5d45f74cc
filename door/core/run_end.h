// Ending the door's run is one operation: end_run(code) throws RunEnd, which main catches
// to return the exit code; destructors close files and restore the terminal on the way.
#pragma once

namespace rv {

struct RunEnd {
  int code;
};

[[noreturn]] inline void end_run(int code) { throw RunEnd{code}; }

}  // namespace rv
