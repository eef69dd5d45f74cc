// Holding back what may be the modem's NO CARRIER line among the caller's keys.
#include "door/line/no_carrier_watch.h"

#include <string_view>

namespace rv {

namespace {

// Every byte that may belong to the modem's line waits in held_, which is either empty or holds
// one to four line ends followed by a prefix of the text below. feed() lengthens that string or
// moves it to keys_ in arrival order. Time passes only through the caller: expire() has to be
// called once deadline() is reached, and take_key() only while has_key() is true.
constexpr std::string_view kNoCarrier = "NO CARRIER";
constexpr std::size_t kMaxLeadingLineEnds = 4;

bool line_end(char c) {
  return c == '\r' || c == '\n';
}

}  // namespace

bool NoCarrierWatch::feed(std::uint8_t byte, std::int64_t now_ms) {
  const char c = static_cast<char>(byte);
  last_ms_ = now_ms;
  if (held_.empty()) {
    if (line_end(c))
      held_.push_back(c);
    else
      keys_.push_back(byte);
    return false;
  }
  const std::size_t text_at = held_.find_first_not_of("\r\n");
  const std::string_view text =
      text_at == std::string::npos ? std::string_view{} : std::string_view(held_).substr(text_at);
  if (line_end(c)) {
    if (text == kNoCarrier) {
      // Keys still queued from before the match are dropped too.
      clear();
      return true;
    }
    // Line ends only so far: keep a few, the latest last.
    if (text.empty() && held_.size() < kMaxLeadingLineEnds) {
      held_.push_back(c);
      return false;
    }
    // After "\rNO C", a CR turns those five bytes into keys and is held itself, as it may open the
    // real line.
    release(held_.size());
    held_.push_back(c);
    return false;
  }
  held_.push_back(c);
  const std::string_view now_text = std::string_view(held_).substr(held_.find_first_not_of("\r\n"));
  if (!kNoCarrier.starts_with(now_text)) release(held_.size());
  return false;
}

void NoCarrierWatch::expire(std::int64_t now_ms) {
  if (!held_.empty() && now_ms >= last_ms_ + kHoldMs) release(held_.size());
}

std::optional<std::int64_t> NoCarrierWatch::deadline() const {
  if (held_.empty()) return std::nullopt;
  return last_ms_ + kHoldMs;
}

std::uint8_t NoCarrierWatch::take_key() {
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void NoCarrierWatch::clear() {
  held_.clear();
  keys_.clear();
}

void NoCarrierWatch::release(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) keys_.push_back(static_cast<std::uint8_t>(held_[i]));
  held_.erase(0, count);
}

}  // namespace rv
