// Text to the caller and the local screen, one byte at a time, each sent only when the
// line has room (send_byte), and the ANSI colours mirrored locally.
#include <cstdarg>

#include "door/line/caller_line.h"
#include "door/line/formatted_text.h"
#include "door/line/send_room.h"

namespace rv {

namespace {

// The driver may take this long to find room for one byte before the door gives up.
constexpr std::int64_t kTransmitTimeoutMs = 60000;

constexpr std::array<std::int16_t, 8> kColours = {0, 12, 10, 14, 9, 13, 11, 15};

}  // namespace

CallerLine::CallerLine(SerialLine* line, const Platform& platform, LineRun& run)
    : line_(line),
      screen_(platform.screen),
      keyboard_(platform.keyboard),
      clock_(platform.clock),
      std_out_(platform.std_out),
      run_(run) {}

// The colour prefix never outlives a call.
void CallerLine::send(std::string_view text) {
  if (run_.caller_terms().ansi && pending_colour_[0] != '\0') {
    mirror_colour_on_screen();
    for (char c : text_of(pending_colour_)) send_byte(static_cast<std::uint8_t>(c));
  }
  clear_text(pending_colour_);
  for (char c : text) {
    if (c == '\0') break;  // text as C strings carry it: it ends there
    const auto data_out = static_cast<std::uint8_t>(c);
    if (local_echo_) screen_.put_char(data_out);
    send_byte(data_out);
  }
}

void CallerLine::send_text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const FormattedText text = vformatted(format, ap);
  va_end(ap);
  send(text_of(text));
}

void CallerLine::colour_prefix(int foreground) {
  format_text(pending_colour_, "\033[%dm\033[%dm\033[%dm", 1, foreground, 40);
}

// Sends data_out once the driver has room and an empty transmitter, then checks that the
// caller is still there. A local caller (baud 0) has no line: nothing is sent.
void CallerLine::send_byte(std::uint8_t data_out) {
  if (at_local_keyboard() || !line_) return;
  if (!wait_for_room(*line_, clock_, clock_.now_ms() + kTransmitTimeoutMs)) {
    run_.log("Transmit TIMEOUT");
    end_run(0, EndReason::transmit_timeout);
  }
  line_->send(data_out);
  if (carrier_present() || run_.calling_back()) return;
  line_->discard_output();  // the modem is in command mode now: the rest must not reach it
  run_.log("Carrier dropped during transmit cycle.");
  end_run(0, run_.carrier_lost_while_sending());
}

// Mirrors the colour prefix on the local screen: at every 'm' the two bytes in front of it
// say what changes (3x foreground, 4x background, else a bright/normal step).
void CallerLine::mirror_colour_on_screen() {
  if (pending_colour_[0] != '\033' || pending_colour_[1] != '[') return;
  for (std::size_t n = 2; n < pending_colour_.size() && pending_colour_[n] != '\0'; ++n) {
    if (pending_colour_[n] != 'm') continue;
    const char c1 = pending_colour_[n - 2];
    const char c2 = pending_colour_[n - 1];
    const int digit = c2 - '0';
    const bool colour_digit = digit >= 0 && digit < static_cast<int>(kColours.size());
    if (c1 == '3') {
      if (!colour_digit) continue;  // only the eight colours of the table
      foreground_colour_ = kColours[static_cast<std::size_t>(digit)];
      screen_.textcolor(foreground_colour_);
    } else if (c1 == '4') {
      if (!colour_digit) continue;
      background_colour_ = static_cast<std::int16_t>(kColours[static_cast<std::size_t>(digit)] - 8);
      screen_.textbackground(background_colour_);
    } else {
      if (c2 == '0' && foreground_colour_ >= 8)
        foreground_colour_ = static_cast<std::int16_t>(foreground_colour_ - 8);
      if (c2 == '1' && foreground_colour_ < 8)
        foreground_colour_ = static_cast<std::int16_t>(foreground_colour_ + 8);
      screen_.textcolor(foreground_colour_);
    }
  }
}

}  // namespace rv
