// An editor over the screen model, a keyboard script with probes, a virtual clock and a
// temporary directory: the whole program without a terminal.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/atomic_file.h"
#include "common/config_record.h"
#include "common/platform/keyboard.h"
#include "common/platform/screen.h"
#include "sim/virtual_clock.h"
#include "common/platform/std_out.h"
#include "editor/editor.h"
#include "harness/temp_dir.h"

namespace rv::test {

namespace keys {
inline constexpr Key F1 = Key::ext(scan::F1), F2 = Key::ext(scan::F2), F3 = Key::ext(scan::F3),
                     F5 = Key::ext(scan::F5), Home = Key::ext(scan::Home),
                     End = Key::ext(scan::End), PgUp = Key::ext(scan::PgUp),
                     PgDn = Key::ext(scan::PgDn), Up = Key::ext(scan::Up),
                     Down = Key::ext(scan::Down), Left = Key::ext(scan::Left),
                     Right = Key::ext(scan::Right), Del = Key::ext(scan::Del),
                     Enter = Key::ch(kEnter), Esc = Key::ch(kEsc), Bs = Key::ch(kBackspace),
                     Space = Key::ch(' ');
}  // namespace keys

// Keys in order, with probes in between: a probe runs when the program asks for the key
// that follows it. Asking past the script throws KeyboardExhausted.
class ProbeKeyboard : public Keyboard {
 public:
  ProbeKeyboard& press(Key k) {
    script_.emplace_back(k);
    return *this;
  }
  ProbeKeyboard& press(std::initializer_list<Key> ks) {
    for (Key k : ks) press(k);
    return *this;
  }
  ProbeKeyboard& type(std::string_view chars) {
    for (char c : chars) press(Key::ch(static_cast<std::uint8_t>(c)));
    return *this;
  }
  ProbeKeyboard& probe(std::function<void()> f) {
    script_.emplace_back(std::move(f));
    return *this;
  }
  std::size_t pending() const { return script_.size(); }

  bool present() const override { return true; }
  bool key_waiting() override { return !script_.empty(); }
  Key read_key() override {
    while (!script_.empty() && std::holds_alternative<std::function<void()>>(script_.front())) {
      auto f = std::get<std::function<void()>>(std::move(script_.front()));
      script_.pop_front();
      f();
    }
    if (script_.empty()) throw KeyboardExhausted();
    Key k = std::get<Key>(script_.front());
    script_.pop_front();
    return k;
  }

 private:
  std::deque<std::variant<Key, std::function<void()>>> script_;
};

// A virtual clock that keeps, for every pause, its length and the screen at that moment.
class PauseClock : public VirtualClock {
 public:
  struct Pause {
    std::int64_t ms;
    std::vector<Cell> screen;
    std::string out;  // standard output written so far
  };
  PauseClock(const Screen& screen, const StringStdOut& out) : screen_(screen), out_(out) {}
  void delay_ms(std::int64_t ms) override {
    pauses.push_back({ms, screen_.gettext(1, 1, Screen::kCols, Screen::kRows), out_.text});
    if (on_pause) on_pause();
    VirtualClock::delay_ms(ms);
  }
  std::vector<Pause> pauses;
  std::function<void()> on_pause;

 private:
  const Screen& screen_;
  const StringStdOut& out_;
};

struct EditorHarness {
  TempDir dir;
  Screen screen;
  StringStdOut out;
  PauseClock clock{screen, out};
  ProbeKeyboard kb;
  Editor ed{screen, kb, clock, out, dir.path()};

  void write_config(const DoorConfig& c, std::string_view name = "rellavox.cfg") {
    auto bytes = encode_config(c);
    dir.write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::string file(std::string_view name = "rellavox.cfg") const { return dir.read(name); }
  DoorConfig file_config(std::string_view name = "rellavox.cfg") const {
    std::string s = file(name);
    return decode_config(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  }
  // Counts the writes of the configuration file; `fail` makes them fail.
  void count_writes() {
    ed.set_file_writer([this](const std::filesystem::path& p, std::span<const std::uint8_t> b) {
      ++writes;
      if (!fail_reason.empty()) return ReplaceResult{fail_reason};
      return write_file_atomically(p, b);
    });
  }
  // Every write of the configuration file goes through ops (a fault injector).
  void use_file_ops(FileOps& ops) {
    ed.set_file_writer([&ops](const std::filesystem::path& p, std::span<const std::uint8_t> b) {
      return write_file_atomically(p, b, ops);
    });
  }
  int writes = 0;
  std::string fail_reason;

  std::vector<Cell> cells() const { return screen.gettext(1, 1, Screen::kCols, Screen::kRows); }
  // Text of a rectangle of a saved screen (screen coordinates).
  static std::string text_of_cells(const std::vector<Cell>& cells, int x, int y, int len) {
    std::string s;
    for (int i = 0; i < len; ++i)
      s.push_back(static_cast<char>(cells[static_cast<std::size_t>((y - 1) * 80 + x - 1 + i)].ch));
    return s;
  }
  // Text of a screen row segment (screen coordinates).
  std::string at(int x, int y, int len) const { return screen.text(x, y, x + len - 1, y); }
};

inline std::string bytes_of(const DoorConfig& c) {
  auto b = encode_config(c);
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace rv::test
