// Hayes result codes as the modem sends them, verbose or numeric.
#include "sim/hayes_results.h"

namespace rv {

namespace {

// The text and the number both ask this, so they agree on when a CONNECT is bare.
bool speed_shown(int speed, bool with_speed) {
  return with_speed && speed != 300;
}

// The codes do not rise with the speed (4800 is 18, 9600 is 13), so they cannot be compared as
// ranks. At 19200 the number is 1, the same as a bare CONNECT, while the text still says "CONNECT
// 19200".
int connect_number(int speed) {
  switch (speed) {
    case 1200:
      return 5;
    case 2400:
      return 10;
    case 4800:
      return 18;
    case 9600:
      return 13;
    case 14400:
      return 25;
    default:
      return 1;
  }
}

}  // namespace

std::string result_text(HayesResult r, int speed, bool with_speed) {
  switch (r) {
    case HayesResult::ok:
      return "OK";
    case HayesResult::connect:
      return speed_shown(speed, with_speed) ? "CONNECT " + std::to_string(speed) : "CONNECT";
    case HayesResult::ring:
      return "RING";
    case HayesResult::no_carrier:
      return "NO CARRIER";
    case HayesResult::error:
      return "ERROR";
    case HayesResult::no_dial_tone:
      return "NO DIAL TONE";
    case HayesResult::busy:
      return "BUSY";
    case HayesResult::no_answer:
      return "NO ANSWER";
    case HayesResult::ringing:
      return "RINGING";
  }
  // Every enumerator returns above; one added without a case would end here as ERROR, in step with
  // the 4 that result_number() falls back to.
  return "ERROR";
}

int result_number(HayesResult r, int speed, bool with_speed) {
  switch (r) {
    case HayesResult::ok:
      return 0;
    case HayesResult::connect:
      return speed_shown(speed, with_speed) ? connect_number(speed) : 1;
    case HayesResult::ring:
      return 2;
    case HayesResult::no_carrier:
      return 3;
    case HayesResult::error:
      return 4;
    case HayesResult::no_dial_tone:
      return 6;
    case HayesResult::busy:
      return 7;
    case HayesResult::no_answer:
      return 8;
    case HayesResult::ringing:
      return 11;
  }
  return 4;
}

std::string format_result(HayesResult r, int speed, bool with_speed, bool verbose, char cr,
                          char lf) {
  // The numeric form has no leading cr and does not use lf. As a char, cr is appended as a
  // character, so 10 with CR gives three bytes.
  if (!verbose) return std::to_string(result_number(r, speed, with_speed)) + cr;
  std::string out;
  out += cr;
  out += lf;
  out += result_text(r, speed, with_speed);
  out += cr;
  out += lf;
  return out;
}

}  // namespace rv
