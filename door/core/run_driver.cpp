// The run from start to end: start-up (screen, configuration, port, start time, password),
// then online and the callback, the end caught, and a stop by signal.
#include <algorithm>
#include <cerrno>
#include <string>

#include "common/config_needs.h"
#include "common/node_dir.h"
#include "door/caller/no_dial_list.h"  // what Door holds, for its destructor
#include "door/core/door.h"

namespace rv {

// Bytes the line gathers go out before the door waits for anything, so every wait
// (a pause, a key, a modem answer, room to send) starts with the line's queue handed over.
Door::Door(Platform given, DoorSetup setup)
    : stoppable_clock_(given.clock, given.stop),
      platform_{given.screen,     given.keyboard,
                stoppable_clock_, given.std_out,
                given.open_line,  std::move(given.node_dir),
                given.stop,       std::move(given.open_line_request)},
      options_(std::move(setup.options)),
      files_(setup.files),
      command_runner_(setup.command_runner),
      user_scan_layout_(setup.user_scan_layout),
      config_(setup.config),
      password_(setup.password),
      start_time_(setup.start_time),
      history_node_(std::move(setup.history_node)),
      history_lock_clock_(setup.history_lock_clock),
      processes_(setup.processes),
      caller_(std::move(setup.caller)),
      verdicts_(setup.verdicts) {
  progress_.set_calling_back(setup.calling_back);
  if (setup.callers_call_dropped) progress_.drop_caller_call();
  if (setup.outdial_connected_at != 0) outdial_.connected(setup.outdial_connected_at);
  // On the platform's own clock, so a wait on it outside the door (a test's) flushes too.
  use_line(nullptr);  // no line until start-up opens it
  stoppable_clock_.inner().set_before_wait([this] {
    if (line_) line_->flush_output();
    if (dial_serial_) dial_serial_->flush_output();
  });
}

Door::~Door() {
  stoppable_clock_.inner().set_before_wait(nullptr);
}

std::filesystem::path Door::node_file(const char* file_name) {
  NodeFile file = resolve_node_file(platform_.node_dir, file_name);
  std::string notice = spelling_notice(file);
  if (!notice.empty() && std::find(spellings_told_.begin(), spellings_told_.end(), file_name) ==
                             spellings_told_.end()) {
    spellings_told_.emplace_back(file_name);
    platform_.screen.put(notice);
    platform_.screen.put("\r\n");
  }
  return file.path;
}

int Door::run() {
  RunEnd end{};
  try {
    start_up();
    online();
    callback();  // ends the run on every path
  } catch (const RunEnd& reported) {
    end = reported;
  } catch (const StopRequested& stop) {
    end = stopped(stop.signal_number);
  }
  end = leave(end);
  ended_ = end;
  record_run_end(end);
  return end.code;
}

LineOpenResult Door::open_caller_line() {
  if (lines_.caller == CallerLineKind::com_port) return platform_.open_line(config_.port);
  if (!platform_.open_line_request)
    return {nullptr, "This door cannot open " + caller_line_name(lines_, config_.port)};
  LineRequest request;
  request.kind = lines_.caller == CallerLineKind::socket ? LineRequest::Kind::socket
                                                         : LineRequest::Kind::stdio;
  request.fd = lines_.socket_fd;
  return platform_.open_line_request(request);
}

// The door's own modem: opened right after the caller's line, with the same messages.
void Door::open_dial_line() {
  LineOpenResult opened = platform_.open_line_request
                              ? platform_.open_line_request(*lines_.dial)
                              : LineOpenResult{nullptr, "This door cannot open a dial line"};
  if (!opened.line) {
    platform_.std_out.write("\n\r" + opened.error + "\n\r");
    log_outside_text("Door could not start: ", opened.error);
    end_run(exit_code::line_not_opened, EndReason::line_not_opened);
  }
  use_dial_line(std::move(opened.line));
  if (!opened.notice.empty()) {
    platform_.screen.put(opened.notice + "\r\n");
    platform_.std_out.report("rellavox: " + opened.notice);
  }
  dial_serial_->set_notice_handler([this](const std::string& text) {
    platform_.screen.put(text);
    platform_.screen.put("\r\n");
    platform_.std_out.report("rellavox: " + text);
  });
}

void Door::start_up() {
  platform_.screen.clrscr();
  caller_now().set_local_echo(true);
  caller_now().clear_colour();
  const std::int64_t run_started_at = platform_.clock.time();
  start_time_ = platform_.clock.local_time(run_started_at);
  history_run_.started = run_started_at;
  verdicts_.own_record_seen = {false, false};
  platform_.std_out.write("\033[2J");
  progress_.set_calling_back(false);

  std::string why;
  if (!read_config_file(node_file(kConfigFileName), config_, &why, *files_)) {
    const int error_number = errno;
    platform_.std_out.write("\n\r\n\rNO CONFIGURATION FILE !!!!!!\n\r");
    report_not_opened(kConfigFileName, error_number, "make one with rellset in that directory");
    platform_.clock.sleep_s(3);
    // Only a file that is not there is the plain end; one that is there and cannot be read
    // means the door could not do its job. There is no log path to tell it to.
    if (error_number == ENOENT) end_run(exit_code::ran, EndReason::no_config);
    end_run(exit_code::config_unreadable, EndReason::config_unreadable);
  }

  // A configuration still as rellset creates it, or one missing a setting every callback
  // needs: said on the local screen and standard error; the run goes on as it would.
  if (const std::string needs = settings_still_needed_notice(config_); !needs.empty()) {
    platform_.screen.put(needs + "\r\n");
    platform_.std_out.report("rellavox: " + needs);
  }

  const auto [comm_type, handle] = drop_file_comm_line();
  lines_ = plan_lines(options_, comm_type, handle);
  if (!lines_.refused.empty()) {
    platform_.std_out.write("\n\r" + lines_.refused + "\n\r");
    log_outside_text("Door could not start: ", lines_.refused);
    end_run(exit_code::line_not_opened, EndReason::no_dial_line);
  }

  // The port table has four entries; any other port would index past it.
  if (lines_.caller == CallerLineKind::com_port && (config_.port < 1 || config_.port > 4)) {
    platform_.std_out.write(
        "\n\rCOM Port " + std::to_string(config_.port) +
        " in RELLAVOX.CFG is not valid: it must be 1 to 4. Set it with RELLSET.\n\r");
    log_text("Door could not start: COM Port %d in RELLAVOX.CFG is not 1 to 4", config_.port);
    end_run(exit_code::bad_port, EndReason::bad_port);
  }

  password_ = make_password();

  LineOpenResult opened = open_caller_line();
  if (!opened.line) {
    platform_.std_out.write("\n\r" + opened.error + "\n\r");
    log_outside_text("Door could not start: ", opened.error);
    end_run(exit_code::line_not_opened, EndReason::line_not_opened);
  }
  use_line(std::move(opened.line));
  // The run goes on: the lock may be a BBS's own way of holding the device.
  if (!opened.notice.empty()) {
    platform_.screen.put(opened.notice + "\r\n");
    platform_.std_out.report("rellavox: " + opened.notice);
  }
  // A notice about the line is soon drawn over by the banner: standard error keeps it.
  line_->set_notice_handler([this](const std::string& text) {
    platform_.screen.put(text);
    platform_.screen.put("\r\n");
    platform_.std_out.report("rellavox: " + text);
  });
  if (lines_.two_lines()) open_dial_line();
  modem().choose_carrier_source();
  if (modem().carrier_by_results()) {
    const std::string source =
        options_.carrier == CarrierSource::results
            ? " (--carrier results)"
            : " has no carrier signal (a pty, or a network port that reports "
              "none)";
    const std::string port = two_lines() ? "The dial line " + lines_.dial->device
                                         : "COM Port " + std::to_string(config_.port);
    const std::string text =
        port + source + ": the door judges the carrier by the modem's result codes";
    platform_.screen.put(text + "\r\n");
    platform_.std_out.report("rellavox: " + text);
  }
}

}  // namespace rv
