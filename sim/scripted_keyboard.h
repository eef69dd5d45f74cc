// A local keyboard driven by a script: keys that become available at chosen virtual times
// (or at once). Reading past the script's end throws KeyboardExhausted, so a test that
// forgot a key fails instead of hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "common/platform/keyboard.h"
#include "common/platform/scheduled_source.h"
#include "sim/virtual_clock.h"

namespace rv {

class ScriptedKeyboard : public Keyboard, public ScheduledSource {
 public:
  // Without a clock every key is available at once.
  explicit ScriptedKeyboard(VirtualClock* clock = nullptr, bool present = true)
      : clock_(clock), present_(present) {}

  void press(Key key, std::int64_t at_ms = 0);
  void type(std::string_view chars, std::int64_t at_ms = 0);  // each byte a character key
  std::size_t pending() const { return keys_.size(); }

  bool present() const override { return present_; }
  bool key_waiting() override;
  Key read_key() override;
  std::optional<std::int64_t> next_event_ms() const override;

 private:
  struct Timed {
    std::int64_t at;
    Key key;
  };
  std::int64_t now() const { return clock_ ? clock_->now_ms() : 0; }

  VirtualClock* clock_;
  bool present_;
  std::deque<Timed> keys_;
};

}  // namespace rv
