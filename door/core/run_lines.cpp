// The run's lines: the one serial line of the run carries the caller's call, the modem's
// commands and the called-back caller's call, so the caller's line, the called-back
// caller's line and the modem channel are all over it. What the lines ask of the run is
// answered from the run's state.
#include "door/core/door.h"

namespace rv {

namespace {

constexpr double kPcpCallLimitS = 65.0;

}  // namespace

void Door::use_line(std::unique_ptr<SerialLine> opened) {
  modem_.reset();
  called_back_line_ = nullptr;
  caller_line_.reset();
  line_ = std::move(opened);
  LineRun& run = *this;
  caller_line_ = std::make_unique<CallerLine>(line_.get(), platform_, run);
  called_back_line_ = caller_line_.get();
  modem_ = std::make_unique<ModemChannel>(*called_back_line_, platform_, config_, options_, run);
}

std::unique_ptr<SerialLine> Door::release_line() {
  std::unique_ptr<SerialLine> given = std::move(line_);
  use_line(nullptr);
  return given;
}

CallerLine& Door::caller_now() {
  return progress_.caller_call_dropped() || progress_.on_dial_line() ? *called_back_line_
                                                                     : *caller_line_;
}

CallerTerms Door::caller_terms() const {
  return CallerTerms{.baud = caller_.baud,
                     .ansi = caller_.ansi,
                     .log_hour = caller_.log_hour,
                     .log_min = caller_.log_min,
                     .limit_hour = caller_.limit_hour,
                     .limit_min = caller_.limit_min,
                     .start_hour = start_time_.tm_hour,
                     .start_min = start_time_.tm_min};
}

EndReason Door::carrier_lost_while_sending() const {
  return progress_.farewell_reason().value_or(EndReason::carrier_lost_sending);
}

// While an outdial call is up, the run ends once more than 65 seconds have passed since it
// connected (its way out logs off the network).
void Door::check_outdial_clock() {
  if (!outdial_.open()) return;
  outdial_.checked(platform_.clock.time());
  if (static_cast<double>(outdial_.seconds_checked()) > kPcpCallLimitS)
    end_run(0, EndReason::pcp_clock_expired);
}

}  // namespace rv
