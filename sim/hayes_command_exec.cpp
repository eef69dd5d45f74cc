// A Hayes command line: found from its "AT", parsed, and run command by command until the
// end, an error, or a command that gives its own result (D, A, O).
#include <cctype>

#include "sim/hayes_core.h"

namespace rv {

namespace {

// Runs a finished command line. end_line() takes the collected text and decides whether it is
// executed at all; execute() parses it and hands the commands one by one to run(), which changes
// the settings, the hook or the call and returns a Step telling whether to go on. Commands that
// send their own result, or leave it to a timer as dial() does, return answered so that no OK
// follows. An error stops the line but undoes nothing: "ATE0X9" ends in ERROR with echo already
// off.
std::size_t find_at(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) == 'A' &&
        std::toupper(static_cast<unsigned char>(text[i + 1])) == 'T')
      return i;
  return std::string_view::npos;
}

// Pads on the left with zeros: 7 gives "007", 45 gives "045".
std::string three_digits(int v) {
  std::string s = std::to_string(v);
  return std::string(s.size() < 3 ? 3 - s.size() : 0, '0') + s;
}

}  // namespace

void HayesCore::end_line(std::int64_t now) {
  std::string text;
  // Taking the text and its flag before the checks leaves both clear for the next line, whichever
  // return is used.
  text.swap(line_);
  const bool too_long = line_too_long_;
  line_too_long_ = false;
  if (text.empty()) return;
  note(now, "line " + printable(text));
  record_line(text);
  if (silent_) {
    note(now, "silent: no answer");
    return;
  }
  // Whatever stands before the first AT is skipped: "xxATE0" runs E0.
  const std::size_t at = find_at(text);
  if (at == std::string_view::npos) {
    note(now, "no AT in the line: ignored");
    return;
  }
  // A line uses up one of the injected errors only if it has an AT and the modem is not silent.
  if (errors_left_ > 0) {
    --errors_left_;
    note(now, "fault: ERROR instead of executing");
    result(HayesResult::error, now);
    return;
  }
  // The text was cut at kMaxLine, so running it could carry out a shortened command.
  if (too_long) {
    result(HayesResult::error, now);
    return;
  }
  execute(std::string_view(text).substr(at + 2), now);
}

void HayesCore::execute(std::string_view commands, std::int64_t now) {
  resume_online_ = false;
  // A hang-up that failed leaves resume_online_ set. The line's result goes out first, then the
  // modem returns to data mode, with the escape guard time counted from here.
  auto finish = [&](std::optional<HayesResult> r) {
    if (r) result(*r, now);
    if (resume_online_) {
      resume_online_ = false;
      mode_ = Mode::online;
      last_dte_ms_ = now;
      note(now, "back on line: the call is still up");
    }
  };
  // The whole line is parsed before its first command runs, so a syntax error near the end still
  // leaves the settings untouched.
  auto parsed = parse_at_commands(commands);
  if (!parsed) return finish(HayesResult::error);
  for (const AtCommand& cmd : *parsed) {
    switch (run(cmd, now)) {
      case Step::next:
        continue;
      case Step::stop:
        return finish(HayesResult::ok);
      case Step::error:
        return finish(HayesResult::error);
      case Step::answered:
        return finish(std::nullopt);
    }
  }
  finish(HayesResult::ok);
}

HayesCore::Step HayesCore::run(const AtCommand& cmd, std::int64_t now) {
  if (cmd.prefix != 0) return run_extended(cmd, now);
  const int v = cmd.value;
  // The range is checked before the change, so a refused value leaves the setting as it was.
  auto set = [&](int max, auto&& apply) {
    if (v > max) return Step::error;
    apply();
    return Step::next;
  };
  // For commands that are recognised and range-checked but change nothing here.
  auto accept = [&](int max) { return v > max ? Step::error : Step::next; };
  switch (cmd.letter) {
    case 'A':
      return answer(now);
    case 'D':
      return dial(cmd.dial, now);
    case 'E':
      return set(1, [&] { profile_.echo = v == 1; });
    case 'H':
      if (v == 0) return hang_up_command(now, "ATH");
      if (v == 1 && recovering(now)) {
        note(now, "off hook refused: not long enough on hook");
        result(HayesResult::no_dial_tone, now);
        return Step::answered;
      }
      // Going off hook by hand also ends the ringing of an incoming call. While a call is up the
      // hook is left alone.
      return set(1, [&] {
        if (!call_up_) off_hook_ = true;
        ring_in_at_.reset();
      });
    case 'L':
      return set(3, [&] { profile_.volume = v; });
    case 'M':
      return set(3, [&] { profile_.speaker = v; });
    case 'O':
      if (v > 1) return Step::error;
      if (!call_up_) {
        result(HayesResult::no_carrier, now);
        return Step::answered;
      }
      mode_ = Mode::online;
      last_dte_ms_ = now;
      note(now, "back on line");
      // The speed was stored when the call came up, so ATO reports that one again.
      result(HayesResult::connect, now, call_speed_);
      return Step::answered;
    case 'Q':
      return set(1, [&] { profile_.quiet = v == 1; });
    case 'S':
      return run_register(cmd);
    case 'V':
      return set(1, [&] { profile_.verbose = v == 1; });
    case 'X':
      return set(4, [&] { profile_.result_set = v; });
    case 'Z':
      if (v > 1) return Step::error;
      // The step returned is ignored: if the hang-up fails, the settings are still reset and
      // resume_online_ takes the modem back to the call afterwards. Step::stop skips the rest of
      // the line, so the E0 in "ATZE0" has no effect, and the OK is formatted by the restored
      // settings.
      hang_up_command(now, "ATZ");
      profile_ = options_.stored;
      note(now, "settings reset");
      return Step::stop;
    case 'B':
    case 'N':
    case 'Y':
      return accept(1);
    case 'P':
    case 'T':
      return accept(0);
    default:
      return Step::error;
  }
}

HayesCore::Step HayesCore::run_extended(const AtCommand& cmd, std::int64_t now) {
  if (cmd.prefix != '&') return Step::error;
  const int v = cmd.value;
  switch (cmd.letter) {
    case 'C':
      if (v > 1) return Step::error;
      profile_.carrier_mode = v;
      return Step::next;
    case 'D':
      if (v > 3) return Step::error;
      profile_.dtr_mode = v;
      return Step::next;
    case 'F':
      if (v > 0) return Step::error;
      // Takes the built-in defaults, not options_.stored as Z does. The call is not touched and
      // the line goes on, so "AT&FE0" ends with echo off.
      profile_ = HayesProfile{};
      note(now, "factory settings");
      return Step::next;
    // Flow control (&K), line mode (&M, &Q): accepted, the line itself has no modes.
    case 'K':
    case 'Q':
      return v > 6 ? Step::error : Step::next;
    case 'M':
      return v > 5 ? Step::error : Step::next;
    // DSR (&S), store (&W) and power-on profile (&Y): nothing to keep between runs.
    case 'S':
    case 'W':
    case 'Y':
      return v > 1 ? Step::error : Step::next;
    default:
      return Step::error;
  }
}

HayesCore::Step HayesCore::run_register(const AtCommand& cmd) {
  if (cmd.reg < 0 || cmd.reg >= HayesProfile::kRegisters) return Step::error;
  auto& reg = profile_.s[static_cast<std::size_t>(cmd.reg)];
  if (cmd.query) {
    std::string text;
    if (profile_.verbose) {
      text += profile_.cr();
      text += profile_.lf();
    }
    text += three_digits(reg);
    text += profile_.cr();
    text += profile_.lf();
    // The value goes out at once, ahead of the line's OK, so several queries in one line answer in
    // their order.
    to_dte(text);
    return Step::next;
  }
  // Three digits can reach 999 but a register holds one byte, so 256 and up are refused instead of
  // wrapping. "S7=" without a number arrives as 0 and sets 0.
  if (cmd.value > 255) return Step::error;
  reg = static_cast<std::uint8_t>(cmd.value);
  return Step::next;
}

// Only plans the call: it sets outcome_ with its time and perhaps a first ring, and advance_to()
// delivers them later. Until then a byte from the DTE aborts the dial.
HayesCore::Step HayesCore::dial(const std::string& text, std::int64_t now) {
  if (call_up_) return Step::error;
  if (recovering(now)) {
    note(now, "dial refused: not long enough on hook");
    result(HayesResult::no_dial_tone, now);
    return Step::answered;
  }
  std::string digits;
  std::int64_t commas = 0;
  for (char c : text) {
    // Only digits reach the directory, so "T555-1234" is looked up as "5551234". Commas are
    // counted apart, as pauses.
    if (c >= '0' && c <= '9') digits.push_back(c);
    if (c == ',') ++commas;
  }
  ring_in_at_.reset();
  off_hook_ = true;
  mode_ = Mode::dialing;
  dialed_ = digits;
  note(now, "dial " + (digits.empty() ? std::string("(no digits)") : digits));
  const DialPlan plan = directory_ ? directory_(digits) : DialPlan{};
  const std::int64_t pause = commas * profile_.comma_pause_ms();
  const std::int64_t give_up = now + profile_.carrier_wait_ms();
  // The default is NO CARRIER after the full wait. It stands when nobody answers, and also when
  // the line is busy or dead but the settings don't detect that.
  outcome_ = Outcome::no_carrier;
  outcome_at_ = give_up;
  ring_at_.reset();
  rings_out_ = 0;
  switch (plan.kind) {
    case DialPlan::Kind::no_dial_tone:
      if (profile_.detects_dial_tone()) {
        outcome_ = Outcome::no_dial_tone;
        outcome_at_ = now + profile_.dial_tone_wait_ms();
      }
      break;
    case DialPlan::Kind::busy:
      if (profile_.detects_busy()) {
        outcome_ = Outcome::busy;
        outcome_at_ = now + pause + kBusyDetectMs;
      }
      break;
    case DialPlan::Kind::answers: {
      const std::int64_t rings = plan.rings > 0 ? plan.rings : 0;
      outcome_ = Outcome::connect;
      // With 2 rings and no comma, rings fall at now and now + kRingMs, and the answer comes at
      // now + 2 * kRingMs, if the carrier wait allows it.
      outcome_at_ = now + pause + rings * kRingMs;
      if (rings > 0) ring_at_ = now + pause;
      break;
    }
    case DialPlan::Kind::no_answer:
      ring_at_ = now + pause;
      break;
  }
  // Nothing answers after the modem has given up waiting for carrier.
  if (outcome_ != Outcome::no_dial_tone && *outcome_at_ > give_up) {
    outcome_ = Outcome::no_carrier;
    outcome_at_ = give_up;
  }
  if (ring_at_ && *ring_at_ >= *outcome_at_) ring_at_.reset();
  return Step::answered;
}

HayesCore::Step HayesCore::answer(std::int64_t now) {
  if (call_up_) return Step::error;
  off_hook_ = true;
  // A ringing call is connected at once. Without one the modem waits off hook for a carrier that
  // can't come, and reports NO CARRIER when the wait ends.
  if (ring_in_at_) {
    ring_in_at_.reset();
    note(now, "answer");
    connect(now, options_.speed);
    return Step::answered;
  }
  note(now, "answer: nobody is calling");
  mode_ = Mode::answering;
  outcome_ = Outcome::no_carrier;
  outcome_at_ = now + profile_.carrier_wait_ms();
  return Step::answered;
}

// Returns next even when the hang-up fails, so the remaining commands still run and the line can
// end in OK with the call still up.
HayesCore::Step HayesCore::hang_up_command(std::int64_t now, const char* why) {
  if (call_up_ && hang_up_fails_) {
    note(now, std::string(why) + ": hang-up failed, the call stays up");
    resume_online_ = true;
    return Step::next;
  }
  hang_up(now, why);
  return Step::next;
}

}  // namespace rv
