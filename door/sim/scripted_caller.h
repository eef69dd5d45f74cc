// A caller on the simulated line: it watches what the door sends and answers in order, each
// answer after its trigger text has been seen (a cue in a script). "{password}" in an
// answer is replaced by the password the door showed in its password box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_line.h"

namespace rv {

class ScriptedCaller : public LinePeer {
 public:
  // After `trigger` appears in what the door sent, `answer` arrives delay_ms later.
  // An empty answer with hang_up drops the carrier instead.
  void on(std::string trigger, std::string answer, std::int64_t delay_ms = 800,
          bool hang_up = false);

  void on_byte(LinePort& line, std::uint8_t byte) override;

  const std::string& received() const { return received_; }
  // The password read from the door's password box, once seen.
  const std::string& password() const { return password_; }
  std::size_t cues_left() const { return cues_.size() - next_; }

 private:
  struct Cue {
    std::string trigger, answer;
    std::int64_t delay_ms;
    bool hang_up;
  };
  void look_for_password();

  std::vector<Cue> cues_;
  std::size_t next_ = 0;
  std::size_t search_from_ = 0;
  std::string received_;
  std::string password_;
};

}  // namespace rv
