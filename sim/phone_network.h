// The telephone network behind a modem: a directory of numbers, each with what dialing it
// meets (an answer after some rings by a party, busy, ringing for ever, no dial tone).
// Numbers are keyed by their digits alone, so "555-1234" and "5551234" are the same; a
// number not in the directory rings and never answers, unless it ends in the digits given to
// answer_any_ending_in() (a party whose number the door may dial with any prefix: the
// rehearsal on a sysop's own node). Every dial is recorded.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/dial_plan.h"
#include "sim/line_port.h"

namespace rv {

// What a number does when it is dialed.
struct Answer {
  DialPlan plan;
  LinePeer* party = nullptr;  // answers: who is on the line once the call is up

  static Answer after_rings(int rings, LinePeer& party) {
    return {{DialPlan::Kind::answers, rings}, &party};
  }
  static Answer busy() { return {{DialPlan::Kind::busy, 0}, nullptr}; }
  static Answer never() { return {{DialPlan::Kind::no_answer, 0}, nullptr}; }
  static Answer no_dial_tone() { return {{DialPlan::Kind::no_dial_tone, 0}, nullptr}; }
};

class PhoneNetwork {
 public:
  static constexpr std::size_t kMaxRecordedDials = 10000;

  // The digits of a number as written: "1-(404) 555-1234" is "14045551234".
  static std::string digits(std::string_view number);

  // Adds the number, or changes what it does.
  void add(std::string_view number, Answer answer);
  bool remove(std::string_view number);
  // A number not in the directory whose digits end in those of `tail` (any number when it
  // has none) meets `answer`.
  void answer_any_ending_in(std::string_view tail, Answer answer);
  // What dialing the number meets; the dial is recorded (its digits).
  Answer dial(std::string_view number);
  // Without dial tone every dial meets no dial tone, whatever the number.
  void set_dial_tone(bool present) { dial_tone_ = present; }

  // The digits of every number dialed, in order.
  const std::vector<std::string>& dialed() const { return dialed_; }
  // The directory and the dials, for a summary.
  std::string describe(std::string_view indent = "") const;

 private:
  std::map<std::string, Answer> numbers_;
  std::string any_tail_;
  std::optional<Answer> any_;
  std::vector<std::string> dialed_;
  bool dial_tone_ = true;
};

}  // namespace rv
