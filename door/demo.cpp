// rellavox-demo: the door over the built-in simulated line. It makes a temporary node
// directory with a sample configuration and BBS files, runs the door with a scripted
// caller, shows the local screen (live when standard output is a terminal), and prints what
// the run did. Options: --plain (a caller without ANSI), --fast (no pacing), --keep (keep
// the node directory).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"
#include "common/platform/posix/terminal.h"
#include "common/platform/screen.h"
#include "common/platform/sim/sim_line.h"
#include "common/platform/sim/virtual_clock.h"
#include "common/platform/std_out.h"
#include "door/core/door.h"
#include "door/sim/node_files.h"
#include "door/sim/scripted_caller.h"

namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Control bytes made visible, for the summary of what the caller received.
std::string visible(std::string_view bytes) {
  std::string out;
  for (char raw : bytes) {
    auto c = static_cast<unsigned char>(raw);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == 0x1B) {
      out += "\\e";
    } else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

void print_screen(const rv::Screen& screen) {
  std::printf("+%s+\n", std::string(80, '-').c_str());
  for (int y = 1; y <= rv::Screen::kRows; ++y) {
    std::string row = screen.row_text(y);
    for (char& c : row)
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) c = '.';
    std::printf("|%s|\n", row.c_str());
  }
  std::printf("+%s+\n", std::string(80, '-').c_str());
}

}  // namespace

int main(int argc, char** argv) {
  bool plain = false, fast = false, keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--plain") {
      plain = true;
    } else if (a == "--fast") {
      fast = true;
    } else if (a == "--keep") {
      keep = true;
    } else {
      std::fprintf(stderr, "usage: %s [--plain] [--fast] [--keep]\n", argv[0]);
      return 2;
    }
  }

  std::filesystem::path dir = rv::sim::make_temp_dir("rellavox-demo");
  rv::sim::NodeFiles node = rv::sim::NodeFiles::sample();
  if (plain) node.drop.user.attributes = 0;
  node.write_to(dir);

  // A Tuesday evening: outside the outdial network's peak hours.
  rv::VirtualClock clock(rv::VirtualClock::at(2026, 12, 22, 20, 5));
  if (!fast) clock.set_pace(0.25, 1200);
  rv::Screen screen;
  // Shows the local screen live when standard output is a terminal; it is also the sysop's
  // keyboard (ESC ends the call) when standard input is one.
  rv::Terminal terminal(screen);
  rv::StringStdOut std_out;

  rv::ScriptedCaller caller;
  caller.on("Select number for callback?", "1", 2500);
  caller.on("Please enter the PASSWORD?", "{password}\r", 3000);

  auto line = std::make_unique<rv::SimLine>(clock, &caller);
  rv::Door door(rv::Platform{screen, terminal, clock, std_out,
                             [&](int) {
                               return rv::LineOpenResult{std::move(line), ""};
                             },
                             dir});
  int code = door.run();

  const bool live = terminal.drawing();
  if (live && !fast) {  // a last look at the local screen
    clock.set_pace(1.0, 3000);
    clock.delay_ms(3000);
  }
  terminal.restore();
  if (!live) print_screen(screen);
  std::printf("\n== What the run did\n");
  std::printf("exit code      %d\n", code);
  std::printf("virtual time   %.1f s\n", static_cast<double>(clock.now_ms()) / 1000.0);
  std::printf("node directory %s%s\n", dir.c_str(), keep ? "" : " (removed)");
  if (!std_out.text.empty()) std::printf("standard out   %s\n", visible(std_out.text).c_str());
  std::string log = read_file(dir / "rellavox.log");
  std::printf("activity log   %s\n", log.empty() ? "(empty)" : "");
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::printf("  | %s\n", visible(std::string_view(log).substr(start, end - start)).c_str());
    start = end + 1;
  }
  if (caller.cues_left() < 2)
    std::printf(
        "chosen number  %d (%s)\n", door.sel + 1,
        std::string(rv::text_of(door.user_phone[static_cast<std::size_t>(door.sel)])).c_str());
  std::printf("caller got     %zu bytes%s\n", caller.received().size(),
              caller.password().empty() ? "" : (", password " + caller.password()).c_str());
  if (!keep) std::filesystem::remove_all(dir);
  return 0;
}
