// What dialing a number meets on the phone line, as the modem needs to know it to time the
// call: an answer after some rings, a busy signal, ringing without an answer, or no dial
// tone at all.
#pragma once

namespace rv {

struct DialPlan {
  enum class Kind { answers, busy, no_answer, no_dial_tone };
  Kind kind = Kind::no_answer;
  int rings = 0;  // answers: the rings before the party picks up (0: at once)
};

}  // namespace rv
