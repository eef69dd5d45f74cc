// Which lines a run uses. The caller is on the COM port of the configuration, on a telnet
// connection the BBS lends as a socket (DOOR32.SYS comm type 2, the handle on line 2), or on
// standard input and output (--stdio). The door calls back on the caller's own line (one
// line: the BBS's modem), or on a dial line of its own (--dial, RELLAVOX_DIAL): a caller on a
// socket or standard I/O can only be called back there.
#pragma once

#include <optional>
#include <string>

#include "common/platform/line_request.h"
#include "door/terms/door_options.h"

namespace rv {

enum class CallerLineKind { com_port, socket, stdio };

struct LinePlan {
  CallerLineKind caller = CallerLineKind::com_port;
  int socket_fd = -1;
  // The door's own modem; none: the callback goes out on the caller's line.
  std::optional<LineRequest> dial;
  // Why no run can go on with these lines (one sentence saying what to set); empty if one can.
  std::string refused;

  bool two_lines() const { return dial.has_value(); }
};

// comm_type and handle as DOOR32.SYS gives them (-1: another drop file, or not given).
LinePlan plan_lines(const DoorOptions& options, int comm_type, long handle);

// "the telnet connection (socket 5)", "standard input and output", "COM1", for the history
// and the local screen.
std::string caller_line_name(const LinePlan& plan, int port);

// The run's lines as the history names them: "COM1" for one line, "socket 7 + dial
// /dev/ttyUSB1" (or "stdio + dial ...", "COM1 + dial ...") for two.
std::string history_line_names(const LinePlan& plan, int port);

}  // namespace rv
