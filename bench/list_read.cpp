// list_read: the door reading the sysop's lists as a whole process, beside `cat` of the
// same file, in the same run. It writes a LOCAL.LST and a PCP.DAT of SIZE bytes (10 MB by
// default) in which none of the caller's numbers is found, so each is read to its end,
// then starts the processes in turn, runs rounds each, and prints the median wall time of
// each, the door's ratio to `cat` with its spread over the rounds, and whether it is
// within 3 x `cat`. The files stay in the page cache.
//
//   build/bin/list_read [RUNS [SIZE]]     (RUNS at least 5; default 11)
//
// The door's side is this program started again as `list_read --local DIR` (the local
// list check, as the door runs it) or `list_read --pcp DIR` (the outdial node search).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "door/caller/phone_split.h"
#include "door/core/door.h"
#include "door/sim/node_files.h"
#include "sim/scripted_keyboard.h"
#include "sim/virtual_clock.h"
#include "whole_process.h"

namespace {

using rv::bench::Rounds;
using rv::bench::time_rounds;

// LOCAL.LST: the home area code, then exchange lines with a place name, none of them 555.
void write_local_list(const std::filesystem::path& path, std::size_t size) {
  std::string text = "; local exchanges of the BBS\r\n217\r\n";
  const char* places[] = {"Springfield", "Chatham", "Rochester", "Pawnee", "New Berlin"};
  for (unsigned k = 0; text.size() < size; ++k) {
    unsigned exchange = 200 + k % 700;
    if (exchange == 555) exchange = 556;
    text += std::to_string(exchange) + " " + places[k % 5] + "\r\n";
  }
  text.resize(size);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
  std::fclose(f);
}

// PCP.DAT: node groups whose area-code lines never name the caller's area code 415.
void write_pcp_list(const std::filesystem::path& path, std::size_t size) {
  std::string text = "; PC Pursuit outdial nodes\r\n";
  for (unsigned k = 0; text.size() < size; ++k) {
    text += "NODE CITY" + std::to_string(k) + "\r\nPREFIX 9,\r\n";
    for (unsigned line = 0; line < 4; ++line) {
      unsigned area = 200 + (k * 4 + line) % 700;
      if (area == 415) area = 416;
      text += std::to_string(area);
      for (unsigned e = 0; e < 15; ++e) text += " " + std::to_string(200 + (k + e * 37) % 700);
      text += "\r\n";
    }
  }
  text.resize(size);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
  std::fclose(f);
}

// The door's side: one check of a caller at 217-555-1234 and 415-555-1235.
int door_side(const char* what, const char* dir) {
  rv::VirtualClock clock(0);
  rv::Screen screen;
  rv::ScriptedKeyboard keyboard(&clock, true);
  rv::StringStdOut out;
  rv::DoorSetup setup;
  setup.caller.numbers[0] = rv::split_number("217-555-1234");
  setup.caller.numbers[1] = rv::split_number("415-555-1235");
  rv::set_text(setup.config.pcp_account, "ACCOUNT");
  setup.verdicts.number_class = {rv::NumberClass::long_distance, rv::NumberClass::long_distance};
  rv::Door door(rv::Platform{screen, keyboard, clock, out,
                             [](int) {
                               return rv::LineOpenResult{nullptr, "no line"};
                             },
                             dir},
                setup);
  if (std::strcmp(what, "--local") == 0) {
    door.judge_local_numbers();
    return door.verdicts().number_class[0] == rv::NumberClass::home_area_toll
               ? 0
               : 3;  // 3: found, cannot be
  }
  door.pcp_search();
  return door.verdicts().number_class[1] == rv::NumberClass::long_distance ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && (std::strcmp(argv[1], "--local") == 0 || std::strcmp(argv[1], "--pcp") == 0))
    return door_side(argv[1], argv[2]);

  int runs = argc > 1 ? std::atoi(argv[1]) : 11;
  if (runs < 5) runs = 5;
  const std::size_t size = argc > 2 ? static_cast<std::size_t>(std::atoll(argv[2])) : 10'000'000;

  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::filesystem::path dir = rv::sim::make_temp_dir("rellavox-list-bench");
  write_local_list(dir / "LOCAL.LST", size);
  write_pcp_list(dir / "PCP.DAT", size);

  std::printf("median of %d interleaved runs, whole processes, file in the page cache;\n", runs);
  std::printf("spread: lowest and highest door / cat of the rounds\n\n");
  std::printf("| list | size | cat | door | door / cat | spread | goal |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---|\n");
  bool within = true;
  for (const char* what : {"--local", "--pcp"}) {
    const std::string file = (dir / (what[2] == 'l' ? "LOCAL.LST" : "PCP.DAT")).string();
    const std::vector<std::string> cat = {"cat", file};
    const std::vector<std::string> door = {self, what, dir.string()};
    const Rounds rounds = time_rounds({cat, door}, runs);
    const double c = rounds.medians_ms[0], d = rounds.medians_ms[1];
    const bool met = d <= 3.0 * c;
    within = within && met;
    std::printf("| %s | %.1f MB | %.1f ms | %.1f ms | %.2fx | %.2f-%.2fx | 3.0x %s |\n",
                what[2] == 'l' ? "LOCAL.LST (local list check)" : "PCP.DAT (node search)",
                static_cast<double>(size) / 1e6, c, d, d / c, rounds.lowest_ratio,
                rounds.highest_ratio, met ? "met" : "NOT met");
    std::fflush(stdout);
  }
  std::printf("\ngoal (door at most 3x cat of the list): %s\n", within ? "met" : "NOT met");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
