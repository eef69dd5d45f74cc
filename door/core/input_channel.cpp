// The door's input: keys from the caller or the local keyboard (i_module), modem answers
// (string_in), network replies (long_line_in), and the clocks that bound every wait: the
// caller's time limit, inactivity, and the outdial call's 65 seconds.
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
constexpr std::size_t kLineLimit = 199;         // bytes of a modem answer (eline less NUL)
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

// While an outdial call is up (ti2 set), the run ends once more than 65 seconds have
// passed since it connected (its way out logs off the network).
void Door::check_pcp_clock() {
  if (ti2 == 0) return;
  ti3 = p.clock.time();
  if (static_cast<double>(ti3 - ti2) > kPcpCallLimitS) end_run(0, EndReason::pcp_clock_expired);
}

// Minutes left of the caller's time limit, from the login time and the clock's hour and
// minute (seconds are not counted). A local caller always has 35.
void Door::timer() {
  check_pcp_clock();
  if (baud == 0) {
    time_left = kLocalTimeLeft;
    return;
  }
  t1m = p.clock.time_of_day();
  int hours = log_hour + limit_hour - t1m.hour;
  if (t1m.hour < log_hour) hours -= 24;  // midnight has passed since the login
  int minutes = log_min + limit_min - t1m.minute;
  // Kept in range: a huge limit must not wrap round to "no time left".
  int left = std::clamp(hours * 60 + minutes, int{std::numeric_limits<std::int16_t>::min()},
                        int{std::numeric_limits<std::int16_t>::max()});
  time_left = static_cast<std::int16_t>(left);
}

// The line's carrier detect, or on a line without one what the modem's result codes said.
int Door::carrier() {
  if (!line) return 0;
  if (carrier_by_results) return results_carrier && !line->gone() ? 1 : 0;
  return line->carrier() ? 1 : 0;
}

// Lets the last bytes of an answer arrive, then throws away everything unread.
void Door::purge_in() {
  lf_may_follow = false;
  no_carrier_watch.clear();
  p.clock.delay_ms(250);
  if (line) line->purge_input();
}

// One key (the result): from the local keyboard only for a local caller; otherwise from
// the caller or the local keyboard, while watching the carrier, the time limit and the
// caller's inactivity (warning at the second change of the clock's minute, end at the
// third). ESC on the local keyboard ends the run through the farewell.
std::uint8_t Door::i_module() {
  timer();
  std::uint8_t data_in = 0xFF;
  std::uint8_t minute = t1m.minute;
  int minute_changes = 0;

  auto take_local_key = [&] {
    data_in = local_key_read();
    p.screen.put_char(data_in);
    if (data_in == kEsc) end_run(0, EndReason::local_esc);  // its way out is the farewell
  };
  // The end of a wait for a key: the carrier went, or the caller's time ran out.
  auto end_wait = [&](EndReason why) {
    if (!carrier()) {
      p.screen.put("\r\nCARRIER LOST\n\r");
      why = EndReason::carrier_lost;
      if (line) line->discard_output();  // nothing unsent may reach the modem in command mode
    }
    if (why == EndReason::time_limit) report_time_used_up();
    end_run(0, why);
  };

  if (baud == 0) {
    WaitPacer pacer(p.clock);
    while (!local_key_waiting()) {
      // Nobody could ever answer a local caller without a local keyboard: there is none,
      // or its terminal went away during the wait (a wait on it would never end).
      if (!p.keyboard.present()) {
        p.screen.put("\r\nNo local keyboard to answer with: the run ends.\r\n");
        end_run(0, EndReason::no_local_keyboard);
      }
      pacer.wait(std::nullopt, {&p.keyboard});
    }
    take_local_key();
    return data_in;
  }

  if (time_left <= 0) end_wait(EndReason::time_limit);
  const bool watch_results = carrier_by_results && !callback_mode && line;
  WaitSource* keyboard = p.keyboard.present() ? &p.keyboard : nullptr;
  WaitPacer pacer(p.clock);
  while (data_in == 0xFF) {
    timer();
    if (t1m.minute != minute) {
      minute = t1m.minute;
      ++minute_changes;
      if (minute_changes == 2) {
        set_text(eline, "\n\rHey!!  Where are you ???\n\r");
        eline_out();
        set_text(eline, "\a\a\a");
        eline_out();
      }
    }
    if (!callback_mode && !carrier()) end_wait(EndReason::carrier_lost);
    if (minute_changes >= 3) end_wait(EndReason::inactivity);
    if (time_left <= 0) end_wait(EndReason::time_limit);
    if (watch_results) {
      // The modem's NO CARRIER line is the end of the call, not keys.
      no_carrier_watch.expire(p.clock.now_ms());
      while (!no_carrier_watch.has_key() && line->data_waiting()) {
        const std::uint8_t byte = line->receive();
        if (byte != 0xFF && no_carrier_watch.feed(byte, p.clock.now_ms())) {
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

    std::optional<std::int64_t> deadline = next_minute_change_ms(p.clock);
    if (ti2 != 0) deadline = earliest(deadline, calendar_deadline_ms(p.clock, ti2 + 66));
    if (watch_results) deadline = earliest(deadline, no_carrier_watch.deadline());
    pacer.wait(deadline, {line.get(), keyboard});
  }
  return data_in;
}

// One answer line of the modem into eline: the first CR or LF is dropped and opens the
// line, the next CR closes it and is kept. Bytes past 199 are dropped up to that CR. A CR
// that would open the line after text that is a numeric result code (V0: "0" CR) or the
// command's echo closes it instead: nothing else ever follows them on their line. The
// whole answer must be in within the wait (from `asked_ms`, when one wait covers several
// lines; from now otherwise): bytes that keep coming without a line end do not make the
// wait any longer. A numeric result code is put into its words ("0" is "OK").
void Door::string_in(const AnswerRead& read) {
  const std::int64_t deadline = read.asked_ms.value_or(p.clock.now_ms()) + read.wait_ms;
  // The dial's answer (the rings) is counted down on the local screen; the countdown is
  // gone before anything else is drawn.
  std::optional<Countdown> countdown;
  if (!waiting_for.empty()) countdown.emplace(p.screen, waiting_for);
  auto time_out = [&] {
    countdown.reset();
    set_text(eline, "Command time out, waiting for input");
    update_log();
    end_run(0, EndReason::command_timeout);
  };
  std::size_t length = 0;
  bool started = false, numeric = false;
  bool skip_lf = lf_may_follow;
  lf_may_follow = false;
  eline[0] = '\0';
  WaitPacer pacer(p.clock);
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
        p.screen.put("\r\nCARRIER LOST\n\r");
        end_run(0, EndReason::carrier_lost);
      }
      if (p.clock.now_ms() >= deadline) time_out();
      std::optional<std::int64_t> wake = deadline;
      if (ti2 != 0) wake = earliest(wake, calendar_deadline_ms(p.clock, ti2 + 66));
      if (countdown) {
        // Up to whichever end comes first: the answer's time-out or the outdial's limit.
        const std::int64_t left = *wake - p.clock.now_ms();
        countdown->show((left + 999) / 1000);
        wake = earliest(wake, p.clock.now_ms() + (left - 1) % 1000 + 1);  // the next second
      }
      pacer.wait(wake, {line.get()});
    }
    // The LF of the CR LF that ended the line before, which no purge took away.
    if (skip_lf) {
      skip_lf = false;
      if (byte == '\n') continue;
    }
    if ((byte == '\r' || byte == '\n') && !started) {
      const std::string_view so_far(eline.data(), length);
      numeric = byte == '\r' && numeric_result_words(so_far).has_value();
      if (numeric || (byte == '\r' && is_echo_of(so_far, read.command))) {
        eline[length++] = '\r';
        eline[length] = '\0';
        break;
      }
      started = true;
    } else {
      if (length < kLineLimit) {
        eline[length++] = static_cast<char>(byte);
        eline[length] = '\0';
      }
      if (started && byte == '\r') break;
    }
    if (p.clock.now_ms() >= deadline) time_out();
  }
  countdown.reset();
  p.screen.put(text_of(eline));
  answer_was_numeric = numeric;
  if (numeric) {
    const std::string_view words = *numeric_result_words(trimmed_answer(text_of(eline)));
    p.screen.put(" (");
    p.screen.put(words);
    p.screen.put(")");
    format_text(eline, "%.*s\r", static_cast<int>(words.size()), words.data());
  }
  p.screen.put("\n");
  if (read.purge)
    purge_in();
  else
    lf_may_follow = true;
}

// Sends eline, then collects whatever comes back, exactly as received, until the line has
// been silent for 3.5 seconds or 198 bytes have arrived. Every byte is echoed locally,
// except that the outdial password never reaches the screen: a network that echoes it
// shows an asterisk for every byte of it, by the rule the log masks it with
// (common/secret_mask.h). A byte is drawn once no later byte can change whether it is
// masked; at the end of the reply the rest is drawn as the reply stands.
std::string_view Door::long_line_in() {
  clear_text(aline);
  if (line) line->discard_received();  // the reply is the reply to this line, not an older one
  eline_out();
  const std::string_view secret = text_of(config.pcp_pass);
  std::size_t drawn = 0;
  auto draw = [&](std::size_t length, bool reply_over) {
    const std::string_view reply(eline.data(), length);
    const SecretScan scan = scan_secret(reply, secret, reply_over);
    for (; drawn < scan.settled; ++drawn)
      p.screen.put_char(scan.masked[drawn] ? '*' : static_cast<std::uint8_t>(reply[drawn]));
  };
  std::size_t length = 0;
  std::int64_t silence_ends = p.clock.now_ms() + kReplySilenceMs;
  WaitPacer pacer(p.clock);
  while (length < kReplyLimit) {
    if (line && line->data_waiting()) {
      eline[length++] = static_cast<char>(line->receive());
      draw(length, false);
      silence_ends = p.clock.now_ms() + kReplySilenceMs;
      continue;
    }
    // Nothing more can come on a line that is gone: the reply is what came.
    if (p.clock.now_ms() >= silence_ends || (line && line->gone())) break;
    pacer.wait(silence_ends, {line.get()});
  }
  draw(length, true);
  eline[length] = '\0';
  return {eline.data(), length};
}

}  // namespace rv
