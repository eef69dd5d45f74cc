// dup_check: the door's duplicate check as a whole process, beside `cat` and a plain
// aligned read of the same user file, in the same run; then the same over Synchronet's
// user.tab (`dup_check --door-tab FILE` is the door's side there). For each size (100,000,
// 1,000,000 and 10,000,000 records by default) it writes a USERS.BBS with no account using the
// caller's numbers, then starts the three processes in turn, runs rounds each, and prints
// the median wall time of each, the door's ratio to `cat` with its spread over the rounds,
// and whether it is within the goal. The file stays in the page cache, so what is measured
// is what the door adds to reading it.
//
//   build/bin/dup_check [RUNS [RECORDS...]]     (RUNS at least 7; default 11)
//
// The door's side is this program started again as `dup_check --door DIR`: it builds the
// door as main does and runs one duplicate check (with its worker threads on a large file). The
// plain read is `dup_check --read FILE`: 1 MB reads into a page-aligned buffer, nothing else.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "door/caller/phone_split.h"
#include "door/caller/user_file.h"
#include "door/core/door.h"
#include "door/host/user_tab.h"
#include "door/sim/user_tab_file.h"
#include "sim/scripted_keyboard.h"
#include "sim/virtual_clock.h"
#include "whole_process.h"

namespace {

using rv::bench::Rounds;
using rv::bench::time_rounds;

void put_counted(std::uint8_t* rec, std::size_t off, const std::string& text) {
  rec[off] = static_cast<std::uint8_t>(text.size());
  std::memcpy(rec + off + 1, text.data(), text.size());
}

// Records with names, cities and numbers in the shapes callers type, each number within its
// twelve-character field; no exchange is 000, which the caller's numbers use.
void write_user_file(const std::filesystem::path& path, std::size_t records) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::mt19937 rng(42);
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  auto number = [&]() {
    std::string exchange = std::to_string(100 + rng() % 900);
    switch (rng() % 3) {
      case 0:
        return digits(3) + "-" + exchange + "-" + digits(4);
      case 1:
        return "(" + digits(3) + ")" + exchange + digits(4);
      default:
        return exchange + "-" + digits(4);
    }
  };
  constexpr std::size_t kChunk = 4096;
  std::vector<std::uint8_t> chunk(kChunk * rv::kUserRecordSize);
  for (std::size_t done = 0; done < records;) {
    std::size_t n = std::min(kChunk, records - done);
    std::fill(chunk.begin(), chunk.end(), 0);
    for (std::size_t k = 0; k < n; ++k) {
      std::uint8_t* rec = chunk.data() + k * rv::kUserRecordSize;
      put_counted(rec, 0, "Caller Number " + std::to_string(done + k));
      put_counted(rec, 36, "Springfield");
      put_counted(rec, 78, number());
      put_counted(rec, 91, number());
      rec[132] = static_cast<std::uint8_t>(rng() % 100);
    }
    std::size_t bytes = n * rv::kUserRecordSize;
    if (std::fwrite(chunk.data(), 1, bytes, f) != bytes) std::abort();
    done += n;
  }
  // Written out now, so the disk catching up does not disturb the timings.
  if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0) std::abort();
  std::fclose(f);
}

// A caller whose two numbers no record has; the user base named by the option, if given.
rv::DoorSetup benchmark_caller(const char* user_base = nullptr) {
  rv::DoorSetup setup;
  if (user_base) setup.options.user_base = user_base;
  rv::set_text(setup.caller.name, "Benchmark Caller");
  setup.caller.level = 50;
  setup.caller.numbers[0] = rv::split_number("415-000-1234");
  setup.caller.numbers[1] = rv::split_number("415-000-1235");
  return setup;
}

// The door's side: one duplicate check of that caller, in the node directory `dir`.
int door_side(const char* dir, rv::DoorSetup caller) {
  rv::VirtualClock clock(0);
  rv::Screen screen;
  rv::ScriptedKeyboard keyboard(&clock, true);
  rv::StringStdOut out;
  rv::Door door(rv::Platform{screen, keyboard, clock, out,
                             [](int) {
                               return rv::LineOpenResult{nullptr, "no line"};
                             },
                             dir},
                std::move(caller));
  door.dup_check();
  return !door.verdicts().taken_by_other[0] && !door.verdicts().taken_by_other[1]
             ? 0
             : 3;  // 3: a match that cannot be
}

// Synchronet's user.tab of `users` lines, with numbers in the same shapes, none the
// caller's.
void write_user_tab(const std::filesystem::path& path, std::size_t users) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::mt19937 rng(42);
  for (std::size_t n = 0; n < users; ++n) {
    const std::string phone = std::to_string(200 + rng() % 800) + "-" +
                              std::to_string(100 + rng() % 900) + "-" +
                              std::to_string(1000 + rng() % 9000);
    const std::string line =
        rv::sim::user_tab_line(static_cast<unsigned>(n + 1),
                               {"Caller " + std::to_string(n), "Caller Number " + std::to_string(n),
                                phone, 0, static_cast<unsigned>(rng() % 100), "A"});
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) std::abort();
  }
  if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0) std::abort();
  std::fclose(f);
}

// The plain read: the file in 1 MB reads into a page-aligned buffer.
int read_side(const char* path) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return 1;
  constexpr std::size_t kBuf = 1 << 20;
  auto* buf = static_cast<char*>(::operator new[](kBuf, std::align_val_t{4096}));
  while (::read(fd, buf, kBuf) > 0) {
  }
  ::operator delete[](buf, std::align_val_t{4096});
  ::close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--door") == 0)
    return door_side(argv[2], benchmark_caller());
  if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return read_side(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--door-tab") == 0)
    return door_side(".", benchmark_caller(argv[2]));  // the user base named by the option

  int runs = argc > 1 ? std::atoi(argv[1]) : 11;
  if (runs < 7) runs = 7;
  std::vector<std::size_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(static_cast<std::size_t>(std::atoll(argv[i])));
  if (sizes.empty()) sizes = {100'000, 1'000'000, 10'000'000};

  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::string tmpl = (std::filesystem::temp_directory_path() / "rellavox-bench-XXXXXX").string();
  std::vector<char> dir_name(tmpl.begin(), tmpl.end());
  dir_name.push_back('\0');
  if (!::mkdtemp(dir_name.data())) return 1;
  std::filesystem::path dir = dir_name.data();
  std::filesystem::path users = dir / "USERS.BBS";

  std::printf("median of %d interleaved runs, whole processes, file in the page cache;\n", runs);
  std::printf("spread: lowest and highest door / cat of the rounds\n\n");
  std::printf(
      "| records | file | cat | aligned read | door dup_check | door / cat | spread | goal |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---|\n");
  bool within = true;
  for (std::size_t records : sizes) {
    write_user_file(users, records);
    const std::vector<std::string> cat = {"cat", users.string()};
    const std::vector<std::string> plain = {self, "--read", users.string()};
    const std::vector<std::string> door = {self, "--door", dir.string()};
    const Rounds rounds = time_rounds({cat, plain, door}, runs);
    const double c = rounds.medians_ms[0], a = rounds.medians_ms[1], d = rounds.medians_ms[2];
    // Below a million records the process start weighs more than the reading.
    const double goal = records < 1'000'000 ? 1.3 : 1.2;
    const bool met = d <= goal * c;
    within = within && met;
    std::printf("| %zu | %.0f MB | %.1f ms | %.1f ms | %.1f ms | %.2fx | %.2f-%.2fx | %.1fx %s |\n",
                records, static_cast<double>(records * rv::kUserRecordSize) / 1e6, c, a, d, d / c,
                rounds.lowest_ratio, rounds.highest_ratio, goal, met ? "met" : "NOT met");
    std::fflush(stdout);
  }
  std::printf("\ngoals (door at most 1.3x cat below 1,000,000 records, 1.2x from there): %s\n",
              within ? "all met" : "NOT all met");

  // Synchronet's user.tab, 1000 bytes a user: the same comparison with cat, at a tenth of
  // the USERS.BBS record counts (the same sizes on disk, about).
  const std::filesystem::path tab = dir / "user.tab";
  std::printf("\n| user.tab users | file | cat | door dup_check | door / cat | spread |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|\n");
  for (std::size_t records : sizes) {
    const std::size_t tab_users = std::max<std::size_t>(records / 10, 1000);
    write_user_tab(tab, tab_users);
    const std::vector<std::string> cat = {"cat", tab.string()};
    const std::vector<std::string> door = {self, "--door-tab", tab.string()};
    const Rounds rounds = time_rounds({cat, door}, runs);
    const double c = rounds.medians_ms[0], d = rounds.medians_ms[1];
    std::printf("| %zu | %.0f MB | %.1f ms | %.1f ms | %.2fx | %.2f-%.2fx |\n", tab_users,
                static_cast<double>(tab_users * rv::kUserTabLine) / 1e6, c, d, d / c,
                rounds.lowest_ratio, rounds.highest_ratio);
    std::fflush(stdout);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
