// A local keyboard whose keys come from a script at chosen virtual times.
#include "sim/scripted_keyboard.h"

namespace rv {

// Keys stay in the order they were added, not sorted by time, and the front one alone decides what
// is waiting and when the next event comes.
void ScriptedKeyboard::press(Key key, std::int64_t at_ms) {
  keys_.push_back({at_ms, key});
}

void ScriptedKeyboard::type(std::string_view chars, std::int64_t at_ms) {
  for (char c : chars) press(Key::ch(static_cast<std::uint8_t>(c)), at_ms);
}

bool ScriptedKeyboard::key_waiting() {
  return present_ && !keys_.empty() && keys_.front().at <= now();
}

Key ScriptedKeyboard::read_key() {
  if (keys_.empty()) throw KeyboardExhausted();
  // A read ahead of the key's time advances the clock to it, so timers due by then fire first.
  if (clock_ && keys_.front().at > now()) clock_->advance(keys_.front().at - now());
  Key k = keys_.front().key;
  keys_.pop_front();
  return k;
}

std::optional<std::int64_t> ScriptedKeyboard::next_event_ms() const {
  if (!present_ || keys_.empty()) return std::nullopt;
  return keys_.front().at;
}

}  // namespace rv
