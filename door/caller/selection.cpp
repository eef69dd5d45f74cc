// The callback number selection: a verdict per number by the sysop's policy (local, long
// distance, through the outdial network, in use by another account, not a number), which
// numbers the caller may choose (go4it), the prompt, and the caller's choice.
#include "door/core/door.h"

namespace rv {

namespace {

constexpr int kWhite = 37, kRed = 31, kYellow = 33, kMagenta = 35;

constexpr const char* kNeatTrick = " Callback would be a neat trick.\n\r\n\r";
constexpr const char* kNoDial = " is not a number the BBS will call.\n\r\n\r";
constexpr const char* kTooLong = " has more digits than the BBS can dial.\n\r\n\r";
constexpr const char* kInUse = " is already in use on this system.\n\r\n\r";
constexpr const char* kNoLongDistance =
    " is Long Distance and the BBS will not place the call.\n\r\n\r";
constexpr const char* kLongDistanceHangup =
    " is Long Distance & the BBS will hangup after validation.\n\r\n\r";
constexpr const char* kPursuitHangup =
    " is PC Pursuitable & the BBS will hangup after validation.\n\r\n\r";
constexpr const char* kPursuitPeak = " is PC Pursuitable but during peak hrs.\n\r";
constexpr const char* kPursuitHours =
    "   -= Call back btwn 1815-0645 weekdays or anytime Sat. or Sun. (my time) =-\n\r";

void send(Door& d, int foreground, const char* text) {
  d.colour_prefix(foreground);
  set_text(d.eline, text);
  d.eline_out();
}

// "<n>  number as typed", without a line end: the verdict follows on the same line.
void send_header(Door& d, std::size_t l) {
  d.colour_prefix(kWhite);
  format_text(d.eline, "<%d>  %s", static_cast<int>(l + 1), d.u_phone[l].typed.data());
  d.eline_out();
}

// One number's line and whether it may be chosen, by the sysop's policy.
void judge_number(Door& d, std::size_t l) {
  const Number& number = d.u_phone[l];
  const bool locked_out = d.dupe[l] && d.config.dupe == 0;
  const int ld = d.config.ld, pcp = d.config.pcp;
  const NumberClass cls = d.local[l];

  if (!number.good) {
    send_header(d, l);
    send(d, kRed, kNeatTrick);
    d.go4it[l] = false;
    return;
  }
  if (d.no_dial[l][0] != '\0') {  // on the no-dial list, whatever its class
    send_header(d, l);
    send(d, kRed, kNoDial);
    d.go4it[l] = false;
    return;
  }
  if (number.too_long) {  // dialing what the door can of it would call a stranger
    send_header(d, l);
    send(d, kRed, kTooLong);
    d.go4it[l] = false;
    return;
  }
  if (d.history_run.limit[l] != LimitHit::none) {  // called too often today
    send_header(d, l);
    send(d, kRed, limit_verdict_text(d.history_run.limit[l]));
    d.go4it[l] = false;
    return;
  }
  if (cls == NumberClass::local) {
    if (locked_out) {
      send_header(d, l);
      send(d, kRed, kInUse);
      d.go4it[l] = false;
    } else {
      d.colour_prefix(kWhite);
      format_text(d.eline, "<%d>  %s-%s\n\r\n\r", static_cast<int>(l + 1), number.prefix.data(),
                  number.suffix.data());
      d.eline_out();
      d.go4it[l] = true;
    }
    return;
  }

  send_header(d, l);
  if (locked_out) {
    send(d, kRed, kInUse);
    d.go4it[l] = false;
    return;
  }
  // A policy switch holding neither 0 nor 1 matches no verdict: the number is shown
  // without one and stays selectable.
  d.go4it[l] = true;
  const bool toll = cls == NumberClass::long_distance || cls == NumberClass::home_area_toll;
  const bool pursuit = cls == NumberClass::pc_pursuit;
  if (toll && ld == 0 && (pcp == 0 || pcp == 1)) {
    send(d, kRed, kNoLongDistance);
    d.go4it[l] = false;
  } else if (toll && ld == 1 && (pcp == 0 || pcp == 1)) {
    send(d, kYellow, kLongDistanceHangup);
  } else if (pursuit && pcp == 1 && (ld == 0 || ld == 1)) {
    if (d.pcp_window) {
      send(d, kYellow, kPursuitHangup);
    } else if (ld == 0) {
      send(d, kYellow, kPursuitPeak);
      d.colour_prefix(kMagenta);
      format_text(d.eline, "%s\n\r", kPursuitHours);
      d.eline_out();
      d.go4it[l] = false;
    } else {
      d.colour_prefix(kYellow);
      format_text(d.eline, "%s%s", kPursuitPeak, kPursuitHours);
      d.eline_out();
      d.go4it[l] = false;
    }
  }
}

}  // namespace

// The second half of the welcome screen: a verdict per number, the prompt, and the
// caller's choice into sel. Q, or a number that may not be called, ends the run and leaves
// the caller with the BBS.
void Door::select_number() {
  apply_callback_limits();
  for (std::size_t l = 0; l < 2; ++l) judge_number(*this, l);

  send(*this, kWhite, "\r\n\rSelect number for callback? (");
  if (go4it[0]) {
    set_text(eline, "1, ");
    eline_out();
  }
  if (go4it[1]) {
    set_text(eline, "2, ");
    eline_out();
  }
  set_text(eline, "Q to Quit)");
  eline_out();

  std::uint8_t key;
  do {
    key = i_module();
  } while (key != '1' && key != '2' && key != 'Q' && key != 'q');
  if (key == 'Q' || key == 'q') end_run(0, EndReason::caller_quit);
  std::size_t chosen = key == '1' ? 0 : 1;
  if (!go4it[chosen]) {
    history_run.refused_pick = chosen;
    end_run(0, EndReason::number_refused);
  }
  sel = static_cast<std::int16_t>(chosen);
}

}  // namespace rv
