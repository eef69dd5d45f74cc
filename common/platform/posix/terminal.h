// The user's terminal as the PC's screen and keyboard, for both programs.
//
// main builds one Terminal over the program's Screen model. When standard output is a
// terminal, the Terminal starts ncursesw and draws the model whenever it changes: code page
// 437 bytes as their Unicode glyphs, the PC's 16 colours, the cursor where the model has it.
// No byte of the model ever reaches the terminal as a control byte. A terminal smaller than
// 80 x 25 gets a one-line notice instead, and the model comes back once it is enlarged.
// When standard output is not a terminal the model is simply not drawn. A program that asks
// for it (the door) leaves its last screen in the terminal as plain text when it ends, so
// the reason the run ended stays readable after the alternate screen is gone.
//
// When standard input is a terminal the Terminal is also the keyboard: the terminal is put
// into raw mode and the bytes it sends are decoded into PC keys by KeyDecoder. Without one
// (standard input /dev/null, a pipe, a socket) there is no keyboard; input is never read.
//
// The terminal's settings as found are kept and put back on every way out: destruction,
// exit(), and the signals that end a program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT),
// after which the signal is raised again with its default action. SIGTSTP puts the terminal
// back before the program stops and takes it again when the program continues.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/platform/keyboard.h"
#include "common/platform/polled_source.h"
#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "common/protocol/console_echo.h"
#include "common/protocol/key_decoder.h"

namespace rv {

// read_key() found the terminal gone (hung up): there will be no more keys.
struct KeyboardGone : std::runtime_error {
  KeyboardGone() : std::runtime_error("the terminal has no more input") {}
};

class Terminal final : public ScreenObserver, public Keyboard, public PolledSource {
 public:
  // Only one Terminal may exist at a time.
  explicit Terminal(Screen& screen);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The curses screen is up and the model is drawn.
  bool drawing() const { return curses_; }
  Screen& screen() { return screen_; }
  // Puts the terminal back as it was found (the destructor does it too); afterwards the
  // model is no longer drawn and no keys are read.
  void restore();
  // Throws away keys typed but not read, so they do not reach the shell after the restore.
  void discard_typeahead();
  // Text to write to standard output once the terminal is restored (bounded; more is lost).
  void keep_for_exit(std::string_view utf8);
  // A line for standard error: written at once, unless the screen is drawn on the terminal
  // standard error goes to; then kept until the restore (bounded, as above).
  void report(std::string_view line);
  // restore() first writes the screen model as text (rows that show anything).
  void show_last_screen_on_exit() { show_last_screen_ = true; }
  bool shows_last_screen() const { return show_last_screen_; }
  // A last sentence for the too-small notice (how to leave).
  void set_too_small_hint(std::string hint) { too_small_hint_ = std::move(hint); }

  // ScreenObserver
  void screen_changed() override;
  void beep() override;

  // Keyboard
  bool present() const override { return keyboard_ && !input_closed_; }
  bool key_waiting() override;
  Key read_key() override;
  int poll_fd() const override { return present() ? 0 : -1; }
  int max_block_ms() const override;

 private:
  void start_curses();
  void start_raw_input();
  void choose_colours();
  void draw();
  void draw_too_small();
  void look_after_signals();  // a resize or a stop and continue since the last look
  void read_available_input();

  Screen& screen_;
  bool curses_ = false;
  bool keyboard_ = false;
  bool input_closed_ = false;
  KeyDecoder decoder_;

  enum class Colours : std::uint8_t { none, eight, sixteen };
  Colours colours_ = Colours::none;
  bool pair_zero_is_gray_ = false;  // too few colour pairs: light gray on black uses pair 0
  bool shown_valid_ = false;        // shown_ holds what the terminal shows
  bool too_small_ = false;
  bool show_last_screen_ = false;
  std::string too_small_hint_;
  bool utf8_ = false;  // the character type can show every glyph
  std::array<Cell, Screen::kCols * Screen::kRows> shown_{};
};

// Standard output for main: straight to file descriptor 1 while the terminal is not drawn;
// while it is, onto the screen model (ConsoleEcho), kept for after the restore.
class TerminalStdOut : public StdOut {
 public:
  explicit TerminalStdOut(Terminal& terminal);
  void write(std::string_view bytes) override;
  void report(std::string_view line) override { terminal_.report(line); }

 private:
  Terminal& terminal_;
  ConsoleEcho echo_;
};

}  // namespace rv
