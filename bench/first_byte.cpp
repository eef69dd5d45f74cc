// first_byte: how soon the caller sees the door. The real door (`rellavox`, beside this
// program) is started on a pseudo-terminal (RELLAVOX_COM1 names its slave) in a node
// directory whose USERS.BBS has RECORDS accounts (1,000,000 by default) with none of the
// caller's numbers; the figures are the time from the start of the process to the first
// byte on the line (the banner), to the end of the password box, and to the first verdict
// (after the checks, which read the whole user file). Beside them, in the same run, interleaved:
// the same door with a user file of one account, and `rellavox --version`, the process start alone.
// The caller answers Q at the selection.
//
//   build/bin/first_byte [RUNS [RECORDS]]     (RUNS at least 5; default 11)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "door/sim/bbs_files.h"
#include "door/sim/node_files.h"
#include "whole_process.h"

extern char** environ;

namespace {

using rv::bench::median;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A user file of `records` accounts in the shapes callers type, none with exchange 555.
void write_users(const std::filesystem::path& path, std::size_t records) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::mt19937 rng(7);
  std::vector<std::uint8_t> chunk;
  for (std::size_t done = 0; done < records; ++done) {
    rv::sim::UserRecord u;
    u.name = "Caller Number " + std::to_string(done);
    u.city = "Springfield";
    u.home_phone = std::to_string(200 + rng() % 700) + "-" + std::to_string(600 + rng() % 300) +
                   "-" + std::to_string(1000 + rng() % 9000);
    u.data_phone = std::to_string(600 + rng() % 300) + "-" + std::to_string(1000 + rng() % 9000);
    u.security = 10;
    auto bytes = rv::sim::user_record_bytes(u);
    chunk.insert(chunk.end(), bytes.begin(), bytes.end());
    if (chunk.size() >= (1u << 20) || done + 1 == records) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) std::abort();
      chunk.clear();
    }
  }
  if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0) std::abort();
  std::fclose(f);
}

struct Times {
  double first_byte = -1, password_box = -1, first_verdict = -1, exited = -1;
};

// Starts `argv` in `dir` with standard streams on /dev/null and, when `slave` is given, the
// door's port 1 on it; reads the pty master until the process ends, answering Q at the
// selection.
Times run_door(const std::vector<std::string>& args, const std::filesystem::path& dir,
               const std::string& slave, int master) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "RELLAVOX_COM1=", 14) != 0) env_text.emplace_back(*e);
  env_text.push_back("RELLAVOX_COM1=" + slave);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  Times t;
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), env.data()) != 0) {
    std::perror(args[0].c_str());
    std::exit(1);
  }
  std::filesystem::current_path(here);
  posix_spawn_file_actions_destroy(&actions);

  // The process's end shows as an event beside the line's bytes.
  const int exit_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  std::string seen;
  bool answered = false;
  int status = 0;
  for (;;) {
    if (ms_since(start) > 20000) {  // a door that never gets to the selection
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      std::fprintf(stderr, "the door did not finish within 20 s\n");
      std::exit(1);
    }
    pollfd p[2] = {{master, POLLIN, 0}, {exit_fd, POLLIN, 0}};
    if (::poll(p, exit_fd >= 0 ? 2 : 1, exit_fd >= 0 ? 1000 : 1) < 0) continue;
    if (p[0].revents & POLLIN) {
      char buf[4096];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) {
        if (t.first_byte < 0) t.first_byte = ms_since(start);
        seen.append(buf, static_cast<std::size_t>(n));
        if (t.password_box < 0 && seen.find("to validate)") != std::string::npos)
          t.password_box = ms_since(start);
        if (t.first_verdict < 0 && seen.find("<1>") != std::string::npos)
          t.first_verdict = ms_since(start);
        if (!answered && seen.find("Q to Quit)") != std::string::npos)
          answered = ::write(master, "Q", 1) == 1;
        continue;
      }
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
  }
  if (exit_fd >= 0) ::close(exit_fd);
  t.exited = ms_since(start);
  // What is left on the line belongs to this run.
  char buf[4096];
  while (::read(master, buf, sizeof buf) > 0) {
  }
  return t;
}

struct Column {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  std::string text() const {
    char s[64];
    std::snprintf(s, sizeof s, "%.1f ms (%.1f-%.1f)", median(v),
                  *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    return s;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 11;
  if (runs < 5) runs = 5;
  const std::size_t records = argc > 2 ? static_cast<std::size_t>(std::atoll(argv[2])) : 1'000'000;

  const std::filesystem::path bin =
      std::filesystem::canonical("/proc/self/exe").parent_path() / "rellavox";
  if (!std::filesystem::exists(bin)) {
    std::fprintf(stderr, "first_byte: %s not built\n", bin.c_str());
    return 1;
  }
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("first_byte: no pseudo-terminal");
    return 1;
  }
  const std::string slave = ::ptsname(master);
  // Held open here too, so the master never reads as hung up between two doors.
  const int slave_fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  rv::sim::NodeFiles node = rv::sim::NodeFiles::sample();
  const std::filesystem::path big = rv::sim::make_temp_dir("rellavox-first-byte");
  const std::filesystem::path small = rv::sim::make_temp_dir("rellavox-first-byte");
  node.write_to(big);
  node.write_to(small);
  write_users(big / "USERS.BBS", records);

  const std::vector<std::string> door = {bin.string()};
  const std::vector<std::string> version = {bin.string(), "--version"};
  for (int warm = 0; warm < 2; ++warm) run_door(door, big, slave, master);
  Column big_first, big_box, big_verdict, small_first, small_box, small_verdict, start_only;
  for (int r = 0; r < runs; ++r) {
    Times b = run_door(door, big, slave, master);
    Times s = run_door(door, small, slave, master);
    Times v = run_door(version, small, slave, master);
    if (b.password_box < 0 || b.first_verdict < 0 || s.password_box < 0 || s.first_verdict < 0) {
      std::fprintf(stderr, "first_byte: the door sent no banner or no verdict\n");
      return 1;
    }
    big_first.add(b.first_byte);
    big_box.add(b.password_box);
    big_verdict.add(b.first_verdict);
    small_first.add(s.first_byte);
    small_box.add(s.password_box);
    small_verdict.add(s.first_verdict);
    start_only.add(v.exited);
  }
  std::printf("median (lowest-highest) of %d interleaved runs, the door on a pty\n\n", runs);
  std::printf("| USERS.BBS | first byte | password box complete | first verdict |\n");
  std::printf("|---|---:|---:|---:|\n");
  std::printf("| %zu records | %s | %s | %s |\n", records, big_first.text().c_str(),
              big_box.text().c_str(), big_verdict.text().c_str());
  std::printf("| 1 record | %s | %s | %s |\n", small_first.text().c_str(), small_box.text().c_str(),
              small_verdict.text().c_str());
  std::printf("\nprocess start alone (rellavox --version, start to exit): %s\n",
              start_only.text().c_str());
  // The checks' time is what the large file adds to the first verdict; the password box
  // is on the line before them when the large file delays it by less than half of that.
  const double first = median(big_first.v);
  const double checks = median(big_verdict.v) - median(small_verdict.v);
  const double box_delay = median(big_box.v) - median(small_box.v);
  std::printf("checks of the large file: %.1f ms; password box delayed by them: %.1f ms\n", checks,
              box_delay);
  std::printf("goal: first byte within 5 ms: %s\n", first <= 5.0 ? "met" : "NOT met");
  std::printf("goal: banner and password box on the line before the checks: %s\n",
              box_delay < checks / 2 ? "met" : "NOT met");

  std::error_code ec;
  std::filesystem::remove_all(big, ec);
  std::filesystem::remove_all(small, ec);
  if (slave_fd >= 0) ::close(slave_fd);
  ::close(master);
  return 0;
}
