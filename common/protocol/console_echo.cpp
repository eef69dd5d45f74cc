// Standard output written onto the screen model while the terminal shows it, and kept
// as plain text for after the terminal is restored.
#include "common/protocol/console_echo.h"

#include <string>

#include "common/cp437.h"

namespace rv {
namespace {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

void ConsoleEcho::write(std::string_view bytes) {
  std::size_t run_start = 0;  // start of the plain text not yet put on the screen
  std::string kept;
  auto flush_run = [&](std::size_t end) {
    if (end > run_start) screen_.put(bytes.substr(run_start, end - run_start));
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<std::uint8_t>(bytes[i]);
    switch (state_) {
      case State::text:
        if (b == 27) {
          flush_run(i);
          state_ = State::esc;
        } else if (b == '\r' || b == '\n' || b == '\t') {
          kept.push_back(static_cast<char>(b));
        } else if (b >= 0x20 && b != 0x7F) {
          append_utf8(kept, cp437_to_unicode(b));
        }
        // Other control bytes (BEL, BS) act on the screen only.
        break;
      case State::esc:
        if (b == '[') {
          state_ = State::csi;
          param_ = 0;
          plain_param_ = true;
        } else if (b < 0x20 || b > 0x2F) {
          state_ = State::text;  // ESC, any intermediate bytes, one final byte: dropped
        }
        run_start = i + 1;
        break;
      case State::csi:
        run_start = i + 1;
        if (b >= '0' && b <= '9') {
          if (param_ < 1000) param_ = param_ * 10 + (b - '0');
        } else if (b >= 0x20 && b <= 0x3F) {
          plain_param_ = false;
        } else {
          state_ = State::text;
          if (b >= 0x40 && b <= 0x7E) sequence_done(b);
          // A control byte inside a sequence ends it unseen.
        }
        break;
    }
  }
  if (state_ == State::text) flush_run(bytes.size());
  if (!kept.empty() && keep_) keep_(kept);
}

void ConsoleEcho::sequence_done(std::uint8_t final_byte) {
  if (final_byte == 'J' && plain_param_ && param_ == 2) clear_whole_screen();
  // Colours and cursor moves on standard output are not mirrored.
}

void ConsoleEcho::clear_whole_screen() {
  // The ANSI driver clears all 80 x 25 cells in its own colours (light gray on black),
  // whatever window the program keeps; the program's window and colours stay.
  int left = screen_.win_left(), top = screen_.win_top();
  int right = screen_.win_right(), bottom = screen_.win_bottom();
  int fg = screen_.foreground(), bg = screen_.background();
  screen_.window(1, 1, Screen::kCols, Screen::kRows);
  screen_.textcolor(7);
  screen_.textbackground(0);
  screen_.clrscr();
  screen_.textcolor(fg);
  screen_.textbackground(bg);
  screen_.window(left, top, right, bottom);
}

}  // namespace rv
