// What the caller's line and the modem channel ask of the run they serve. They ask each
// time, since the run settles some of it only after the line is open (the caller the drop
// file gives) and changes some as it goes (the callback, the outdial call).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/platform/wait_source.h"
#include "door/terms/run_end.h"

namespace rv {

// The caller as the line needs them: the line speed (0: a caller at the local keyboard,
// who is sent nothing), ANSI colours, the login and the time limit, and the hour and
// minute the run began.
struct CallerTerms {
  std::uint32_t baud = 0;  // bits per second; 0: the caller sits at the local keyboard
  bool ansi = false;
  int log_hour = 0, log_min = 0;
  int limit_hour = 0, limit_min = 0;
  int start_hour = 0, start_min = 0;
};

class LineRun {
 public:
  virtual CallerTerms caller_terms() const = 0;
  // The caller's call is dropped for the callback and nobody is on line yet: a carrier
  // that is missing then ends nothing by itself.
  virtual bool calling_back() const = 0;
  // Why a carrier lost while sending ends the run (the farewell's own reason, while one
  // is under way).
  virtual EndReason carrier_lost_while_sending() const = 0;
  // One entry of the activity log.
  virtual void log(std::string_view entry) = 0;
  // When the outdial call connected (calendar seconds), 0 while none is up; and its
  // limit, which ends the run once passed.
  virtual std::int64_t outdial_started_at() const = 0;
  virtual void check_outdial_clock() = 0;
  // A line beside the one in use that every wait of the line also watches (the connection
  // a caller waits on while the door calls them back on a line of its own); null: none.
  // Each time a wait wakes, check_watched_line() may end the run for what happened there.
  virtual WaitSource* watched_line() { return nullptr; }
  virtual void check_watched_line() {}

 protected:
  ~LineRun() = default;
};

}  // namespace rv
