// A door over simulated backends in a temporary node directory: virtual clock, simulated
// line, scripted keyboard, the screen model and a captured standard output.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "common/config_record.h"
#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "door/core/door.h"
#include "door/core/door_setup.h"
#include "harness/temp_dir.h"
#include "sim/scripted_keyboard.h"
#include "sim/sim_line.h"
#include "sim/sim_stop.h"
#include "sim/virtual_clock.h"

namespace rv {
// Failure messages name the reason a run ended, not its number.
inline void PrintTo(EndReason why, std::ostream* os) {
  *os << to_string(why);
}

// A number's class by the name the callback history gives it ("local", "PC Pursuit").
inline void PrintTo(NumberClass number_class, std::ostream* os) {
  *os << route_name(number_class);
}
}  // namespace rv

namespace rv::test {

// Runs a routine; returns the exit code if it ended the run, nothing if it returned.
inline std::optional<int> exit_code_of(const std::function<void()>& routine) {
  try {
    routine();
  } catch (const RunEnd& e) {
    return e.code;
  }
  return std::nullopt;
}

// Runs a routine; returns how it ended the run, nothing if it returned.
inline std::optional<RunEnd> end_of(const std::function<void()>& routine) {
  try {
    routine();
  } catch (const RunEnd& e) {
    return e;
  }
  return std::nullopt;
}

// Runs a routine as a stage of the door's run: an end it reports takes its way out (the
// network log-off, the farewell, the on-hook after a stop) as run() gives it. Returns how
// the run then ended, nothing if the routine returned.
inline std::optional<RunEnd> end_of(Door& door, const std::function<void()>& routine) {
  try {
    routine();
  } catch (const RunEnd& e) {
    return door.leave(e);
  } catch (const StopRequested& s) {
    return door.leave(door.stopped(s.signal_number));
  }
  return std::nullopt;
}

inline std::optional<int> exit_code_of(Door& door, const std::function<void()>& routine) {
  std::optional<RunEnd> end = end_of(door, routine);
  if (!end) return std::nullopt;
  return end->code;
}

// The run is built the first time a test uses door(), from what setup() holds by then; a
// change to the setup after that would be lost, so it is refused.
struct DoorHarness {
  explicit DoorHarness(std::int64_t start = VirtualClock::at(2026, 12, 22, 20, 0),
                       DoorSetup given = {})
      : clock(start),
        keyboard(&clock, true),
        sim_line(std::make_unique<SimLine>(clock)),
        line(sim_line.get()),
        setup_(std::move(given)) {}
  DoorHarness(const DoorHarness&) = delete;
  DoorHarness& operator=(const DoorHarness&) = delete;

  // What the run is built with.
  DoorSetup& setup() {
    if (door_) throw std::logic_error("the run is built already: change its setup before door()");
    return setup_;
  }
  Door& door() {
    if (!door_) {
      door_.emplace(Platform{screen, keyboard, clock, out,
                             [this](int port) {
                               opened_port = port;
                               if (!sim_line) return LineOpenResult{nullptr, "line already open"};
                               return LineOpenResult{std::move(sim_line), ""};
                             },
                             dir.path(), &stop, open_line_request},
                    setup_);
      if (attach_line_) door_->use_line(std::move(sim_line));
    }
    return *door_;
  }
  const Door& door() const { return const_cast<DoorHarness*>(this)->door(); }
  // The harness's screen, keyboard, clock and node directory, and a COM1 whose device is
  // missing: a run built on it cannot open its port.
  Platform platform_without_port() {
    return Platform{screen,
                    keyboard,
                    clock,
                    out,
                    [](int) {
                      return LineOpenResult{
                          nullptr, "Cannot open COM1 device /dev/ttyS0: No such file or directory"};
                    },
                    dir.path()};
  }

  void write_config(const DoorConfig& c) {
    auto bytes = encode_config(c);
    dir.write(kConfigFileName, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }

  // A configuration that lets a run go on: port 1, everything else zero.
  static DoorConfig basic_config() {
    DoorConfig c;
    c.port = 1;
    return c;
  }

  // Port 1 and the four modem strings every callback sends: nothing a run needs is missing.
  static DoorConfig complete_config() {
    DoorConfig c = basic_config();
    set_text(c.init_string, "ATE0V1");
    set_text(c.hang_string, "ATH0");
    set_text(c.dial_string, "ATDT");
    set_text(c.off_string, "ATH1");
    return c;
  }

  // The caller a run reads from the drop file in the node directory now, for a run built
  // with them (changed on the way, as a validation changes them).
  Caller caller_from_drop_file() {
    Door reader(Platform{screen, keyboard, clock, out, nullptr, dir.path()});
    reader.read_drop_file();
    return reader.caller();
  }

  // Gives the door its line without running start-up (for tests of single routines), as
  // soon as it is built.
  void attach_line() {
    attach_line_ = true;
    if (door_ && sim_line) door_->use_line(std::move(sim_line));
  }

  // Runs a routine as a stage of the run; returns the exit code if it ended the run.
  std::optional<int> call(const std::function<void()>& routine) {
    return exit_code_of(door(), routine);
  }

  TempDir dir;
  VirtualClock clock;
  Screen screen;
  ScriptedKeyboard keyboard;
  StringStdOut out;
  std::unique_ptr<SimLine> sim_line;
  SimLine* line;  // stays valid once the door owns it
  std::optional<int> opened_port;
  SimStop stop;  // a test's stand-in for SIGTERM, SIGHUP and SIGINT
  // Opens a line a run asks for by kind (a socket, standard I/O, the dial line); set before
  // door() builds the run.
  std::function<LineOpenResult(const LineRequest&)> open_line_request;

 private:
  DoorSetup setup_;
  bool attach_line_ = false;
  std::optional<Door> door_;
};

// A remote caller at 2400 bps on the simulated line, who logged in at 20:00 with an hour's
// limit; the clock reads 20:00:00 unless a test starts it elsewhere. The door logs to
// door.log in the node directory. For tests of single routines.
struct RemoteCaller : DoorHarness {
  explicit RemoteCaller(std::int64_t start = VirtualClock::at(2026, 12, 22, 20, 0))
      : DoorHarness(start, remote_setup()) {
    attach_line();
  }
  static DoorSetup remote_setup() {
    DoorSetup s;
    s.caller.baud = 2400;
    s.caller.log_hour = 20;
    s.caller.limit_hour = 1;
    set_text(s.config.log_file, "door.log");
    return s;
  }
  std::string screen_text() const {
    std::string s;
    for (int y = 1; y <= Screen::kRows; ++y) s += screen.row_text(y);
    return s;
  }
  std::string log() const { return dir.exists("door.log") ? dir.read("door.log") : ""; }
};

}  // namespace rv::test
