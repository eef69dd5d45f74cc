// The run with two lines: the caller stays on their own line (a telnet connection, standard
// I/O, or a COM port) while the door calls their modem back on a dial line of its own. The
// welcome, the password and the selection are on the caller's line; the modem strings, the
// dial, the answer and the password prompt on the dial line. The caller's line is never
// hung up; the dial line always is, since that call is the BBS's. While the door calls back
// it watches the caller's line: a caller who leaves it ends the run with no upgrade.
#include "door/core/door.h"
#include "door/line/countdown.h"
#include "door/line/wait_pacer.h"

namespace rv {

namespace {

// Keys the caller types on their own line during the callback are nobody's: at most this
// many are dropped at one look, so a flood cannot hold a wait.
constexpr int kMostDroppedAtOnce = 4096;

// What the caller is told on their own line once the dial line's call is over.
constexpr const char* kUpgraded =
    "\r\n\r\nThe callback reached you and the password was right: your account is upgraded.\r\n";
constexpr const char* kNotWritten =
    "\r\n\r\nThe callback reached you and the password was right, but your account could not "
    "be updated.  Please contact the sysop.\r\n";
constexpr const char* kPasswordNotGiven =
    "\r\n\r\nThe password was not given on the callback: your account is not upgraded.\r\n";
constexpr const char* kDidNotGoThrough =
    "\r\n\r\nThe call to your modem did not go through: your account is not upgraded.\r\n";
constexpr const char* kReturning = "\n\rReturning you to the BBS......\n\r";

// The outdial callback's ends that mean the call never reached the caller's modem, or
// dropped before the password was settled.
bool outdial_did_not_go_through(EndReason why) {
  switch (why) {
    case EndReason::carrier_lost:
    case EndReason::carrier_lost_sending:
    case EndReason::pcp_clock_expired:
    case EndReason::pcp_carrier_after_hang_up:
    case EndReason::pcp_indial_failed:
    case EndReason::pcp_no_terminal:
    case EndReason::pcp_no_prompt:
    case EndReason::pcp_no_connect_prompt:
    case EndReason::pcp_refused:
    case EndReason::pcp_no_answer:
      return true;
    default:
      return false;
  }
}

}  // namespace

void Door::use_dial_line(std::unique_ptr<SerialLine> opened) {
  modem_.reset();
  dial_line_.reset();
  dial_serial_ = std::move(opened);
  LineRun& run = *this;
  dial_line_ = std::make_unique<CallerLine>(dial_serial_.get(), platform_, run);
  called_back_line_ = dial_line_.get();
  modem_ = std::make_unique<ModemChannel>(*called_back_line_, platform_, config_, options_, run);
}

void Door::announce_two_line_callback(const Number& number) {
  CallerLine& caller = callers_own_line();
  announce_callback(caller, number);
  caller.send_text("\r\nIn about 30 seconds the BBS will call your modem at the number above.\r\n");
  caller.send_text("Answer that call with your terminal program (type ATA when it rings,\r\n");
  caller.send_text("or set the modem to answer by itself with ATS0=1), and keep this\r\n");
  caller.send_text("session open meanwhile: you come back to it afterwards.\r\n");
  caller.send_text("\r\nPlease have the password ready. <%s>\r\n", password_.data());
  caller.send_text("\r\n");
}

WaitSource* Door::watched_line() {
  return progress_.watching_caller() ? line_.get() : nullptr;
}

void Door::check_watched_line() {
  if (!progress_.watching_caller() || !line_) return;
  for (int n = 0; n < kMostDroppedAtOnce && line_->data_waiting(); ++n) line_->receive();
  if (caller_line_->carrier_present()) return;
  progress_.stop_watching_caller();
  platform_.screen.put("\r\nThe caller left " + caller_line_name(lines_, config_.port) +
                       ": no upgrade.\r\n");
  log_text("Caller left the connection during the callback.");
  end_run(0, EndReason::caller_left);
}

void Door::counted_wait_watching_caller(int seconds, const char* what) {
  Countdown countdown(platform_.screen, what);
  const std::int64_t end = platform_.clock.now_ms() + std::int64_t{seconds} * 1000;
  WaitPacer pacer(platform_.clock);
  for (;;) {
    check_watched_line();
    const std::int64_t now = platform_.clock.now_ms();
    if (now >= end) return;
    const std::int64_t left = end - now;
    countdown.show((left + 999) / 1000);
    pacer.wait(now + (left - 1) % 1000 + 1, {watched_line()});  // up to the next second
  }
}

void Door::back_on_callers_line(const char* text) {
  progress_.back_on_callers_line();
  callers_own_line().clear_colour();
  callers_own_line().send_text("%s", text);
}

void Door::hang_up_dial_line() {
  progress_.modem_put_on_hook();
  modem().hang_up();
}

// The password prompt on the dial line's call. A call that drops before the password is
// settled is a callback without carrier.
void Door::check_password_on_dial_line() {
  try {
    check_password();
  } catch (const RunEnd& end) {
    const bool dropped =
        end.why == EndReason::carrier_lost || end.why == EndReason::carrier_lost_sending;
    if (progress_.outcome() || !dropped || !progress_.on_dial_line()) throw;
  }
  no_callback();
}

// The right password: told on the dial line, which is then hung up, and on the caller's
// own line, where the caller goes back to the BBS. A call that drops during the messages
// costs nothing: the upgrade is written already.
void Door::validated_on_dial_line(bool written) {
  try {
    caller_now().send_text("\n\r\n\rPassword correct.\n\r\n\rUpdating access....\n\r");
    if (!written)
      caller_now().send_text(
          "\n\rYour access could not be updated.  Please contact the sysop.\n\r");
  } catch (const RunEnd& end) {
    if (end.why != EndReason::carrier_lost_sending) throw;
  }
  hang_up_dial_line();
  back_on_callers_line(written ? kUpgraded : kNotWritten);
  end_run(0, *progress_.outcome());
}

// The farewell of a two-line run: a call still up on the dial line is hung up (ESC, or the
// password's verdict), and the caller goes back to the BBS on their own line.
void Door::two_line_farewell(EndReason why) {
  if (progress_.on_dial_line()) {
    hang_up_dial_line();
    back_on_callers_line(why == EndReason::password_failed ? kPasswordNotGiven : "\r\n");
  }
  callers_own_line().send_text("%s", kReturning);
}

void Door::call_did_not_go_through_on_callers_line() {
  back_on_callers_line(kDidNotGoThrough);
}

// An outdial callback's call is over once the network is logged off or its dialogue failed:
// the caller hears on their own line what a direct callback tells them.
void Door::outdial_end_on_callers_line(EndReason why) {
  if (!progress_.on_dial_line() || !outdial_callback())
    return;  // told already, or not an outdial callback
  if (const auto& outcome = progress_.outcome()) {
    back_on_callers_line(*outcome == EndReason::validated ? kUpgraded : kNotWritten);
  } else if (why == EndReason::password_failed) {
    back_on_callers_line(kPasswordNotGiven);
  } else if (why == EndReason::local_esc) {
    back_on_callers_line("\r\n");
  } else {
    if (outdial_did_not_go_through(why)) call_did_not_go_through_on_callers_line();
    return;
  }
  callers_own_line().send_text("%s", kReturning);
}

}  // namespace rv
