// The callback number selection: a verdict per number by the sysop's policy (local, long
// distance, through the outdial network, in use by another account, not a number), which
// numbers the caller may choose (may_choose), the prompt, and the caller's choice.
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
  d.caller_now().colour_prefix(foreground);
  d.caller_now().send(text);
}

// "<n>  number as typed", without a line end: the verdict follows on the same line.
void send_header(Door& d, std::size_t l) {
  d.caller_now().colour_prefix(kWhite);
  d.caller_now().send_text("<%d>  %s", static_cast<int>(l + 1), d.caller().numbers[l].typed.data());
}

// What the sysop's policy says of a number, and so its row on the selection screen.
enum class Verdict {
  not_a_number,             // fewer than seven digits
  no_dial,                  // on the no-dial list
  too_long,                 // more digits than the door dials: part of it is a stranger's
  over_limit,               // called too often today
  local,                    // offered: a local number
  in_use,                   // locked out: another account has it
  no_long_distance,         // long distance, and the BBS calls none
  long_distance_hangup,     // offered: long distance, hung up after validation
  pursuit_hangup,           // offered: through the outdial network, hung up after validation
  pursuit_peak_only,        // through the outdial network, but not in peak hours (ld 0)
  pursuit_peak_and_ld,      // the same, said on one line (ld 1)
  offered_without_verdict,  // a policy switch holding neither 0 nor 1 matches no verdict
};

bool offered(Verdict v) {
  return v == Verdict::local || v == Verdict::long_distance_hangup ||
         v == Verdict::pursuit_hangup || v == Verdict::offered_without_verdict;
}

// The verdict on number l; with_limits: the callback limits' marks count too.
Verdict verdict_of(const Door& d, std::size_t l, bool with_limits) {
  const Number& number = d.caller().numbers[l];
  if (!number.good) return Verdict::not_a_number;
  if (d.verdicts().no_dial[l][0] != '\0') return Verdict::no_dial;  // whatever its class
  if (number.too_long) return Verdict::too_long;
  const bool locked_out = d.verdicts().taken_by_other[l] && d.config().dupe == 0;
  const int ld = d.config().ld, pcp = d.config().pcp;
  const NumberClass cls = d.verdicts().number_class[l];
  const bool toll = cls == NumberClass::long_distance || cls == NumberClass::home_area_toll;
  const bool pursuit = cls == NumberClass::pc_pursuit;

  Verdict v = Verdict::offered_without_verdict;
  if (locked_out) {
    v = Verdict::in_use;
  } else if (cls == NumberClass::local) {
    v = Verdict::local;
  } else if (toll && ld == 0 && (pcp == 0 || pcp == 1)) {
    v = Verdict::no_long_distance;
  } else if (toll && ld == 1 && (pcp == 0 || pcp == 1)) {
    v = Verdict::long_distance_hangup;
  } else if (pursuit && pcp == 1 && (ld == 0 || ld == 1)) {
    v = d.verdicts().pcp_window ? Verdict::pursuit_hangup
        : ld == 0               ? Verdict::pursuit_peak_only
                                : Verdict::pursuit_peak_and_ld;
  }
  // Only a number the caller could otherwise choose is over a limit: the limits count
  // those alone.
  if (with_limits && offered(v) && d.history_run().limit[l] != LimitHit::none)
    return Verdict::over_limit;
  return v;
}

// Number l's row, for its verdict v.
void send_row(Door& d, std::size_t l, Verdict v) {
  const Number& number = d.caller().numbers[l];
  if (v == Verdict::local) {
    d.caller_now().colour_prefix(kWhite);
    d.caller_now().send_text("<%d>  %s-%s\n\r\n\r", static_cast<int>(l + 1), number.prefix.data(),
                             number.suffix.data());
    return;
  }
  send_header(d, l);
  switch (v) {
    case Verdict::not_a_number:
      send(d, kRed, kNeatTrick);
      break;
    case Verdict::no_dial:
      send(d, kRed, kNoDial);
      break;
    case Verdict::too_long:
      send(d, kRed, kTooLong);
      break;
    case Verdict::over_limit:
      send(d, kRed, limit_verdict_text(d.history_run().limit[l]));
      break;
    case Verdict::in_use:
      send(d, kRed, kInUse);
      break;
    case Verdict::no_long_distance:
      send(d, kRed, kNoLongDistance);
      break;
    case Verdict::long_distance_hangup:
      send(d, kYellow, kLongDistanceHangup);
      break;
    case Verdict::pursuit_hangup:
      send(d, kYellow, kPursuitHangup);
      break;
    case Verdict::pursuit_peak_only:
      send(d, kYellow, kPursuitPeak);
      d.caller_now().colour_prefix(kMagenta);
      d.caller_now().send_text("%s\n\r", kPursuitHours);
      break;
    case Verdict::pursuit_peak_and_ld:
      d.caller_now().colour_prefix(kYellow);
      d.caller_now().send_text("%s%s", kPursuitPeak, kPursuitHours);
      break;
    case Verdict::local:
    case Verdict::offered_without_verdict:
      break;  // shown without a verdict
  }
}

}  // namespace

// The second half of the welcome screen: a verdict per number, the prompt, and the
// caller's choice into sel. Q, or a number that may not be called, ends the run and leaves
// the caller with the BBS.
void Door::select_number() {
  apply_callback_limits(
      {offered(verdict_of(*this, 0, false)), offered(verdict_of(*this, 1, false))});
  const bool same = one_number_twice(caller_);
  for (std::size_t l = 0; l < 2; ++l) {
    if (l == 1 && same) {
      verdicts_.may_choose[1] = false;
      continue;
    }
    const Verdict v = verdict_of(*this, l, true);
    verdicts_.may_choose[l] = offered(v);
    send_row(*this, l, v);
  }

  send(*this, kWhite, "\r\n\rSelect number for callback? (");
  if (verdicts_.may_choose[0]) caller_now().send("1, ");
  if (verdicts_.may_choose[1]) caller_now().send("2, ");
  caller_now().send("Q to Quit)");

  std::uint8_t key;
  do {
    key = caller_now().read_key();
  } while (key != '1' && key != '2' && key != 'Q' && key != 'q');
  if (key == 'Q' || key == 'q') end_run(0, EndReason::caller_quit);
  std::size_t chosen = key == '1' ? 0 : 1;
  if (!verdicts_.may_choose[chosen]) {
    history_run_.refused_pick = chosen;
    end_run(0, EndReason::number_refused);
  }
  verdicts_.chosen_number = static_cast<std::int16_t>(chosen);
}

}  // namespace rv
