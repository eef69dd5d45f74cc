// Everything the door reaches the world through, handed in by main (real backends) or by
// tests and the demo (simulated ones).
#pragma once

#include <filesystem>
#include <functional>

#include "common/platform/clock.h"
#include "common/platform/keyboard.h"
#include "common/platform/line_request.h"
#include "common/platform/screen.h"
#include "common/platform/serial_line.h"
#include "common/platform/std_out.h"
#include "common/platform/stop_request.h"

namespace rv {

struct Platform {
  Screen& screen;
  Keyboard& keyboard;
  Clock& clock;
  StdOut& std_out;
  // Opens and configures serial port 1 to 4 (hardware flow control, the speed the BBS
  // set), or says why it cannot.
  std::function<LineOpenResult(int port)> open_line;
  // The node directory holding the fixed-name files (the current directory for main).
  std::filesystem::path node_dir = ".";
  // A request from outside that the run stop (main: SIGTERM, SIGHUP, SIGINT); none when
  // null. Every wait of the door also ends on it.
  StopRequest* stop = nullptr;
  // Opens a line other than the COM ports: the caller's socket or standard I/O, or the
  // door's own dial line. Null: there are none (a run that needs one cannot start).
  std::function<LineOpenResult(const LineRequest&)> open_line_request = nullptr;
};

}  // namespace rv
