// dial_probe: the door's own dial step on port 1 (RELLAVOX_COM1 names the device): sends
// the dial line given as the first argument through the run's command exchange (a dial:
// progress lines read past, the answer waited for up to --dial-wait, default 60 s), then
// judges the carrier as a run does and says what a run would record. Prints one fact a
// line:
//   OPEN ok | OPEN failed: <reason>;  CARRIER FROM results|line;  ANSWER <text>;
//   CONNECTED 0|1;  FAILURE <what the history's end reason would add>;  END <reason>
// Every wait is the door's own, on the real clock.
#include <cstdio>
#include <string>

#include "common/platform/no_keyboard.h"
#include "common/platform/posix/port_map.h"
#include "common/platform/posix/system_clock.h"
#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "common/visible_text.h"
#include "door/core/door.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dial_probe DIAL_LINE [WAIT_S]\n");
    return 2;
  }
  rv::Screen screen;
  rv::NoKeyboard keyboard;
  rv::SystemClock clock;
  rv::StringStdOut out;
  rv::DoorSetup remote;
  remote.caller.baud = 2400;
  remote.calling_back = true;
  if (argc > 2) remote.options.dial_wait_s = std::atoi(argv[2]);
  rv::Door door(rv::Platform{screen, keyboard, clock, out, rv::open_port, "."}, remote);
  rv::LineOpenResult opened = rv::open_port(1);
  if (!opened.line) {
    std::printf("OPEN failed: %s\n", opened.error.c_str());
    return 1;
  }
  std::printf("OPEN ok\n");
  door.use_line(std::move(opened.line));
  door.modem().choose_carrier_source();
  door.caller_now().set_results_call_up(false);  // no call is up before the dial
  std::printf("CARRIER FROM %s\n", door.modem().carrier_by_results() ? "results" : "line");
  const std::string dial = argv[1];
  door.note_dial_line(dial);
  try {
    door.modem().command_out(dial + "\r\n", true);
  } catch (const rv::RunEnd& end) {
    std::printf("END %s\n", std::string(rv::to_string(end.why)).c_str());
    std::fflush(stdout);
    return 1;
  }
  door.note_dial_answer();
  std::printf("ANSWER %s\n", rv::visible_text(door.modem().last_answer()).c_str());
  const bool connected = door.modem().carrier_after_dial();
  std::printf("CONNECTED %d\n", connected ? 1 : 0);
  if (!connected) std::printf("FAILURE %s\n", door.dial_failure_text().c_str());
  std::fflush(stdout);
  return 0;
}
