// The scripted caller on the simulated line: answers each cue it sees, with the password
// the door showed.
#include "door/sim/scripted_caller.h"

namespace rv {

void ScriptedCaller::on(std::string trigger, std::string answer, std::int64_t delay_ms,
                        bool hang_up) {
  cues_.push_back({std::move(trigger), std::move(answer), delay_ms, hang_up});
}

void ScriptedCaller::look_for_password() {
  if (!password_.empty()) return;
  static const std::string box = "PASSWORD -------->";
  auto at = received_.find(box);
  if (at == std::string::npos) return;
  // The box is followed by an optional colour prefix, a space, the four letters, a space.
  auto end = received_.find("<--------", at);
  if (end == std::string::npos) return;
  std::string inner = received_.substr(at + box.size(), end - at - box.size());
  std::string letters;
  bool in_sequence = false;  // ESC [ ... up to its final letter: a colour, not the password
  for (char c : inner) {
    if (c == '\033') {
      in_sequence = true;
    } else if (in_sequence) {
      if (c >= '@' && c <= '~' && c != '[') in_sequence = false;
    } else if (c >= 'A' && c <= 'Z') {
      letters.push_back(c);
    }
  }
  if (letters.size() >= 4) password_ = letters.substr(letters.size() - 4);
}

void ScriptedCaller::on_byte(LinePort& line, std::uint8_t byte) {
  received_.push_back(static_cast<char>(byte));
  look_for_password();
  if (next_ >= cues_.size()) return;
  const Cue& cue = cues_[next_];
  // Only the end of what was received can complete the trigger.
  std::size_t tail = cue.trigger.size();
  std::size_t from = received_.size() > tail ? received_.size() - tail : 0;
  if (from < search_from_) from = search_from_;
  if (received_.find(cue.trigger, from) == std::string::npos) return;
  ++next_;
  search_from_ = received_.size();
  if (cue.hang_up) {
    line.set_carrier_at(false, cue.delay_ms);
    return;
  }
  std::string answer = cue.answer;
  if (auto at = answer.find("{password}"); at != std::string::npos)
    answer.replace(at, 10, password_);
  line.deliver(answer, cue.delay_ms);
}

}  // namespace rv
