// The modem's modes, its timers and the bytes of both sides; the commands themselves are
// in hayes_command_exec.cpp.
#include "sim/hayes_core.h"

#include <algorithm>

namespace rv {

// Models the modem as a state machine without a clock: its inputs bring the time, and advance_to()
// first fires the timers due by then, so events keep their order. Bytes from the DTE are handled
// by mode_: collected into a command line, passed to the party, or taken as the abort of a dial.
// Output is queued in effects_ until the driver calls take_effects(). Carrier changes are reported
// by sync_carrier() against reported_carrier_, which starts at the current state so that
// construction reports nothing.
HayesCore::HayesCore(Options options) : options_(options), profile_(options.stored) {
  reported_carrier_ = carrier();
}

void HayesCore::from_dte(std::uint8_t byte, std::int64_t now) {
  advance_to(now);
  // With DTR mode 2 or 3, bytes are ignored while DTR is off, and this is noted once per drop.
  // Modes 0 and 1 go on listening, as does a modem whose hang-up is set to fail.
  const bool dtr_honoured = profile_.dtr_mode >= 2 && !hang_up_fails_;
  if (!dtr_ && dtr_honoured) {
    if (!ignoring_noted_) note(now, "DTE bytes ignored while DTR is off");
    ignoring_noted_ = true;
    return;
  }
  switch (mode_) {
    case Mode::online:
      online_byte(byte, now);
      break;
    case Mode::dialing:
    case Mode::answering:
      // The LF of the CR LF that ended the dial command must not count as the byte that aborts it.
      if (swallow_lf_ && static_cast<char>(byte) == profile_.lf()) {
        swallow_lf_ = false;
        break;
      }
      swallow_lf_ = false;
      clear_pending();
      on_hook_since_ = now;
      off_hook_ = false;
      mode_ = Mode::command;
      note(now, "dial aborted by a byte from the DTE");
      result(HayesResult::no_carrier, now);
      break;
    case Mode::command:
      command_byte(byte, now);
      break;
  }
  sync_carrier(now);
}

void HayesCore::command_byte(std::uint8_t byte, std::int64_t now) {
  swallow_lf_ = false;
  const char c = static_cast<char>(byte);
  // Echo comes before the byte is handled, so the CR is echoed ahead of the result, and the line
  // that turns echo off is still echoed itself.
  if (profile_.echo && !silent_) to_dte(std::string_view(&c, 1));
  if (c == profile_.cr()) {
    // Needed when the line changes the mode: an LF right after the CR would otherwise abort the
    // new dial or reach the party as data.
    swallow_lf_ = true;
    end_line(now);
    return;
  }
  if (c == profile_.lf()) return;
  if (c == profile_.backspace()) {
    if (!line_.empty()) line_.pop_back();
    return;
  }
  // The third escape character, alone on the line, clears it without a result, so a stray "+++"
  // doesn't end up in front of the next command.
  if (profile_.escape_enabled() && c == profile_.escape_char() && line_.size() == 2 &&
      line_[0] == c && line_[1] == c) {
    line_.clear();
    record_line(std::string(3, c));
    note(now, "escape sequence in command mode: no effect");
    return;
  }
  if (line_.size() >= kMaxLine) {
    // Further characters are dropped, but the line stays open until its CR, when end_line()
    // answers ERROR.
    line_too_long_ = true;
    return;
  }
  line_.push_back(c);
}

void HayesCore::online_byte(std::uint8_t byte, std::int64_t now) {
  const char c = static_cast<char>(byte);
  if (swallow_lf_) {
    swallow_lf_ = false;
    if (c == profile_.lf()) return;
  }
  // Escape characters are passed on at once too, since it isn't known yet whether they form an
  // escape.
  to_party(byte);
  const std::int64_t gap = now - last_dte_ms_;
  last_dte_ms_ = now;
  if (!profile_.escape_enabled() || c != profile_.escape_char()) {
    if (escape_at_) note(now, "escape cancelled: a byte came within the guard time after it");
    escape_at_.reset();
    plus_count_ = 0;
    plus_run_ = 0;
    return;
  }
  ++plus_run_;
  if (escape_at_) {
    note(now, "escape cancelled: a fourth escape character");
    escape_at_.reset();
    plus_count_ = 0;
    return;
  }
  const std::int64_t guard = profile_.guard_ms();
  // The first escape character needs a pause of at least the guard time before it, the next two
  // must each come within it. With a guard of 1000 ms, a '+' after 1500 ms counts 1, two more 100
  // ms apart make 3, and the escape is due 1000 ms after the last. A '+' coming 100 ms after other
  // data counts 0.
  if (plus_count_ > 0 && gap <= guard)
    ++plus_count_;
  else
    plus_count_ = gap >= guard ? 1 : 0;
  if (plus_count_ == 3)
    escape_at_ = now + guard;
  else if (plus_run_ == 3)
    note(now, "escape sequence without its guard time: sent on as data");
}

void HayesCore::set_dtr(bool on, std::int64_t now) {
  advance_to(now);
  if (on == dtr_) return;
  dtr_ = on;
  note(now, on ? "dtr on" : "dtr off");
  if (on) {
    ignoring_noted_ = false;
    return;
  }
  if (profile_.dtr_mode == 0) return;
  if (hang_up_fails_ && call_up_) {
    note(now, "DTR off: hang-up failed, the call stays up");
    return;
  }
  // Mode 1 keeps a connected call and returns to command mode, but still cancels a dial or an
  // answer in progress.
  if (profile_.dtr_mode == 1) {
    if (mode_ == Mode::online) {
      mode_ = Mode::command;
      escape_at_.reset();
      plus_count_ = 0;
      note(now, "DTR off: command mode, call still up");
      result(HayesResult::ok, now);
    } else if (mode_ != Mode::command) {
      hang_up(now, "DTR");
    }
  } else {
    hang_up(now, "DTR");
    // The settings are reset after the hang-up, and mode 3 does so even when no call was up.
    if (profile_.dtr_mode == 3) {
      profile_ = options_.stored;
      note(now, "DTR off: settings reset");
    }
  }
  sync_carrier(now);
}

void HayesCore::from_party(std::string_view bytes, std::int64_t now) {
  advance_to(now);
  if (!call_up_ || bytes.empty()) return;
  // Bytes that arrive in command mode are lost, not kept for a later ATO.
  if (mode_ == Mode::online)
    to_dte(bytes);
  else
    note(now, "dropped " + std::to_string(bytes.size()) + " bytes from the party (command mode)");
}

void HayesCore::call_dropped(std::int64_t now, std::string_view why) {
  advance_to(now);
  if (!call_up_) return;
  // Drops a pending escape, which would otherwise fire and send OK after the call is gone.
  clear_pending();
  call_up_ = false;
  on_hook_since_ = now;
  off_hook_ = false;
  mode_ = Mode::command;
  note(now, std::string(why));
  effect({Effect::Kind::call_down, {}});
  result(HayesResult::no_carrier, now);
  sync_carrier(now);
}

void HayesCore::start_connected(int speed, std::int64_t now) {
  advance_to(now);
  // Ending the old call or dial first puts its call_down ahead of the new call_up. No CONNECT is
  // sent for a call that starts this way.
  if (call_up_ || mode_ != Mode::command) hang_up(now, "a new call");
  ring_in_at_.reset();
  call_up_ = true;
  off_hook_ = true;
  mode_ = Mode::online;
  call_speed_ = speed;
  last_dte_ms_ = now;
  note(now, "call up at " + std::to_string(speed) + " (already connected)");
  effect({Effect::Kind::call_up, {}});
  sync_carrier(now);
}

void HayesCore::incoming_call(std::int64_t now, int max_rings) {
  advance_to(now);
  if (call_up_ || off_hook_ || ring_in_at_) {
    note(now, "incoming call: the line is busy");
    return;
  }
  // The first ring is due at once, and a caller waits for at least one.
  ring_in_at_ = now;
  rings_in_ = 0;
  max_rings_in_ = std::max(1, max_rings);
  note(now, "incoming call");
}

std::optional<std::int64_t> HayesCore::next_deadline() const {
  std::optional<std::int64_t> next;
  for (const auto& t : {outcome_at_, ring_at_, escape_at_, ring_in_at_})
    if (t && (!next || *t < *next)) next = t;
  return next;
}

void HayesCore::advance_to(std::int64_t now) {
  // The next deadline is asked for again after each firing, because firing can set or clear
  // others. Each event gets its own due time instead of now, so one late call gives the same times
  // as many small ones.
  for (auto next = next_deadline(); next && *next <= now; next = next_deadline()) {
    fire(*next);
    sync_carrier(*next);
  }
}

void HayesCore::fire(std::int64_t at) {
  // Each branch clears or moves its own deadline, so advance_to() always gets on.
  if (outcome_at_ == at) {
    fire_outcome(at);
  } else if (ring_at_ == at) {
    note(at, "ring " + std::to_string(++rings_out_));
    if (options_.report_ringing) result(HayesResult::ringing, at);
    ring_at_ = at + kRingMs;
    // A ring that would fall together with the outcome, or after it, is left out.
    if (!outcome_at_ || *ring_at_ >= *outcome_at_) ring_at_.reset();
  } else if (escape_at_ == at) {
    fire_escape(at);
  } else if (ring_in_at_ == at) {
    fire_incoming_ring(at);
  }
}

void HayesCore::fire_outcome(std::int64_t at) {
  const Outcome o = outcome_;
  outcome_at_.reset();
  ring_at_.reset();
  if (o == Outcome::connect) {
    note(at, "answered: " + dialed_);
    connect(at, options_.speed);
    return;
  }
  // From here on the call has failed: the modem is back on hook and in command mode before the
  // result goes out.
  on_hook_since_ = at;
  off_hook_ = false;
  mode_ = Mode::command;
  switch (o) {
    case Outcome::busy:
      note(at, "busy");
      result(HayesResult::busy, at);
      break;
    case Outcome::no_dial_tone:
      note(at, "no dial tone");
      result(HayesResult::no_dial_tone, at);
      break;
    default:
      note(at, "no carrier in time");
      result(HayesResult::no_carrier, at);
      break;
  }
}

void HayesCore::fire_escape(std::int64_t at) {
  escape_at_.reset();
  plus_count_ = 0;
  plus_run_ = 0;
  // call_up_ and the hook stay as they are, so ATO can return to the call.
  mode_ = Mode::command;
  record_line(std::string(3, profile_.escape_char()));
  note(at, "escape: command mode, call still up");
  result(HayesResult::ok, at);
}

void HayesCore::fire_incoming_ring(std::int64_t at) {
  ++rings_in_;
  note(at, "RING " + std::to_string(rings_in_));
  result(HayesResult::ring, at);
  const int auto_answer = profile_.auto_answer_rings();
  // Checked before the caller gives up: with auto-answer at 2, a caller who waits 2 rings is
  // answered on the second. With DTR off the phone just rings.
  if (auto_answer > 0 && rings_in_ >= auto_answer && dtr_) {
    ring_in_at_.reset();
    note(at, "auto-answer");
    connect(at, options_.speed);
  } else if (rings_in_ >= max_rings_in_) {
    ring_in_at_.reset();
    note(at, "the caller gave up after " + std::to_string(rings_in_) + " rings");
  } else {
    ring_in_at_ = at + kRingMs;
  }
}

void HayesCore::connect(std::int64_t at, int speed) {
  clear_pending();
  call_up_ = true;
  off_hook_ = true;
  mode_ = Mode::online;
  call_speed_ = speed;
  last_dte_ms_ = at;
  // Queued before call_up, so the DTE gets CONNECT ahead of anything the driver sends it because
  // the call began.
  result(HayesResult::connect, at, speed);
  effect({Effect::Kind::call_up, {}});
}

void HayesCore::hang_up(std::int64_t now, const char* why) {
  const bool was_call = call_up_;
  const bool was_dialing = mode_ == Mode::dialing || mode_ == Mode::answering;
  // Hanging up when already on hook keeps the earlier time, so repeated ATH doesn't lengthen the
  // wait before the next dial. Sending a result is left to the caller.
  if (off_hook_) on_hook_since_ = now;
  clear_pending();
  call_up_ = false;
  off_hook_ = false;
  mode_ = Mode::command;
  if (was_call) {
    note(now, std::string("hang up (") + why + ")");
    effect({Effect::Kind::call_down, {}});
  } else if (was_dialing) {
    note(now, std::string("dial cancelled (") + why + ")");
  }
}

// ring_in_at_ is left out on purpose of the reset: ATH with the phone on hook doesn't stop an
// incoming call from ringing.
void HayesCore::clear_pending() {
  outcome_at_.reset();
  ring_at_.reset();
  escape_at_.reset();
  plus_count_ = 0;
  plus_run_ = 0;
}

void HayesCore::record_line(std::string line) {
  if (lines_.size() < kMaxRecordedLines) lines_.push_back(std::move(line));
}

void HayesCore::result(HayesResult r, std::int64_t now, int speed) {
  const bool shown = !silent_ && !profile_.quiet;
  // A result held back by silence or quiet mode is still noted, so the journal shows what the
  // modem decided.
  note(now,
       "result " + result_text(r, speed, profile_.shows_speed()) + (shown ? "" : " (not sent)"));
  if (!shown) return;
  to_dte(format_result(r, speed, profile_.shows_speed(), profile_.verbose, profile_.cr(),
                       profile_.lf()));
}

void HayesCore::to_dte(std::string_view bytes) {
  effect({Effect::Kind::to_dte, std::string(bytes)});
}

void HayesCore::to_party(std::uint8_t byte) {
  effect({Effect::Kind::to_party, std::string(1, static_cast<char>(byte))});
}

void HayesCore::effect(Effect e) {
  // Only byte effects may join the entry before them; switches and call events stay separate,
  // which keeps their place among the bytes.
  const bool bytes = e.kind == Effect::Kind::to_dte || e.kind == Effect::Kind::to_party;
  effects_.push(std::move(e), bytes);
}

void HayesCore::sync_carrier(std::int64_t now) {
  const bool on = carrier();
  if (reported_carrier_ == on) return;
  reported_carrier_ = on;
  note(now, on ? "carrier on" : "carrier off");
  effect({Effect::Kind::carrier, {}, on});
}

std::vector<HayesCore::Effect> HayesCore::take_effects() {
  return effects_.take();
}

}  // namespace rv
