// callback_run: the wall time of a whole simulated callback, as the user runs it: the demo
// process `rellavox-demo --fast local` (start-up, welcome, checks, selection, hang-up, the
// 35 s wait, the dial, the password and the upgrade, about a minute of virtual time)
// beside its baseline, the same process for a caller who quits at the selection
// (`rellavox-demo --fast quit`). Median of several runs of each, interleaved.
//
//   build/bin/callback_run [runs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "whole_process.h"

extern char** environ;

namespace {

using rv::bench::median;

// Runs the demo once with its output thrown away; the wall time in ms.
double run_once(const std::string& demo, const char* scenario) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>(demo.c_str()), const_cast<char*>("--fast"),
                             const_cast<char*>(scenario), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, demo.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(demo.c_str());
    std::exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s --fast %s failed\n", demo.c_str(), scenario);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string demo =
      (std::filesystem::path(argv[0]).parent_path() / "rellavox-demo").string();
  std::vector<double> callback, baseline;
  run_once(demo, "local");  // warm the page cache
  for (int n = 0; n < runs; ++n) {
    callback.push_back(run_once(demo, "local"));
    baseline.push_back(run_once(demo, "quit"));
  }
  const double c = median(callback), b = median(baseline);
  std::printf("whole simulated callback (rellavox-demo --fast local): %.1f ms median of %d\n", c,
              runs);
  std::printf("baseline, caller quits at the selection (--fast quit):  %.1f ms median of %d\n", b,
              runs);
  std::printf("the callback itself: %.1f ms; target: whole run under 50 ms: %s\n", c - b,
              c < 50.0 ? "met" : "NOT met");
  return 0;
}
