// rellavox-demo: the door over the built-in simulated line, against an emulated Hayes modem,
// phone network and PC Pursuit outdial network. It makes a temporary node directory with a
// sample configuration and BBS files, runs the door for one scenario, shows the local
// screen (live when standard output is a terminal, paced so a person can follow it), and
// prints what the run did.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/posix/terminal.h"
#include "common/platform/screen.h"
#include "common/platform/sim/sim_line.h"
#include "common/platform/sim/virtual_clock.h"
#include "common/platform/std_out.h"
#include "common/visible_text.h"
#include "door/core/door.h"
#include "door/sim/demo_scenario.h"

namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void usage(std::FILE* to) {
  std::fprintf(to,
               "usage: rellavox-demo [SCENARIO] [--plain] [--fast] [--keep]\n"
               "Runs the door against an emulated modem and phone network.\n"
               "  --plain  a caller without ANSI colours\n"
               "  --fast   no pacing: the run takes milliseconds\n"
               "  --keep   keep the node directory\n"
               "Scenarios:\n");
  for (const auto& s : rv::sim::scenarios()) std::fprintf(to, "  %-15s %s\n", s.name, s.what);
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

// The log as the sysop would read it: one entry a line, without the CR of the file's
// line ends, control bytes made visible.
void print_log(const std::string& log) {
  if (log.empty()) {
    std::printf("  (empty)\n");
    return;
  }
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    // Entries already hold outside text in visible form; only a stray control byte of the
    // door's own texts needs showing.
    std::string entry;
    for (char c : std::string_view(log).substr(start, end - start)) {
      const auto u = static_cast<unsigned char>(c);
      entry += (u < 32 || u == 127) ? rv::visible_text(std::string_view(&c, 1)) : std::string(1, c);
    }
    std::printf("  %s\n", entry.c_str());
    start = end + 2;
  }
}

// The outdial password is never shown, not even as the network received it.
void print_lines(const char* title, const std::vector<std::string>& lines,
                 std::string_view secret = {}) {
  std::printf("%s\n", title);
  if (lines.empty()) std::printf("  (none)\n");
  for (const std::string& l : lines)
    std::printf("  %s\n", rv::visible_text(rv::mask_secret(l, secret)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  bool plain = false, fast = false, keep = false;
  std::string scenario_name = rv::sim::scenarios().front().name;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--plain") {
      plain = true;
    } else if (a == "--fast") {
      fast = true;
    } else if (a == "--keep") {
      keep = true;
    } else if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (a == "--version") {
      std::puts("rellavox-demo " RELLAVOX_VERSION);
      return 0;
    } else if (!a.empty() && a[0] != '-') {
      scenario_name = a;
    } else {
      usage(stderr);
      return 2;
    }
  }

  // A Tuesday evening: outside the outdial network's peak hours.
  rv::VirtualClock clock(rv::VirtualClock::at(2026, 12, 22, 20, 5));
  auto scenario = rv::sim::Scenario::make(scenario_name, clock, !plain);
  if (!scenario) {
    std::fprintf(stderr, "%s: no scenario '%s'\n", argv[0], scenario_name.c_str());
    usage(stderr);
    return 2;
  }
  std::filesystem::path dir = rv::sim::make_temp_dir("rellavox-demo");

  rv::Screen screen;
  // Shows the local screen live when standard output is a terminal; it is also the sysop's
  // keyboard (ESC ends the call with the farewell) when standard input is one.
  rv::Terminal terminal(screen);
  terminal.show_last_screen_on_exit();  // the screen stays above the summary
  rv::StringStdOut std_out;
  auto line = std::make_unique<rv::SimLine>(clock, nullptr, false);
  rv::SimLine& sim_line = *line;
  if (!fast && terminal.drawing()) {
    clock.set_pace(1.0, 1500);  // long waits are cut to a second and a half
    sim_line.set_speed(scenario->node.drop.baud);
  }
  scenario->start(dir, sim_line);
  const std::string drop_before = read_file(dir / "EXITINFO.BBS");

  rv::Door door(rv::Platform{screen, terminal, clock, std_out,
                             [&](int) {
                               return rv::LineOpenResult{std::move(line), ""};
                             },
                             dir});
  const int code = door.run();

  const bool live = terminal.drawing();
  if (live && !fast) {  // a last look at the local screen
    clock.set_pace(1.0, 3000);
    clock.delay_ms(3000);
  }
  terminal.discard_typeahead();
  terminal.restore();
  if (!live) print_screen(screen);

  std::printf("\n== What the run did (scenario %s)\n", scenario_name.c_str());
  std::printf("exit code      %d (%s)\n", code,
              door.ended ? std::string(rv::to_string(door.ended->why)).c_str() : "");
  std::printf("virtual time   %.1f s\n", static_cast<double>(clock.now_ms()) / 1000.0);
  std::printf("node directory %s%s\n", dir.c_str(), keep ? "" : " (removed)");
  if (!std_out.text.empty())
    std::printf("standard out   %s\n", rv::visible_text(std_out.text).c_str());
  print_lines("BBS modem received", scenario->world.modem().command_lines());
  for (std::size_t n = 0; n < scenario->world.pcp_count(); ++n) {
    rv::PcpNetwork& pcp = scenario->world.pcp(n);
    print_lines("outdial network received", pcp.lines(),
                rv::text_of(scenario->node.config.pcp_pass));
    for (const auto& node : pcp.nodes())
      print_lines(("outdial modem " + node->name() + " received").c_str(),
                  node->modem().command_lines());
  }
  print_lines("numbers dialed", scenario->world.phone().dialed());
  std::printf("activity log\n");
  print_log(read_file(dir / std::string(rv::text_of(scenario->node.config.log_file))));
  const std::string drop_after = read_file(dir / "EXITINFO.BBS");
  std::printf("EXITINFO.BBS   ");
  bool changed = false;
  for (std::size_t i = 0; i < drop_before.size() && i < drop_after.size(); ++i) {
    if (drop_before[i] == drop_after[i]) continue;
    if (!changed) std::printf("changed bytes (offset: before -> after)\n");
    changed = true;
    std::printf("  %4zu: %3u -> %3u\n", i, static_cast<unsigned char>(drop_before[i]),
                static_cast<unsigned char>(drop_after[i]));
  }
  if (!changed) std::printf("unchanged\n");
  if (!keep) std::filesystem::remove_all(dir);
  return 0;
}
