// This machine's process table as the callback limits ask it whether a hold's run is over:
// this process and a child that runs are there; a child that ended (reaped, or a zombie not
// yet reaped) is over, as is a process number now used by a process started at another
// time; another boot or process-number space tells nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "door/history/run_process.h"

namespace rv::test {
namespace {

// A child that waits until its pipe closes, then ends.
struct Child {
  Child() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[1]);
      char c;
      while (::read(fds[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(fds[0]);
    hold = fds[1];
  }
  // Lets it end; with reap, waits for it so that its number is free.
  void end(bool reap) {
    ::close(hold);
    hold = -1;
    if (reap) {
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    } else {
      // Until it is a zombie: its stat says Z.
      for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0) break;
      }
    }
  }
  ~Child() {
    if (hold >= 0) ::close(hold);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  pid_t pid = -1;
  int hold = -1;
};

TEST(ProcessTable, TellsARunningProcessFromOneThatIsOver) {
  ProcProcessTable table;
  const std::optional<ProcessIdentity> me = table.self();
  if (!me) GTEST_SKIP() << "no /proc to tell processes by";
  EXPECT_EQ(me->pid, ::getpid());
  EXPECT_EQ(me->boot.size(), 36u) << me->boot;
  EXPECT_EQ(table.state(*me), ProcessState::running);

  ProcessIdentity reused = *me;
  reused.started += 1;  // the number, but another process's start time
  EXPECT_EQ(table.state(reused), ProcessState::over);
  ProcessIdentity other_boot = *me;
  other_boot.boot = "00000000-0000-0000-0000-000000000000";
  EXPECT_EQ(table.state(other_boot), ProcessState::unknown);
  ProcessIdentity other_space = *me;
  other_space.pid_ns += 1;
  EXPECT_EQ(table.state(other_space), ProcessState::unknown);

  // A child, told by its own stat line as another process reads it.
  auto identity_of = [&](pid_t pid) {
    ProcessIdentity p = *me;
    p.pid = pid;
    // Its start time, as its run would have named it.
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    char buf[4096] = {};
    if (f) {
      const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
      buf[n] = '\0';
      std::fclose(f);
    }
    const std::optional<ProcessStat> s = parse_process_stat(buf);
    p.started = s ? s->started : 0;
    return p;
  };
  Child running;
  ASSERT_GT(running.pid, 0);
  const ProcessIdentity running_one = identity_of(running.pid);
  EXPECT_EQ(table.state(running_one), ProcessState::running);
  running.end(false);
  EXPECT_EQ(table.state(running_one), ProcessState::over) << "a zombie's run is over";

  Child reaped;
  ASSERT_GT(reaped.pid, 0);
  const ProcessIdentity reaped_one = identity_of(reaped.pid);
  reaped.end(true);
  EXPECT_EQ(table.state(reaped_one), ProcessState::over);
}

}  // namespace
}  // namespace rv::test
