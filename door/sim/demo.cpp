// rellavox-demo: the door over the built-in simulated line, against an emulated Hayes modem,
// phone network and PC Pursuit outdial network. It makes a temporary node directory with a
// sample configuration and BBS files, runs the door for one scenario, shows the local
// screen (live when standard output is a terminal, paced so a person can follow it), and
// prints what the run did.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/help_version.h"
#include "common/node_dir.h"
#include "common/platform/posix/system_clock.h"
#include "common/platform/posix/terminal.h"
#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "common/secret_mask.h"
#include "common/visible_text.h"
#include "door/core/door.h"
#include "door/sim/command_not_run.h"
#include "door/sim/demo_scenario.h"
#include "door/sim/rehearsal.h"
#include "door/sim/sample_node.h"
#include "sim/paced_clock.h"
#include "sim/sim_line.h"
#include "sim/virtual_clock.h"

namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void usage(std::FILE* to) {
  std::fprintf(to,
               "usage: rellavox-demo [SCENARIO] [--plain] [--fast] [--keep]\n"
               "       rellavox-demo --node DIR [--pick 1|2] [--outcome OUTCOME] [--fast]\n"
               "       rellavox-demo --sample-node DIR\n"
               "Runs the door against an emulated modem and phone network.\n"
               "  --plain  a caller without ANSI colours\n"
               "  --fast   no pacing: the run takes milliseconds\n"
               "  --keep   keep the node directory\n"
               "  --node DIR  rehearse on a copy of the node directory DIR (its RELLAVOX.CFG,\n"
               "           the drop file the door would read, the user base, LOCAL.LST,\n"
               "           PCP.DAT, NODIAL.LST): the caller of the drop file is at number\n"
               "           --pick (default 1) and does what --outcome says; DIR is never\n"
               "           written\n"
               "  --sample-node DIR  writes a ready sample node into DIR (made when missing):\n"
               "           RELLAVOX.CFG, EXITINFO.BBS with the login time of now, USERS.BBS,\n"
               "           LOCAL.LST; never over a file that is there, and runs nothing\n"
               "  --number-limit N, --account-limit N, --history-file PATH\n"
               "           the door's options: its callback limits, and (for a rehearsal)\n"
               "           the history they count in, copied like the node's files\n"
               "  -D PATH, --drop-file PATH, --user-base PATH|none, --moduser-dat,\n"
               "  --on-validated \"PROGRAM ARG...\"\n"
               "           the door's options: for a rehearsal, the drop file and the user\n"
               "           base it copies and reads, and the upgrade it writes (in the copy;\n"
               "           the program is shown with its arguments, never run)\n"
               "  --dial PORT  a rehearsal of two lines: the caller stays on their own line\n"
               "           and is called back on the door's own modem at PORT (emulated\n"
               "           here: PORT is only named, never opened)\n"
               "Scenarios:\n");
  for (const auto& s : rv::sim::scenarios()) std::fprintf(to, "  %-15s %s\n", s.name, s.what);
  std::fprintf(to, "Outcomes of a rehearsal:\n");
  for (const auto& o : rv::sim::rehearsal_outcomes())
    std::fprintf(to, "  %-15s %s\n", o.name, o.what);
  std::fprintf(to,
               "Exit status: 0 after a run (the door's own code is printed) or a sample "
               "written, 1 when a sample cannot be written, 2 for bad arguments or a node "
               "directory that cannot be copied.\n");
}

// The door's own options the demo hands on, each with its value.
bool door_option_with_value(std::string_view a) {
  return a == "--number-limit" || a == "--account-limit" || a == "--history-file" ||
         a == "--dial" || a == "-D" || a == "--drop-file" || a == "--user-base" ||
         a == "--on-validated";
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

// The verdict lines the caller was sent ("<1>  number" and what the door made of it), without
// the colour sequences.
std::vector<std::string> verdicts(const std::string& received) {
  std::vector<std::string> out;
  std::string line;
  auto flush = [&] {
    if (line.size() > 3 && line[0] == '<' && (line[1] == '1' || line[1] == '2') && line[2] == '>')
      out.push_back(line);
    line.clear();
  };
  for (std::size_t i = 0; i < received.size() && out.size() < 16; ++i) {
    const char c = received[i];
    if (c == '\033') {  // skips a CSI sequence to its final byte
      ++i;
      if (i < received.size() && received[i] == '[')
        while (i + 1 < received.size() && !(received[i + 1] >= 0x40 && received[i + 1] <= 0x7E))
          ++i;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      flush();
    } else if (line.size() < 200) {
      line += c;
    }
  }
  flush();
  return out;
}

// The drop file whose changes are shown: EXITINFO.BBS by its bytes, a text drop file by its
// lines.
struct DropFileShown {
  std::string name;
  bool binary = true;
};

void print_changed_bytes(const std::string& name, const std::string& before,
                         const std::string& after) {
  std::printf("%-15s", name.c_str());
  bool changed = false;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i] == after[i]) continue;
    if (!changed) std::printf("changed bytes (offset: before -> after)\n");
    changed = true;
    std::printf("  %4zu: %3u -> %3u\n", i, static_cast<unsigned char>(before[i]),
                static_cast<unsigned char>(after[i]));
  }
  if (!changed) std::printf("unchanged\n");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t lf = text.find('\n', at);
    if (lf == std::string::npos) lf = text.size();
    std::string line = text.substr(at, lf - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = lf + 1;
  }
  return lines;
}

// Only the lines the write-back changed: the others hold the caller's BBS password.
void print_changed_lines(const std::string& name, const std::string& before,
                         const std::string& after) {
  std::printf("%-15s", name.c_str());
  const std::vector<std::string> old_lines = lines_of(before), new_lines = lines_of(after);
  bool changed = false;
  for (std::size_t i = 0; i < old_lines.size() && i < new_lines.size(); ++i) {
    if (old_lines[i] == new_lines[i]) continue;
    if (!changed) std::printf("changed lines (line: before -> after)\n");
    changed = true;
    std::printf("  %4zu: %s -> %s\n", i + 1, rv::visible_text(old_lines[i]).c_str(),
                rv::visible_text(new_lines[i]).c_str());
  }
  if (!changed) std::printf("unchanged\n");
}

// What a run has to show afterwards, from either set-up.
struct RunView {
  rv::ModemWorld* world = nullptr;
  rv::ScriptedCaller* caller = nullptr;
  std::string pcp_pass;
  std::string log_in_dir;  // the log's name in the node directory; empty: none
  std::string log_label = "activity log";
  std::string history_before;  // the history's bytes before the run (a rehearsal's copy)
  std::string history_label = "callback history";
};

void print_summary(const RunView& v, const std::filesystem::path& dir, const DropFileShown& drop,
                   const std::string& drop_before, const std::string& drop_after) {
  print_lines("BBS modem received", v.world->modem().command_lines());
  for (std::size_t n = 0; n < v.world->pcp_count(); ++n) {
    rv::PcpNetwork& pcp = v.world->pcp(n);
    print_lines("outdial network received", pcp.lines(), v.pcp_pass);
    for (const auto& node : pcp.nodes())
      print_lines(("outdial modem " + node->name() + " received").c_str(),
                  node->modem().command_lines());
  }
  print_lines("numbers dialed", v.world->phone().dialed());
  print_lines("verdicts", verdicts(v.caller->received()));
  std::printf("%s\n", v.log_label.c_str());
  if (v.log_in_dir.empty())
    std::printf("  (logging off)\n");
  else
    print_log(read_file(dir / v.log_in_dir));
  // The lines the run appended to the callback history, as they are in the file.
  std::printf("%s\n", v.history_label.c_str());
  const std::string history = read_file(rv::find_file(dir, rv::kHistoryFileName));
  const std::string added =
      history.size() >= v.history_before.size() &&
              history.compare(0, v.history_before.size(), v.history_before) == 0
          ? history.substr(v.history_before.size())
          : history;
  if (added.empty()) std::printf("  (nothing appended)\n");
  for (std::size_t at = 0; at < added.size();) {
    const std::size_t lf = added.find('\n', at);
    const std::size_t end = lf == std::string::npos ? added.size() : lf;
    std::printf("  %s\n", rv::visible_text(added.substr(at, end - at)).c_str());
    at = end + 1;
  }
  if (drop_before.empty()) return;  // a node without its drop file (the telnet scenario)
  if (drop.binary)
    print_changed_bytes(drop.name, drop_before, drop_after);
  else
    print_changed_lines(drop.name, drop_before, drop_after);
}

// rellavox-demo --sample-node DIR, with the login time of now.
int write_sample(const std::string& dir) {
  rv::SystemClock clock;
  const std::tm now = clock.local_time(clock.time());
  const rv::sim::SampleNodeResult result = rv::sim::write_sample_node(dir, now.tm_hour, now.tm_min);
  if (!result.error.empty()) {
    std::fprintf(stderr, "rellavox-demo: %s\n", result.error.c_str());
    return 1;
  }
  std::fputs(rv::sim::sample_node_summary(dir, result, now.tm_hour, now.tm_min).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool plain = false, fast = false, keep = false;
  std::string scenario_name = rv::sim::scenarios().front().name;
  std::string node_dir, sample_dir, outcome = rv::sim::rehearsal_outcomes().front().name;
  int pick = 1;
  std::vector<const char*> door_args = {"rellavox"};  // the door's own options
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--plain") {
      plain = true;
    } else if (a == "--fast") {
      fast = true;
    } else if (a == "--keep") {
      keep = true;
    } else if (auto status =
                   rv::help_or_version(a == "-h" ? "--help" : a, "rellavox-demo", usage)) {
      return *status;
    } else if (a == "--node" && has_value) {
      node_dir = argv[++i];
    } else if (a == "--sample-node" && has_value) {
      sample_dir = argv[++i];
    } else if (a == "--outcome" && has_value) {
      outcome = argv[++i];
    } else if (door_option_with_value(a) && has_value) {
      door_args.push_back(argv[i]);
      door_args.push_back(argv[++i]);
    } else if (a == "--moduser-dat") {
      door_args.push_back(argv[i]);
    } else if (a == "--pick" && has_value) {
      std::string_view v = argv[++i];
      pick = v == "1" ? 1 : v == "2" ? 2 : 0;
    } else if (!a.empty() && a[0] != '-') {
      scenario_name = a;
    } else {
      const bool wants_value = a == "--node" || a == "--sample-node" || a == "--outcome" ||
                               a == "--pick" || door_option_with_value(a);
      std::fprintf(stderr, "rellavox-demo: %s %s\n",
                   wants_value ? "a value is missing after" : "unknown option",
                   std::string(a).c_str());
      usage(stderr);
      return 2;
    }
  }
  // A misspelt outcome is named with the ones there are, whatever else was asked.
  if (std::none_of(rv::sim::rehearsal_outcomes().begin(), rv::sim::rehearsal_outcomes().end(),
                   [&](const auto& o) { return outcome == o.name; })) {
    std::string known;
    for (const auto& o : rv::sim::rehearsal_outcomes())
      known += (known.empty() ? "" : ", ") + std::string(o.name);
    std::fprintf(stderr, "rellavox-demo: no outcome '%s'; the outcomes are: %s\n", outcome.c_str(),
                 known.c_str());
    return 2;
  }

  if (!sample_dir.empty()) return write_sample(sample_dir);

  std::string option_problems;
  rv::DoorOptions door_options = rv::parse_door_options(static_cast<int>(door_args.size()),
                                                        door_args.data(), &option_problems);
  if (!option_problems.empty()) {
    std::fprintf(stderr, "rellavox-demo: %s", option_problems.c_str());
    return 2;
  }
  const bool rehearsing = !node_dir.empty();
  // A rehearsal takes what the BBS's environment tells the door (SBBSDATA, ...), as the run
  // it rehearses would.
  if (rehearsing) rv::read_door_environment(door_options);
  // A Tuesday evening for the scenarios: outside the outdial network's peak hours. A
  // rehearsal runs today, at the caller's login time.
  rv::VirtualClock clock(rehearsing ? rv::sim::rehearsal_start_time(node_dir, door_options)
                                    : rv::VirtualClock::at(2026, 12, 22, 20, 5));
  std::unique_ptr<rv::sim::Scenario> scenario;
  if (!rehearsing) {
    scenario = rv::sim::Scenario::make(scenario_name, clock, !plain);
    if (!scenario) {
      std::fprintf(stderr, "rellavox-demo: no scenario '%s'\n", scenario_name.c_str());
      usage(stderr);
      return 2;
    }
  }
  std::filesystem::path dir = rv::sim::make_temp_dir("rellavox-demo");
  std::unique_ptr<rv::sim::Rehearsal> rehearsal;
  RunView view;
  std::uint32_t baud = 2400;
  if (rehearsing) {
    std::string why;
    rehearsal = rv::sim::Rehearsal::make(node_dir, dir, outcome, pick, clock, &why, door_options);
    if (!rehearsal) {
      std::filesystem::remove_all(dir);
      std::fprintf(stderr, "rellavox-demo: cannot rehearse on %s: %s\n", node_dir.c_str(),
                   why.c_str());
      return 2;
    }
    view.world = &rehearsal->world;
    view.caller = &rehearsal->caller;
    if (rehearsal->config) view.pcp_pass = rv::str(rehearsal->config->pcp_pass);
    if (!rehearsal->log_file.empty()) {
      view.log_in_dir = rv::sim::Rehearsal::kLogName;
      view.log_label = "activity log: lines it would append to " + rehearsal->log_file;
    }
    baud = rehearsal->baud;
    if (door_options.history_file) {
      const std::filesystem::path from =
          std::filesystem::path(node_dir) / *door_options.history_file;
      if (!rehearsal->use_history(from, dir, &why)) {
        std::filesystem::remove_all(dir);
        std::fprintf(stderr, "rellavox-demo: cannot rehearse on %s: %s\n", node_dir.c_str(),
                     why.c_str());
        return 2;
      }
    }
    view.history_before = rehearsal->history_before;
    view.history_label =
        "callback history: lines it would append to " +
        (door_options.history_file
             ? (std::filesystem::path(node_dir) / *door_options.history_file).string()
             : (std::filesystem::path(node_dir) / rv::kHistoryFileName).string()) +
        (rehearsal->history_before.empty() ? " (none there yet)" : "");
  } else {
    view.world = &scenario->world;
    view.caller = &scenario->caller;
    view.pcp_pass = rv::str(scenario->node.config.pcp_pass);
    view.log_in_dir = rv::str(scenario->node.config.log_file);
    baud = scenario->node.drop.baud;
  }

  // Two lines: the caller on a line of their own (a telnet connection, or the BBS's line in
  // a rehearsal), the emulated modem on the door's dial line.
  const bool two_lines = door_options.dial_line.has_value() || (scenario && scenario->two_lines);
  if (scenario && scenario->two_lines && !door_options.dial_line)
    door_options.dial_line = "emulated-modem";
  std::unique_ptr<rv::SimLine> callers_line;
  if (two_lines) callers_line = std::make_unique<rv::SimLine>(clock, view.caller);

  rv::Screen screen;
  // Shows the local screen live when standard output is a terminal; it is also the sysop's
  // keyboard (ESC ends the call with the farewell) when standard input is one.
  rv::Terminal terminal(screen);
  terminal.show_last_screen_on_exit();  // the screen stays above the summary
  rv::StringStdOut std_out;
  auto line = std::make_unique<rv::SimLine>(clock, nullptr, false);
  rv::SimLine& sim_line = *line;
  // The door's waits, paced when someone watches; the simulated world keeps the virtual clock.
  rv::PacedClock door_clock(clock);
  if (!fast && terminal.drawing()) {
    door_clock.set_pace(1.0, 1500);  // long waits are cut to a second and a half
    sim_line.set_speed(static_cast<int>(baud));
  }
  if (two_lines && !fast && terminal.drawing()) callers_line->set_speed(static_cast<int>(baud));
  if (rehearsal)
    rehearsal->start(sim_line, !two_lines);
  else
    scenario->start(dir, sim_line);
  // The drop file the run reads and writes back into: a rehearsal's copy, or the scenario's.
  const DropFileShown drop_shown =
      rehearsal && !rehearsal->drop_file.empty()
          ? DropFileShown{rehearsal->drop_file,
                          rehearsal->drop_kind == rv::DropFileKind::exitinfo_bbs}
          : DropFileShown{"EXITINFO.BBS", true};
  const std::filesystem::path drop_file = rv::find_file(dir, drop_shown.name.c_str());
  const std::string drop_before = read_file(drop_file);

  // With two lines the COM port (a rehearsal's caller), the socket and standard I/O are
  // the caller's line, and the dial line is the emulated modem's.
  rv::DoorSetup setup;
  setup.options = rehearsal ? rehearsal->run_options : door_options;
  if (scenario && scenario->two_lines) {  // the telnet scenario's host is Synchronet
    setup.options.synchronet_host = true;
    setup.options.synchronet_data = dir / "data";
  }
  setup.options.history_file.reset();  // the door keeps its history in the run's directory
  if (rehearsal) setup.history_node = rehearsal->node_name;  // named as the real door names it
  rv::sim::CommandNotRun upgrade_command;  // the demo runs no program of the sysop's
  setup.command_runner = &upgrade_command;
  rv::Door door(
      rv::Platform{
          screen, terminal, door_clock, std_out,
          [&](int) {
            return rv::LineOpenResult{two_lines ? std::move(callers_line) : std::move(line), ""};
          },
          dir, nullptr,
          [&](const rv::LineRequest& request) {
            if (!two_lines) return rv::LineOpenResult{nullptr, "one line only"};
            return rv::LineOpenResult{request.kind == rv::LineRequest::Kind::dial
                                          ? std::move(line)
                                          : std::move(callers_line),
                                      ""};
          }},
      setup);
  const int code = door.run();

  const bool live = terminal.drawing();
  if (live && !fast) {  // a last look at the local screen
    door_clock.set_pace(1.0, 3000);
    door_clock.delay_ms(3000);
  }
  terminal.discard_typeahead();
  terminal.restore();
  if (!live) print_screen(screen);

  if (rehearsal)
    std::printf("\n== What the run did (rehearsal on %s, number %d, outcome %s)\n",
                node_dir.c_str(), pick, outcome.c_str());
  else
    std::printf("\n== What the run did (scenario %s)\n", scenario_name.c_str());
  std::printf("exit code      %d (%s)\n", code,
              door.ended() ? std::string(rv::to_string(door.ended()->why)).c_str() : "");
  std::printf("virtual time   %.1f s\n", static_cast<double>(clock.now_ms()) / 1000.0);
  std::printf("node directory %s%s\n", dir.c_str(), keep ? "" : " (removed)");
  if (rehearsal) {
    std::string copied;
    for (const std::string& n : rehearsal->copied) copied += " " + n;
    std::printf("copied from    %s:%s\n", node_dir.c_str(),
                copied.empty() ? " nothing" : copied.c_str());
    if (rehearsal->drop_file.empty())
      std::printf("caller         none: no drop file the door would read\n");
    else
      std::printf("caller         number %d %s, %u bps\n", pick,
                  rv::visible_text(rehearsal->number).c_str(),
                  static_cast<unsigned>(rehearsal->baud));
  }
  if (!std_out.text.empty())
    std::printf("standard out   %s\n", rv::visible_text(std_out.text).c_str());
  if (!std_out.reports.empty()) {
    // A rehearsal's reasons name the sysop's directory, not the copy.
    std::string reports = std_out.reports;
    const std::string copy = dir.string();
    for (std::size_t at = 0; rehearsal && (at = reports.find(copy, at)) != std::string::npos;) {
      reports.replace(at, copy.size(), node_dir);
      at += node_dir.size();
    }
    std::printf("standard error %s", reports.c_str());
  }
  print_summary(view, dir, drop_shown, drop_before, read_file(drop_file));
  if (const std::filesystem::path moduser = rv::find_file(dir, "MODUSER.DAT");
      std::filesystem::exists(moduser))
    std::printf("MODUSER.DAT    %s\n", rv::visible_text(read_file(moduser)).c_str());
  if (door_options.on_validated) {
    std::printf("--on-validated %s\n", upgrade_command.runs.empty() ? "(not run: no validation)"
                                                                    : "would run (not run here)");
    for (const auto& program : upgrade_command.runs) {
      std::string words;
      for (const std::string& word : program) words += " [" + rv::visible_text(word) + "]";
      std::printf(" %s\n", words.c_str());
    }
  }
  if (!keep) std::filesystem::remove_all(dir);
  return 0;
}
