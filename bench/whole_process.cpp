// Timing whole processes for the benchmarks (see whole_process.h).
#include "whole_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace rv::bench {

// The clock starts before the fork, so the time covers starting the program, its run and its exit.
// The pointers in argv borrow the strings of args, which stay alive until the child has called
// execvp.
double run_ms(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // A child that cannot start its program leaves with 127 and ends up here, as does one killed by
  // a signal. The status printed is the raw wait status: on Linux exit code 3 shows as 768.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s %s failed (status %d)\n", args[0].c_str(),
                 args.size() > 1 ? args[1].c_str() : "", status);
    std::exit(1);
  }
  return ms;
}

// Takes a copy because it sorts; v must not be empty. For 4, 1, 3, 2 the middle pair is 2 and 3,
// giving 2.5.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Rounds time_rounds(const std::vector<std::vector<std::string>>& programs, int runs) {
  for (int warm = 0; warm < 2; ++warm)
    for (const std::vector<std::string>& p : programs) run_ms(p);
  std::vector<std::vector<double>> times(programs.size());
  std::vector<double> ratio;
  for (int r = 0; r < runs; ++r) {
    for (std::size_t i = 0; i < programs.size(); ++i) times[i].push_back(run_ms(programs[i]));
    // Dividing within one round compares runs made close together: 10 ms for the first and 25 ms
    // for the last give 2.5.
    ratio.push_back(times.back().back() / times.front().back());
  }
  Rounds rounds;
  for (const std::vector<double>& t : times) rounds.medians_ms.push_back(median(t));
  // Needs runs of at least 1, as an empty ratio has no element to dereference.
  rounds.lowest_ratio = *std::min_element(ratio.begin(), ratio.end());
  rounds.highest_ratio = *std::max_element(ratio.begin(), ratio.end());
  return rounds;
}

}  // namespace rv::bench
