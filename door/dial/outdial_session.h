// The outdial network's call, from its connect to its log-off: when it connected (its
// clock, which the 65-second limit runs on), when that limit was last checked, and whether
// the log-off is under way (a refusal inside it does not start it again).
#pragma once

#include <cstdint>

namespace rv {

class OutdialSession {
 public:
  // The call connected at `at` (calendar seconds): its clock starts.
  void connected(std::int64_t at) { connected_at_ = at; }
  // Connected and not logged off.
  bool open() const { return connected_at_ != 0; }
  std::int64_t connected_at() const { return connected_at_; }  // 0 while none is open
  // The limit was checked at `now`; seconds_checked() is the call's age then.
  void checked(std::int64_t now) { checked_at_ = now; }
  std::int64_t checked_at() const { return checked_at_; }
  std::int64_t seconds_checked() const { return checked_at_ - connected_at_; }

  // The log-off: the clock stops at its start, so its checks cannot run it again.
  void begin_log_off() {
    logging_off_ = true;
    connected_at_ = 0;
  }
  void end_log_off() { logging_off_ = false; }
  bool logging_off() const { return logging_off_; }
  // The call is gone without a log-off (its carrier dropped).
  void lost() { connected_at_ = 0; }

 private:
  std::int64_t connected_at_ = 0, checked_at_ = 0;
  bool logging_off_ = false;
};

}  // namespace rv
