// The door's input: keys from the caller or the local keyboard (read_key), modem answers
// (read_modem_answer), network replies (read_network_reply), and the clocks that bound every wait:
// the caller's time limit, inactivity, and the outdial call's 65 seconds.
//
// Every wait blocks in the platform until a byte arrives, the line changes, a key is
// pressed or the next deadline passes; then the loop looks at everything again.
#include <algorithm>
#include <limits>
#include <vector>

#include "common/secret_mask.h"
#include "door/core/countdown.h"
#include "door/core/door.h"
#include "door/core/wait_pacer.h"
#include "door/dial/modem_answers.h"

namespace rv {

namespace {

constexpr std::int64_t kReplySilenceMs = 3500;  // end of a network reply
constexpr std::size_t kReplyLimit = 198;        // bytes of a network reply
constexpr std::size_t kLineLimit = 199;         // bytes of a modem answer (scratch_text less NUL)
constexpr double kPcpCallLimitS = 65.0;
constexpr std::int16_t kLocalTimeLeft = 35;

// The steady-clock time at which the clock's minute next changes.
std::int64_t next_minute_change_ms(Clock& clock) {
  TimeOfDay now = clock.time_of_day();
  return clock.now_ms() + (60 - now.second) * std::int64_t{1000} - now.hund * std::int64_t{10};
}

// The steady-clock time at which calendar time reaches t (at once if it has).
std::int64_t calendar_deadline_ms(Clock& clock, std::int64_t t) {
  std::int64_t seconds = std::max<std::int64_t>(0, t - clock.time());
  std::int64_t into_second = seconds > 0 ? clock.time_of_day().hund * std::int64_t{10} : 0;
  return clock.now_ms() + seconds * 1000 - into_second;
}

std::optional<std::int64_t> earliest(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

// While an outdial call is up (outdial_connected_at set), the run ends once more than 65 seconds
// have passed since it connected (its way out logs off the network).
void Door::check_pcp_clock() {
  if (outdial_connected_at == 0) return;
  outdial_checked_at = platform.clock.time();
  if (static_cast<double>(outdial_checked_at - outdial_connected_at) > kPcpCallLimitS)
    end_run(0, EndReason::pcp_clock_expired);
}

// Minutes left of the caller's time limit, from the login time and the clock's hour and
// minute (seconds are not counted). A local caller always has 35.
void Door::update_time_left() {
  check_pcp_clock();
  if (caller_.baud == 0) {
    time_left = kLocalTimeLeft;
    return;
  }
  time_of_day_now = platform.clock.time_of_day();
  int hours = caller_.log_hour + caller_.limit_hour - time_of_day_now.hour;
  if (time_of_day_now.hour < caller_.log_hour) hours -= 24;  // midnight has passed since the login
  int minutes = caller_.log_min + caller_.limit_min - time_of_day_now.minute;
  // Kept in range: a huge limit must not wrap round to "no time left".
  int left = std::clamp(hours * 60 + minutes, int{std::numeric_limits<std::int16_t>::min()},
                        int{std::numeric_limits<std::int16_t>::max()});
  time_left = static_cast<std::int16_t>(left);
}

// The line's carrier detect, or on a line without one what the modem's result codes said.
bool Door::carrier_present() {
  if (!line) return false;
  if (carrier_by_results) return results_carrier && !line->gone();
  return line->carrier();
}

// Lets the last bytes of an answer arrive, then throws away everything unread.
void Door::purge_input() {
  lf_may_follow = false;
  no_carrier_watch.clear();
  platform.clock.delay_ms(250);
  if (line) line->purge_input();
}

// One key (the result): from the local keyboard only for a local caller; otherwise from
// the caller or the local keyboard, while watching the carrier, the time limit and the
// caller's inactivity (warning at the second change of the clock's minute, end at the
// third). ESC on the local keyboard ends the run through the farewell.
std::uint8_t Door::read_key() {
  update_time_left();
  std::uint8_t data_in = 0xFF;
  std::uint8_t minute = time_of_day_now.minute;
  int minute_changes = 0;

  auto take_local_key = [&] {
    data_in = local_key_read();
    platform.screen.put_char(data_in);
    if (data_in == kEsc) end_run(0, EndReason::local_esc);  // its way out is the farewell
  };
  // The end of a wait for a key: the carrier went, or the caller's time ran out.
  auto end_wait = [&](EndReason why) {
    if (!carrier_present()) {
      platform.screen.put("\r\nCARRIER LOST\n\r");
      why = EndReason::carrier_lost;
      if (line) line->discard_output();  // nothing unsent may reach the modem in command mode
    }
    if (why == EndReason::time_limit) report_time_used_up();
    end_run(0, why);
  };

  if (caller_.baud == 0) {
    WaitPacer pacer(platform.clock);
    while (!local_key_waiting()) {
      // Nobody could ever answer a local caller without a local keyboard: there is none,
      // or its terminal went away during the wait (a wait on it would never end).
      if (!platform.keyboard.present()) {
        platform.screen.put("\r\nNo local keyboard to answer with: the run ends.\r\n");
        end_run(0, EndReason::no_local_keyboard);
      }
      pacer.wait(std::nullopt, {&platform.keyboard});
    }
    take_local_key();
    return data_in;
  }

  if (time_left <= 0) end_wait(EndReason::time_limit);
  const bool watch_results = carrier_by_results && !callback_mode && line;
  WaitSource* keyboard = platform.keyboard.present() ? &platform.keyboard : nullptr;
  WaitPacer pacer(platform.clock);
  while (data_in == 0xFF) {
    update_time_left();
    if (time_of_day_now.minute != minute) {
      minute = time_of_day_now.minute;
      ++minute_changes;
      if (minute_changes == 2) {
        set_text(scratch_text, "\n\rHey!!  Where are you ???\n\r");
        send_scratch_text();
        set_text(scratch_text, "\a\a\a");
        send_scratch_text();
      }
    }
    if (!callback_mode && !carrier_present()) end_wait(EndReason::carrier_lost);
    if (minute_changes >= 3) end_wait(EndReason::inactivity);
    if (time_left <= 0) end_wait(EndReason::time_limit);
    if (watch_results) {
      // The modem's NO CARRIER line is the end of the call, not keys.
      no_carrier_watch.expire(platform.clock.now_ms());
      while (!no_carrier_watch.has_key() && line->data_waiting()) {
        const std::uint8_t byte = line->receive();
        if (byte != 0xFF && no_carrier_watch.feed(byte, platform.clock.now_ms())) {
          results_carrier = false;
          end_wait(EndReason::carrier_lost);
        }
      }
      if (no_carrier_watch.has_key()) data_in = no_carrier_watch.take_key();
    } else if (line && line->data_waiting()) {
      data_in = line->receive();
    }
    if (data_in == 0xFF && local_key_waiting()) take_local_key();
    if (data_in != 0xFF) break;

    std::optional<std::int64_t> deadline = next_minute_change_ms(platform.clock);
    if (outdial_connected_at != 0)
      deadline =
          earliest(deadline, calendar_deadline_ms(platform.clock, outdial_connected_at + 66));
    if (watch_results) deadline = earliest(deadline, no_carrier_watch.deadline());
    pacer.wait(deadline, {line.get(), keyboard});
  }
  return data_in;
}

// One answer line of the modem into scratch_text: the first CR or LF is dropped and opens the
// line, the next CR closes it and is kept. Bytes past 199 are dropped up to that CR. A CR
// that would open the line after text that is a numeric result code (V0: "0" CR) or the
// command's echo closes it instead: nothing else ever follows them on their line. The
// whole answer must be in within the wait (from `asked_ms`, when one wait covers several
// lines; from now otherwise): bytes that keep coming without a line end do not make the
// wait any longer. A numeric result code is put into its words ("0" is "OK").
void Door::read_modem_answer(const AnswerRead& read) {
  const std::int64_t deadline = read.asked_ms.value_or(platform.clock.now_ms()) + read.wait_ms;
  // The dial's answer (the rings) is counted down on the local screen; the countdown is
  // gone before anything else is drawn.
  std::optional<Countdown> countdown;
  if (!waiting_for.empty()) countdown.emplace(platform.screen, waiting_for);
  auto time_out = [&] {
    countdown.reset();
    set_text(scratch_text, "Command time out, waiting for input");
    update_log();
    end_run(0, EndReason::command_timeout);
  };
  std::size_t length = 0;
  bool started = false, numeric = false;
  bool skip_lf = lf_may_follow;
  lf_may_follow = false;
  scratch_text[0] = '\0';
  WaitPacer pacer(platform.clock);
  for (;;) {
    std::uint8_t byte = 0xFF;
    while (byte == 0xFF) {
      check_pcp_clock();
      if (line && line->data_waiting()) {
        byte = line->receive();
        continue;  // a received FFh is nothing, and takes no time
      }
      // A line gone for good (a network port's connection closed or reset) brings no
      // answer: the wait ends at once, as for a lost carrier.
      if (line && line->gone()) {
        line->discard_output();
        countdown.reset();
        platform.screen.put("\r\nCARRIER LOST\n\r");
        end_run(0, EndReason::carrier_lost);
      }
      if (platform.clock.now_ms() >= deadline) time_out();
      std::optional<std::int64_t> wake = deadline;
      if (outdial_connected_at != 0)
        wake = earliest(wake, calendar_deadline_ms(platform.clock, outdial_connected_at + 66));
      if (countdown) {
        // Up to whichever end comes first: the answer's time-out or the outdial's limit.
        const std::int64_t left = *wake - platform.clock.now_ms();
        countdown->show((left + 999) / 1000);
        wake = earliest(wake, platform.clock.now_ms() + (left - 1) % 1000 + 1);  // the next second
      }
      pacer.wait(wake, {line.get()});
    }
    // The LF of the CR LF that ended the line before, which no purge took away.
    if (skip_lf) {
      skip_lf = false;
      if (byte == '\n') continue;
    }
    if ((byte == '\r' || byte == '\n') && !started) {
      const std::string_view so_far(scratch_text.data(), length);
      numeric = byte == '\r' && numeric_result_words(so_far).has_value();
      if (numeric || (byte == '\r' && is_echo_of(so_far, read.command))) {
        scratch_text[length++] = '\r';
        scratch_text[length] = '\0';
        break;
      }
      started = true;
    } else {
      if (length < kLineLimit) {
        scratch_text[length++] = static_cast<char>(byte);
        scratch_text[length] = '\0';
      }
      if (started && byte == '\r') break;
    }
    if (platform.clock.now_ms() >= deadline) time_out();
  }
  countdown.reset();
  platform.screen.put(text_of(scratch_text));
  answer_was_numeric = numeric;
  if (numeric) {
    const std::string_view words = *numeric_result_words(trimmed_answer(text_of(scratch_text)));
    platform.screen.put(" (");
    platform.screen.put(words);
    platform.screen.put(")");
    format_text(scratch_text, "%.*s\r", static_cast<int>(words.size()), words.data());
  }
  platform.screen.put("\n");
  if (read.purge)
    purge_input();
  else
    lf_may_follow = true;
}

// Sends scratch_text, then collects whatever comes back, exactly as received, until the line has
// been silent for 3.5 seconds or 198 bytes have arrived. Every byte is echoed locally,
// except that the outdial password never reaches the screen: a network that echoes it
// shows an asterisk for every byte of it, by the rule the log masks it with
// (common/secret_mask.h). A byte is drawn once no later byte can change whether it is
// masked; at the end of the reply the rest is drawn as the reply stands.
std::string_view Door::read_network_reply() {
  clear_text(pending_colour);
  if (line) line->discard_received();  // the reply is the reply to this line, not an older one
  send_scratch_text();
  const std::string_view secret = text_of(config.pcp_pass);
  std::size_t drawn = 0;
  auto draw = [&](std::size_t length, bool reply_over) {
    const std::string_view reply(scratch_text.data(), length);
    const SecretScan scan = scan_secret(reply, secret, reply_over);
    for (; drawn < scan.settled; ++drawn)
      platform.screen.put_char(scan.masked[drawn] ? '*' : static_cast<std::uint8_t>(reply[drawn]));
  };
  std::size_t length = 0;
  std::int64_t silence_ends = platform.clock.now_ms() + kReplySilenceMs;
  WaitPacer pacer(platform.clock);
  while (length < kReplyLimit) {
    if (line && line->data_waiting()) {
      scratch_text[length++] = static_cast<char>(line->receive());
      draw(length, false);
      silence_ends = platform.clock.now_ms() + kReplySilenceMs;
      continue;
    }
    // Nothing more can come on a line that is gone: the reply is what came.
    if (platform.clock.now_ms() >= silence_ends || (line && line->gone())) break;
    pacer.wait(silence_ends, {line.get()});
  }
  draw(length, true);
  scratch_text[length] = '\0';
  return {scratch_text.data(), length};
}

}  // namespace rv
