// history_count: the callback limits' step over a history as long as they ever read (64 MB,
// the bound), as a whole process beside `cat` of the same file, in the same run. The
// history holds no line of this machine's boot, so the read goes back all the way; its
// lines are other callers' calls to other numbers, dated inside the last 24 hours (each
// read whole, then left out) or all before it (each left out after a look at its time).
// Prints the median wall time of each, and whether the door's step stays within 1 s: it
// runs under the history's lock, which another node waits 3 s for.
//
//   build/bin/history_count [RUNS [SIZE]]     (RUNS at least 5; default 11)
//
// The door's side is this program started again as `history_count --count FILE NOW`.
#include "door/history/history_count.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform/posix/system_clock.h"
#include "door/history/history_file.h"
#include "door/history/history_window.h"
#include "door/history/run_process.h"
#include "door/sim/node_files.h"
#include "whole_process.h"

namespace {

using rv::bench::median;
using rv::bench::run_ms;

constexpr std::int64_t kNow = 1798052700;

std::string utc(std::int64_t t) {
  const auto tt = static_cast<std::time_t>(t);
  std::tm tm{};
  ::gmtime_r(&tt, &tm);
  return rv::iso_local_time(tm, 0);
}

// Calls by other callers to other numbers, `step` seconds apart going back from `newest`.
void write_history(const std::filesystem::path& path, std::size_t size, std::int64_t newest,
                   std::int64_t step) {
  std::vector<std::string> lines;  // newest first
  std::size_t total = 0;
  for (unsigned k = 0; total < size; ++k) {
    rv::HistoryEntry e;
    e.when = newest - static_cast<std::int64_t>(k) * step;
    e.time = utc(e.when);
    e.port = "COM" + std::to_string(k % 4 + 1);
    e.node = "node" + std::to_string(k % 8 + 1);
    const std::int64_t pid = 1000 + k % 30000;
    e.run = rv::format_run_id(
        e.when, pid, 1,
        rv::ProcessIdentity{"0a0b0c0d-1111-2222-3333-444455556666", 4026531836, pid, 5000 + k});
    e.kind = rv::HistoryKind::call;
    e.caller = "Caller Number " + std::to_string(k % 5000);
    e.typed = "217-" + std::to_string(200 + k % 300) + "-" + std::to_string(1000 + k % 8000);
    e.dialed = e.typed.substr(4);
    e.route = "local";
    e.outcome = "no carrier";
    e.end = "no carrier on callback";
    lines.push_back(rv::format_history_line(e));
    total += lines.back().size();
  }
  std::string ordered;  // oldest first, as appended
  ordered.reserve(total);
  for (auto l = lines.rbegin(); l != lines.rend(); ++l) ordered += *l;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(ordered.data(), 1, ordered.size(), f) != ordered.size()) std::abort();
  std::fclose(f);
}

// The door's side: open, lock, read the window and count, as apply_callback_limits does.
int count_side(const char* file, std::int64_t now) {
  rv::HistoryFile history;
  rv::SystemClock clock;
  if (!history.open(file, rv::HistoryFile::Mode::append) ||
      !history.lock(rv::HistoryFile::Lock::exclusive, clock, 3000))
    return 3;
  const rv::PhoneKey key = *rv::phone_key("217-555-1234");
  rv::WindowRules rules;
  rules.now = now;
  rules.since = now - 24 * 3600;
  rules.this_boot = "6f1c2b3e-8c1d-4c55-9d1e-0b7a44d6e1f2";
  rules.wanted = [&](std::string_view caller, std::string_view typed) {
    const std::optional<rv::PhoneKey> k = rv::phone_key(typed);
    return rv::same_caller(caller, "Ada Lovelace") || (k && rv::same_phone(*k, key));
  };
  const rv::CountingWindow w = rv::read_counting_window(
      [&](std::uint64_t at, char* into, std::size_t n) { return history.read_at(at, into, n); },
      history.size(), rules);
  const int calls = rv::count_number_calls(w, key, now) + rv::count_account_calls(w, "Ada", now);
  return calls == 0 && !w.cut_short ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--count") == 0)
    return count_side(argv[2], std::atoll(argv[3]));

  int runs = argc > 1 ? std::atoi(argv[1]) : 11;
  if (runs < 5) runs = 5;
  const std::size_t size =
      argc > 2 ? static_cast<std::size_t>(std::atoll(argv[2])) : rv::kMostCountedBytes - 4096;

  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::filesystem::path dir = rv::sim::make_temp_dir("rellavox-history-bench");
  struct Kind {
    const char* name;
    std::int64_t newest, step;
  };
  // Inside the window: about 200,000 lines within 24 hours; before it: a day and more ago.
  const std::vector<Kind> kinds = {{"inside the 24 hours", kNow, 0},
                                   {"before the 24 hours", kNow - 25 * 3600, 7}};

  std::printf("median of %d interleaved runs, whole processes, file in the page cache\n\n", runs);
  std::printf("| history | size | cat | limits' step | step / cat | goal |\n");
  std::printf("|---|---:|---:|---:|---:|---|\n");
  bool within = true;
  for (const Kind& k : kinds) {
    const std::string file = (dir / "RELLAVOX.HIS").string();
    write_history(file, size, k.newest, k.step);
    const std::vector<std::string> cat = {"cat", file};
    const std::vector<std::string> step = {self, "--count", file, std::to_string(kNow)};
    for (int warm = 0; warm < 2; ++warm) run_ms(cat), run_ms(step);
    std::vector<double> t_cat, t_step;
    for (int r = 0; r < runs; ++r) {
      t_cat.push_back(run_ms(cat));
      t_step.push_back(run_ms(step));
    }
    const double c = median(t_cat), d = median(t_step);
    const bool met = d <= 1000.0;
    within = within && met;
    std::printf("| %s | %.1f MB | %.1f ms | %.1f ms | %.1fx | 1 s %s |\n", k.name,
                static_cast<double>(size) / 1e6, c, d, d / c, met ? "met" : "NOT met");
    std::fflush(stdout);
  }
  std::printf("\ngoal (the locked step within 1 s over the whole bound): %s\n",
              within ? "met" : "NOT met");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
