// Keys from the caller or the local keyboard (read_key), the carrier, and the clocks that
// bound every wait for a key: the caller's time limit, inactivity, and the outdial call's
// limit.
//
// Every wait blocks in the platform until a byte arrives, the line changes, a key is
// pressed or the next deadline passes; then the loop looks at everything again.
#include <algorithm>
#include <limits>

#include "door/line/caller_line.h"
#include "door/line/line_clocks.h"
#include "door/line/wait_pacer.h"

namespace rv {

namespace {

constexpr std::int16_t kLocalTimeLeft = 35;

}  // namespace

// Minutes left of the caller's time limit, from the login time and the clock's hour and
// minute (seconds are not counted). A local caller always has 35.
void CallerLine::update_time_left() {
  run_.check_outdial_clock();
  const CallerTerms caller = run_.caller_terms();
  if (caller.baud == 0) {
    time_left_ = kLocalTimeLeft;
    return;
  }
  time_of_day_now_ = clock_.time_of_day();
  int hours = caller.log_hour + caller.limit_hour - time_of_day_now_.hour;
  if (time_of_day_now_.hour < caller.log_hour) hours -= 24;  // midnight has passed since the login
  int minutes = caller.log_min + caller.limit_min - time_of_day_now_.minute;
  // Kept in range: a huge limit must not wrap round to "no time left".
  int left = std::clamp(hours * 60 + minutes, int{std::numeric_limits<std::int16_t>::min()},
                        int{std::numeric_limits<std::int16_t>::max()});
  time_left_ = static_cast<std::int16_t>(left);
}

// The line's carrier detect, or on a line without one what the modem's result codes said.
bool CallerLine::carrier_present() {
  if (!line_) return false;
  if (carrier_by_results_) return results_call_up_ && !line_->gone();
  return line_->carrier();
}

void CallerLine::purge_input() {
  lf_may_follow_ = false;
  no_carrier_watch_.clear();
  clock_.delay_ms(250);
  if (line_) line_->purge_input();
}

// The end of a wait for a key: the carrier went, or the caller's time ran out.
void CallerLine::end_wait(EndReason why) {
  if (!carrier_present()) end_on_lost_carrier();
  if (why == EndReason::time_limit) report_time_used_up();
  end_run(0, why);
}

void CallerLine::end_on_lost_carrier() {
  screen_.put("\r\nCARRIER LOST\n\r");
  if (line_) line_->discard_output();
  end_run(0, EndReason::carrier_lost);
}

// One key (the result): from the local keyboard only for a local caller; otherwise from
// the caller or the local keyboard, while watching the carrier, the time limit and the
// caller's inactivity (warning at the second change of the clock's minute, end at the
// third). ESC on the local keyboard ends the run through the farewell.
std::uint8_t CallerLine::read_key() {
  update_time_left();
  std::uint8_t data_in = 0xFF;
  std::uint8_t minute = time_of_day_now_.minute;
  int minute_changes = 0;

  auto take_local_key = [&] {
    data_in = local_key_read();
    screen_.put_char(data_in);
    if (data_in == kEsc) end_run(0, EndReason::local_esc);  // its way out is the farewell
  };

  if (at_local_keyboard()) {
    WaitPacer pacer(clock_);
    while (!local_key_waiting()) {
      // Nobody could ever answer a local caller without a local keyboard: there is none,
      // or its terminal went away during the wait (a wait on it would never end).
      if (!keyboard_.present()) {
        screen_.put("\r\nNo local keyboard to answer with: the run ends.\r\n");
        end_run(0, EndReason::no_local_keyboard);
      }
      pacer.wait(std::nullopt, {&keyboard_});
    }
    take_local_key();
    return data_in;
  }

  if (time_left_ <= 0) end_wait(EndReason::time_limit);
  const bool watch_results = carrier_by_results_ && !run_.calling_back() && line_;
  WaitSource* keyboard = keyboard_.present() ? &keyboard_ : nullptr;
  WaitPacer pacer(clock_);
  while (data_in == 0xFF) {
    update_time_left();
    run_.check_watched_line();
    if (time_of_day_now_.minute != minute) {
      minute = time_of_day_now_.minute;
      ++minute_changes;
      if (minute_changes == 2) {
        send("\n\rHey!!  Where are you ???\n\r");
        send("\a\a\a");
      }
    }
    if (!run_.calling_back() && !carrier_present()) end_wait(EndReason::carrier_lost);
    if (minute_changes >= 3) end_wait(EndReason::inactivity);
    if (time_left_ <= 0) end_wait(EndReason::time_limit);
    if (watch_results) {
      // The modem's NO CARRIER line is the end of the call, not keys.
      no_carrier_watch_.expire(clock_.now_ms());
      while (!no_carrier_watch_.has_key() && line_->data_waiting()) {
        const std::uint8_t byte = line_->receive();
        if (byte != 0xFF && no_carrier_watch_.feed(byte, clock_.now_ms())) {
          results_call_up_ = false;
          end_wait(EndReason::carrier_lost);
        }
      }
      if (no_carrier_watch_.has_key()) data_in = no_carrier_watch_.take_key();
    } else if (line_ && line_->data_waiting()) {
      data_in = line_->receive();
    }
    if (data_in == 0xFF && local_key_waiting()) take_local_key();
    if (data_in != 0xFF) break;

    std::optional<std::int64_t> deadline = next_minute_change_ms(clock_);
    if (const std::int64_t outdial = run_.outdial_started_at(); outdial != 0)
      deadline = earliest(deadline, calendar_deadline_ms(clock_, outdial + 66));
    if (watch_results) deadline = earliest(deadline, no_carrier_watch_.deadline());
    pacer.wait(deadline, {line_, keyboard, run_.watched_line()});
  }
  return data_in;
}

}  // namespace rv
