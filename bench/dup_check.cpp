// dup_check over a user file of 1,000,000 records (158 MB) that holds no account with the
// caller's numbers, next to one plain read of the same file, both with the file in the page
// cache. Prints both times and their ratio; the duplicate check should stay within 1.5x of
// the plain read.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/platform/screen.h"
#include "common/platform/sim/scripted_keyboard.h"
#include "common/platform/sim/virtual_clock.h"
#include "common/platform/std_out.h"
#include "door/caller/user_file.h"
#include "door/core/door.h"

namespace {

constexpr std::size_t kRecords = 1'000'000;
constexpr int kRounds = 15;

void put_counted(std::vector<std::uint8_t>& rec, std::size_t off, const std::string& text) {
  rec[off] = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), rec.begin() + static_cast<long>(off) + 1);
}

// Records with names, cities and numbers in the shapes callers type, each number within its
// twelve-character field; no exchange is 000, which the caller's numbers use.
void write_user_file(const std::filesystem::path& path) {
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
  std::vector<std::uint8_t> rec(rv::kUserRecordSize);
  for (std::size_t n = 0; n < kRecords; ++n) {
    std::fill(rec.begin(), rec.end(), 0);
    put_counted(rec, 0, "Caller Number " + std::to_string(n));
    put_counted(rec, 36, "Springfield");
    put_counted(rec, 78, number());
    put_counted(rec, 91, number());
    rec[132] = static_cast<std::uint8_t>(rng() % 100);
    if (std::fwrite(rec.data(), 1, rec.size(), f) != rec.size()) std::abort();
  }
  // Written out now, so the disk catching up does not disturb the timings.
  if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0) std::abort();
  std::fclose(f);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One plain pass over the file in large reads, touching every byte so nothing is skipped.
double plain_read(const std::filesystem::path& path) {
  auto start = std::chrono::steady_clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::abort();
  std::vector<std::uint8_t> buf(1 << 20);
  unsigned sum = 0;
  for (std::size_t got; (got = std::fread(buf.data(), 1, buf.size(), f)) > 0;)
    for (std::size_t i = 0; i < got; i += 64) sum += buf[i];
  std::fclose(f);
  double t = seconds_since(start);
  if (sum == 1) std::puts("");
  return t;
}

double door_scan(rv::Door& door) {
  auto start = std::chrono::steady_clock::now();
  door.dup_check();
  return seconds_since(start);
}

}  // namespace

int main() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "rellavox-bench-XXXXXX").string();
  std::vector<char> dir_name(tmpl.begin(), tmpl.end());
  dir_name.push_back('\0');
  if (!::mkdtemp(dir_name.data())) return 1;
  std::filesystem::path dir = dir_name.data();
  std::filesystem::path users = dir / "USERS.BBS";
  std::printf("writing %zu records to %s ...\n", kRecords, users.c_str());
  write_user_file(users);

  rv::VirtualClock clock(0);
  rv::Screen screen;
  rv::ScriptedKeyboard keyboard(&clock, true);
  rv::StringStdOut out;
  rv::Door door(rv::Platform{screen, keyboard, clock, out,
                             [](int) {
                               return rv::LineOpenResult{nullptr, "no line"};
                             },
                             dir});
  // The caller: two usable numbers with the exchange 000, which no record has.
  rv::set_text(door.name, "Benchmark Caller");
  door.secure = 50;
  for (std::size_t x = 0; x < 2; ++x) {
    door.u_good[x] = 1;
    door.u_area[x] = 415;
    door.u_pref[x] = 0;
    door.u_suff[x] = static_cast<std::int16_t>(1234 + x);
    rv::set_text(door.ac_u[x], "415");
    rv::set_text(door.u_prefix[x], "000");
    rv::format_text(door.u_suffix[x], "%d", 1234 + static_cast<int>(x));
  }

  plain_read(users);  // warm the page cache
  double best_read = 1e9, best_scan = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    best_read = std::min(best_read, plain_read(users));
    best_scan = std::min(best_scan, door_scan(door));
  }
  bool clean = door.dupe[0] == 0 && door.dupe[1] == 0;

  std::printf("plain read : %8.1f ms (best of %d)\n", best_read * 1e3, kRounds);
  std::printf("dup_check  : %8.1f ms (best of %d)%s\n", best_scan * 1e3, kRounds,
              clean ? "" : "  (unexpected match!)");
  std::printf("ratio      : %8.2f (target at most 1.50)\n", best_scan / best_read);

  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return clean ? 0 : 1;
}
