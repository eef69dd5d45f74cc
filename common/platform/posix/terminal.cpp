// The user's terminal as the PC screen and keyboard: ncursesw drawing of the screen model,
// key reading, and putting the terminal back on every way out.
#include "common/platform/posix/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/cp437.h"
#include "common/platform/posix/raise_default.h"
#include "common/platform/posix/steady_ms.h"
#include "common/protocol/terminal_notes.h"

// Last: curses defines macros with common names.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace rv {
namespace {

// ---- State the signal handlers need: fixed storage, touched only by async-signal-safe
// calls in the handlers.

struct SavedTty {
  bool valid = false;
  termios original{};
  termios ours{};  // what the program runs with, to take the terminal again after a stop
  bool ours_valid = false;
};
SavedTty g_tty[2];  // descriptors 0 and 1

constexpr std::size_t kCapBytes = 256;
char g_leave[kCapBytes];  // leaves the curses screen: colours off, cursor shown, main screen
std::size_t g_leave_len = 0;
char g_enter[kCapBytes];  // takes the alternate screen again after a stop
std::size_t g_enter_len = 0;

constexpr std::size_t kKeptBytes = 4096;
char g_kept[kKeptBytes];
std::atomic<std::size_t> g_kept_len{0};
char g_kept_err[kKeptBytes];  // for standard error
std::atomic<std::size_t> g_kept_err_len{0};

volatile sig_atomic_t g_curses_on = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;

Terminal* g_terminal = nullptr;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
struct sigaction g_old_ending[std::size(kEndingSignals)];
struct sigaction g_old_winch, g_old_tstp;
bool g_handlers_installed = false;

void write_all(int fd, const char* data, std::size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    len -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: puts the terminal settings back as found.
void put_back_tty_settings() {
  for (int fd = 1; fd >= 0; --fd)
    if (g_tty[fd].valid) ::tcsetattr(fd, TCSANOW, &g_tty[fd].original);
}

// Async-signal-safe: the way out of a signal handler.
void leave_terminal_now() {
  if (g_curses_on) write_all(1, g_leave, g_leave_len);
  put_back_tty_settings();
}

void write_kept_now() {
  std::size_t n = g_kept_len.exchange(0);
  if (n > kKeptBytes) n = kKeptBytes;
  write_all(1, g_kept, n);
  n = g_kept_err_len.exchange(0);
  if (n > kKeptBytes) n = kKeptBytes;
  write_all(2, g_kept_err, n);
}

void keep(char* buf, std::atomic<std::size_t>& used, std::string_view text) {
  std::size_t len = used.load();
  if (len >= kKeptBytes) return;
  std::size_t n = std::min(text.size(), kKeptBytes - len);
  std::memcpy(buf + len, text.data(), n);
  used.store(len + n);
}

void on_ending_signal(int sig) {
  leave_terminal_now();
  g_curses_on = 0;
  write_kept_now();
  raise_with_default_action(sig);
}

void on_stop_signal(int) {
  int saved_errno = errno;
  leave_terminal_now();
  struct sigaction dfl {
  }, ours{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);  // stops here until continued
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
  for (int fd = 1; fd >= 0; --fd)
    if (g_tty[fd].ours_valid) ::tcsetattr(fd, TCSANOW, &g_tty[fd].ours);
  if (g_curses_on) write_all(1, g_enter, g_enter_len);
  g_continued = 1;
  errno = saved_errno;
}

void on_resize_signal(int) {
  g_resized = 1;
}

void install(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait in poll() ends and looks at the news
  ::sigaction(sig, &sa, old);
}

void install_handlers() {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    // A signal the parent set to be ignored (nohup) stays ignored.
    struct sigaction cur {};
    ::sigaction(kEndingSignals[i], nullptr, &cur);
    g_old_ending[i] = cur;
    if (cur.sa_handler == SIG_IGN) continue;
    install(kEndingSignals[i], on_ending_signal, nullptr);
  }
  install(SIGWINCH, on_resize_signal, &g_old_winch);
  // Started without job control (SIGTSTP ignored): the program never stops.
  ::sigaction(SIGTSTP, nullptr, &g_old_tstp);
  if (g_old_tstp.sa_handler != SIG_IGN) install(SIGTSTP, on_stop_signal, nullptr);
  g_handlers_installed = true;
}

void remove_handlers() {
  if (!g_handlers_installed) return;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    ::sigaction(kEndingSignals[i], &g_old_ending[i], nullptr);
  ::sigaction(SIGWINCH, &g_old_winch, nullptr);
  ::sigaction(SIGTSTP, &g_old_tstp, nullptr);
  g_handlers_installed = false;
}

void at_exit() {
  if (g_terminal) g_terminal->restore();
}

// Appends a terminfo string without its padding marks ("$<5>"), which only tputs reads.
void append_cap(char* buf, std::size_t& len, const char* cap) {
  if (!cap || cap == reinterpret_cast<const char*>(-1)) return;
  for (const char* p = cap; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    if (len + 1 < kCapBytes) buf[len++] = *p;
  }
}

const char* cap(const char* name) {
  return tigetstr(const_cast<char*>(name));
}

bool usable(const char* s) {
  return s && s != reinterpret_cast<const char*>(-1);
}

bool utf8_locale() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// Wide characters need a UTF-8 character type; only LC_CTYPE is set, so the programs'
// number and time formatting stay those of the C locale.
void choose_utf8_locale() {
  std::setlocale(LC_CTYPE, "");
  if (utf8_locale()) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name) && utf8_locale()) return;
}

// PC colour (low three bits) to curses colour.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

SCREEN* g_screen = nullptr;

}  // namespace

Terminal::Terminal(Screen& screen) : screen_(screen) {
  if (g_terminal) throw std::logic_error("only one Terminal at a time");
  g_terminal = this;
  static const bool registered = (std::atexit(at_exit) == 0);
  (void)registered;

  bool in_tty = ::isatty(0) == 1, out_tty = ::isatty(1) == 1;
  for (int fd = 0; fd < 2; ++fd) {
    g_tty[fd] = SavedTty{};
    if ((fd == 0 ? in_tty : out_tty) && ::tcgetattr(fd, &g_tty[fd].original) == 0)
      g_tty[fd].valid = true;
  }
  // Before curses starts, so it leaves these signals to us.
  install_handlers();
  if (out_tty) start_curses();
  if (in_tty && g_tty[0].valid) start_raw_input();
  screen_.set_observer(this);
  if (curses_) draw();
}

Terminal::~Terminal() {
  restore();
  g_terminal = nullptr;
}

void Terminal::start_curses() {
  choose_utf8_locale();
  g_screen = newterm(nullptr, stdout, stdin);
  if (!g_screen) return;
  set_term(g_screen);
  // A terminal that cannot place its cursor cannot show the screen.
  if (!usable(cap("cup"))) {
    endwin();
    delscreen(g_screen);
    g_screen = nullptr;
    return;
  }
  if (::isatty(0) == 1) {
    raw();
  } else {
    cbreak();  // no keyboard: Ctrl-C still ends the program
  }
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  choose_colours();

  g_leave_len = 0;
  append_cap(g_leave, g_leave_len, cap("sgr0"));
  append_cap(g_leave, g_leave_len, cap("cnorm"));
  append_cap(g_leave, g_leave_len, cap("rmcup"));
  g_enter_len = 0;
  append_cap(g_enter, g_enter_len, cap("smcup"));
  if (g_tty[1].valid && ::tcgetattr(1, &g_tty[1].ours) == 0) g_tty[1].ours_valid = true;

  utf8_ = utf8_locale();
  curses_ = true;
  g_curses_on = 1;
  shown_valid_ = false;
}

void Terminal::start_raw_input() {
  termios t{};
  if (::tcgetattr(0, &t) != 0) return;  // curses may already have changed some flags
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(0, TCSANOW, &t) != 0) return;
  g_tty[0].ours = t;
  g_tty[0].ours_valid = true;
  keyboard_ = true;
}

void Terminal::choose_colours() {
  colours_ = Colours::none;
  if (!has_colors() || start_color() != OK) return;
  int pairs_needed = 0;
  if (COLORS >= 16 && COLOR_PAIRS >= 128) {
    colours_ = Colours::sixteen;
    pairs_needed = 128;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    colours_ = Colours::eight;
    pairs_needed = 64;
  } else {
    return;
  }
  // Pair 0 cannot be changed: when the pairs run one short, light gray on black uses it
  // (it is the terminal's own default colours then) and pair 7 takes black on black.
  pair_zero_is_gray_ = COLOR_PAIRS <= pairs_needed;
  int fgs = colours_ == Colours::sixteen ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < fgs; ++fg) {
      int index = bg * fgs + fg;
      int pair = pair_zero_is_gray_ ? (index == 7 ? 0 : index == 0 ? 7 : index) : index + 1;
      if (pair == 0) continue;
      short cfg = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
      init_pair(static_cast<short>(pair), cfg, kCursesColour[bg]);
    }
  }
}

void Terminal::restore() {
  screen_.set_observer(nullptr);
  if (curses_) {
    const bool leave_screen = show_last_screen_;
    endwin();
    delscreen(g_screen);
    g_screen = nullptr;
    curses_ = false;
    g_curses_on = 0;
    if (leave_screen) {
      std::string text = screen_as_text(screen_, utf8_);
      write_all(1, text.data(), text.size());
    }
  }
  put_back_tty_settings();
  for (SavedTty& t : g_tty) t = SavedTty{};
  keyboard_ = false;
  remove_handlers();
  write_kept_now();
}

void Terminal::discard_typeahead() {
  if (keyboard_) ::tcflush(0, TCIFLUSH);
}

void Terminal::keep_for_exit(std::string_view utf8) {
  keep(g_kept, g_kept_len, utf8);
}

void Terminal::report(std::string_view line) {
  std::string text(line);
  text += '\n';
  // While the screen is drawn, a line on the same terminal would be drawn over at once.
  if (curses_ && ::isatty(2) == 1) {
    keep(g_kept_err, g_kept_err_len, text);
  } else {
    write_all(2, text.data(), text.size());
  }
}

void Terminal::screen_changed() {
  if (!curses_) return;
  look_after_signals();
  draw();
}

void Terminal::beep() {
  if (curses_) ::beep();
}

void Terminal::look_after_signals() {
  if (!curses_) return;
  if (g_resized) {
    g_resized = 0;
    winsize ws{};
    if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resizeterm(ws.ws_row, ws.ws_col);
    shown_valid_ = false;
    draw();
  }
  if (g_continued) {
    g_continued = 0;
    shown_valid_ = false;
    draw();
  }
}

void Terminal::draw() {
  if (!curses_) return;
  if (LINES < Screen::kRows || COLS < Screen::kCols) {
    draw_too_small();
    return;
  }
  if (!shown_valid_ || too_small_) {
    too_small_ = false;
    clearok(curscr, TRUE);
    erase();
    curs_set(1);
  }
  const bool bold_for_bright = colours_ != Colours::sixteen;
  for (int y = 1; y <= Screen::kRows; ++y) {
    for (int x = 1; x <= Screen::kCols; ++x) {
      const Cell& c = screen_.cell(x, y);
      Cell& shown = shown_[static_cast<std::size_t>((y - 1) * Screen::kCols + (x - 1))];
      if (shown_valid_ && shown == c) continue;
      shown = c;
      int fg = c.attr & 0x0F, bg = (c.attr >> 4) & 0x07;
      attr_t attrs = A_NORMAL;
      int pair = 0;
      if (colours_ == Colours::none) {
        if (bg != 0) attrs |= A_REVERSE;
      } else {
        int fgs = colours_ == Colours::sixteen ? 16 : 8;
        int index = bg * fgs + (fgs == 16 ? fg : fg & 7);
        pair = pair_zero_is_gray_ ? (index == 7 ? 0 : index == 0 ? 7 : index) : index + 1;
      }
      if (bold_for_bright && (fg & 8)) attrs |= A_BOLD;
      wchar_t glyph[2] = {static_cast<wchar_t>(cp437_to_unicode(c.ch)), L'\0'};
      if (!utf8_ && glyph[0] > 0x7E) glyph[0] = L'?';
      cchar_t cc{};
      setcchar(&cc, glyph, attrs, static_cast<short>(pair), nullptr);
      // Writes the cell without moving on, so the last cell never scrolls the screen.
      mvadd_wchnstr(y - 1, x - 1, &cc, 1);
    }
  }
  shown_valid_ = true;
  move(screen_.cursor_y() - 1, screen_.cursor_x() - 1);
  refresh();
}

void Terminal::draw_too_small() {
  too_small_ = true;
  shown_valid_ = false;
  erase();
  attrset(A_NORMAL);
  int y = 0;
  for (const std::string& line : too_small_notice(COLS, LINES, too_small_hint_)) {
    if (y >= LINES) break;
    mvaddnstr(y++, 0, line.c_str(), static_cast<int>(line.size()));
  }
  curs_set(0);
  refresh();
}

bool Terminal::key_waiting() {
  look_after_signals();
  if (!present()) return decoder_.has_key();
  if (!decoder_.has_key()) read_available_input();
  decoder_.expire(steady_ms());
  return decoder_.has_key();
}

void Terminal::read_available_input() {
  // A few reads at most: a flood of input never keeps the program here.
  for (int reads = 0; reads < 8 && !input_closed_; ++reads) {
    std::size_t room = decoder_.room() / KeyDecoder::kMaxKeysPerByte;
    if (room == 0) return;
    pollfd p{0, POLLIN, 0};
    int rc = ::poll(&p, 1, 0);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return;
    if (!(p.revents & POLLIN)) {
      // Hung up or broken with nothing left to read.
      input_closed_ = true;
      return;
    }
    std::uint8_t buf[64];
    ssize_t n = ::read(0, buf, std::min(room, sizeof buf));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      input_closed_ = true;  // end of input is no key
      return;
    }
    std::int64_t now = steady_ms();
    for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i], now);
  }
}

Key Terminal::read_key() {
  for (;;) {
    if (key_waiting()) return decoder_.next_key();
    if (!present()) throw KeyboardGone();
    pollfd p{0, POLLIN, 0};
    ::poll(&p, 1, max_block_ms());
  }
}

int Terminal::max_block_ms() const {
  if (curses_ && (g_resized || g_continued)) return 0;  // came just before the wait
  if (!present()) return -1;
  std::int64_t left = decoder_.ms_until_expiry(steady_ms());
  if (left < 0) return -1;
  return static_cast<int>(left + 1);
}

TerminalStdOut::TerminalStdOut(Terminal& terminal)
    : terminal_(terminal), echo_(terminal.screen(), [&terminal](std::string_view utf8) {
        // A terminal that leaves its last screen shows this text there already.
        if (!terminal.shows_last_screen()) terminal.keep_for_exit(utf8);
      }) {}

void TerminalStdOut::write(std::string_view bytes) {
  if (terminal_.drawing()) {
    echo_.write(bytes);
  } else {
    write_all(1, bytes.data(), bytes.size());
  }
}

}  // namespace rv
