// The simulated telephone network: who or what answers each number.
#include "sim/phone_network.h"

namespace rv {

namespace {

std::string behaviour(const Answer& a) {
  switch (a.plan.kind) {
    case DialPlan::Kind::answers:
      return "answers after " + std::to_string(a.plan.rings) +
             (a.plan.rings == 1 ? " ring" : " rings");
    case DialPlan::Kind::busy:
      return "busy";
    case DialPlan::Kind::no_answer:
      return "never answers";
    case DialPlan::Kind::no_dial_tone:
      return "no dial tone";
  }
  // Reached only by a kind outside the cases above; without a default label a compiler can warn
  // when a new kind is left out.
  return "?";
}

}  // namespace

// Letters are dropped too: "555-CALL" gives "555". A text without digits gives an empty key, which
// the directory treats like any other.
std::string PhoneNetwork::digits(std::string_view number) {
  std::string out;
  for (char c : number)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

void PhoneNetwork::add(std::string_view number, Answer answer) {
  // The answer's party is a plain pointer the directory does not own, so it must outlive the
  // entry.
  numbers_[digits(number)] = answer;
}

bool PhoneNetwork::remove(std::string_view number) {
  return numbers_.erase(digits(number)) > 0;
}

Answer PhoneNetwork::dial(std::string_view number) {
  std::string key = digits(number);
  // Recorded before any outcome is chosen, so dials without dial tone count too, up to the limit.
  if (dialed_.size() < kMaxRecordedDials) dialed_.push_back(key);
  if (!dial_tone_) return Answer::no_dial_tone();
  auto it = numbers_.find(key);
  // An exact entry wins over the tail rule: with tail "1234", a listed "5551234" keeps its own
  // answer while an unlisted "95551234" gets the shared one.
  if (it != numbers_.end()) return it->second;
  if (any_ && key.ends_with(any_tail_)) return *any_;
  return Answer::never();
}

// There is one tail rule at a time; a second call replaces the first.
void PhoneNetwork::answer_any_ending_in(std::string_view tail, Answer answer) {
  any_tail_ = digits(tail);
  any_ = answer;
}

std::string PhoneNetwork::describe(std::string_view indent) const {
  std::string out;
  for (const auto& [number, answer] : numbers_)
    out += std::string(indent) + number + ": " + behaviour(answer) + "\n";
  if (any_)
    out += std::string(indent) + "any number ending in " +
           (any_tail_.empty() ? std::string("anything") : any_tail_) + ": " + behaviour(*any_) +
           "\n";
  if (!dial_tone_) out += std::string(indent) + "(no dial tone on the line)\n";
  out += std::string(indent) + "dialed:";
  if (dialed_.empty()) out += " nothing";
  for (const std::string& d : dialed_) out += " " + (d.empty() ? std::string("(none)") : d);
  out += "\n";
  return out;
}

}  // namespace rv
