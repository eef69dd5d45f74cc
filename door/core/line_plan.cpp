// The lines of a run, from the options and the drop file's comm type.
#include "door/core/line_plan.h"

#include <climits>

namespace rv {

namespace {

constexpr const char* kNameTheModem =
    "name the door's own modem with --dial PORT or RELLAVOX_DIAL (a device such as "
    "/dev/ttyUSB0, or rfc2217://HOST:PORT), and the door calls the caller back on it";

}  // namespace

LinePlan plan_lines(const DoorOptions& options, int comm_type, long handle) {
  LinePlan plan;
  if (options.dial_line)
    plan.dial =
        LineRequest{LineRequest::Kind::dial, -1, *options.dial_line, options.dial_line_origin};
  if (options.stdio_caller) {
    plan.caller = CallerLineKind::stdio;
    if (!plan.dial)
      plan.refused = std::string(
                         "--stdio puts the caller on standard input and output, where no modem "
                         "can call back: ") +
                     kNameTheModem;
    return plan;
  }
  if (comm_type != 2) return plan;
  plan.caller = CallerLineKind::socket;
  if (handle < 0 || handle > INT_MAX) {
    plan.refused =
        "DOOR32.SYS says the caller is on a telnet connection (comm type 2) but line 2 holds "
        "no socket handle: set the BBS to write the socket's descriptor there";
    return plan;
  }
  plan.socket_fd = static_cast<int>(handle);
  if (!plan.dial)
    plan.refused = std::string(
                       "DOOR32.SYS says the caller is on a telnet connection (comm type 2), where "
                       "no modem can call back: ") +
                   kNameTheModem;
  return plan;
}

std::string caller_line_name(const LinePlan& plan, int port) {
  switch (plan.caller) {
    case CallerLineKind::socket:
      return "the telnet connection (socket " + std::to_string(plan.socket_fd) + ")";
    case CallerLineKind::stdio:
      return "standard input and output";
    case CallerLineKind::com_port:
      break;
  }
  return "COM" + std::to_string(port);
}

std::string history_line_names(const LinePlan& plan, int port) {
  std::string caller = "COM" + std::to_string(port);
  if (plan.caller == CallerLineKind::socket) caller = "socket " + std::to_string(plan.socket_fd);
  if (plan.caller == CallerLineKind::stdio) caller = "stdio";
  return plan.dial ? caller + " + dial " + plan.dial->device : caller;
}

}  // namespace rv
