/*
 * Looks a program up, forks, and execs it with a bare set of descriptors, then turns the way it
 * ended into a CommandOutcome. run() first learns through a pipe whether the exec worked, and only
 * then starts the time limit and waits through the Clock, with ChildExit as the wait source that
 * also reaps the child. A child past its limit is killed and still reaped before run() returns.
 * outcome_text() puts the result into words.
 */
#include "door/host/command_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/platform/clock.h"
#include "common/platform/polled_source.h"

extern char** environ;

namespace rv {

namespace {

constexpr std::int64_t kPollStepMs = 50;  // where no process descriptor can be had

// The program's path: as given when it has a slash, else the first executable in PATH.
std::optional<std::string> program_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  // The `<=` lets an empty last entry count: for "/bin:" the second round starts at 5, equal to
  // the size, finds an empty entry and tries the current directory. With `<` that entry would be
  // lost.
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t colon = dirs.find(':', at);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(at, colon - at);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return std::nullopt;
}

// The child's exit, as a wait source: its process descriptor turns readable when it ends.
class ChildExit final : public WaitSource, public PolledSource {
 public:
  explicit ChildExit(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
    // A failed call leaves -1, the same as a platform without the call, and run() then polls in 50
    // ms steps.
    fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
  }
  ~ChildExit() override {
    if (fd_ >= 0) ::close(fd_);
  }
  ChildExit(const ChildExit&) = delete;
  ChildExit& operator=(const ChildExit&) = delete;
  bool ready() override {
    // Once waitpid has reaped the child, its number may go to another process, so the stored
    // answer is given from then on and waitpid is not called again.
    if (done_) return true;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    // ECHILD means there is no child left to wait for; were it not taken as the end, the loops in
    // run() that wait for ready() would never finish.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      done_ = true;
      status_ = status;
    }
    return done_;
  }
  int poll_fd() const override {
    return fd_;
  }
  int max_block_ms() const override {
    return fd_ >= 0 ? -1 : static_cast<int>(kPollStepMs);
  }
  bool has_fd() const {
    return fd_ >= 0;
  }
  int status() const {
    return status_;
  }

 private:
  pid_t pid_;
  int fd_ = -1;
  bool done_ = false;
  int status_ = 0;
};

class SystemCommandRunner final : public CommandRunner {
 public:
  CommandOutcome run(const std::vector<std::string>& argv, Clock& clock,
                     std::int64_t limit_ms) override {
    CommandOutcome outcome;
    const std::optional<std::string> path = program_path(argv.at(0));
    if (!path) {
      outcome.error = argv[0] + " not found in PATH";
      return outcome;
    }
    // Everything the child needs is made before the fork: after it, only calls that are
    // safe in a copy of a process with threads.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int report[2];  // the exec's failure, if any, back to the door
    if (null_fd < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
      outcome.error = std::string("cannot prepare it: ") + std::strerror(errno);
      if (null_fd >= 0) ::close(null_fd);
      return outcome;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
      outcome.error = std::string("fork failed: ") + std::strerror(errno);
      ::close(null_fd);
      ::close(report[0]);
      ::close(report[1]);
      return outcome;
    }
    if (pid == 0) {
      sigset_t none;
      // The mask of blocked signals survives an exec, so without this the program would start with
      // whatever the forking thread had blocked.
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      ::dup2(report[1], 3);
      for (int fd = 4; fd < 1024; ++fd) ::close(fd);
      ::fcntl(3, F_SETFD, FD_CLOEXEC);
      ::execve(path->c_str(), args.data(), environ);
      // Reached only when execve failed, since a successful exec does not return.
      const int error_number = errno;
      [[maybe_unused]] ssize_t ignored = ::write(3, &error_number, sizeof error_number);
      ::_exit(127);
    }
    ::close(null_fd);
    ::close(report[1]);
    int exec_error = 0;
    // Blocks until the exec is decided: success closes the child's close-on-exec end and the read
    // gives 0 bytes, failure delivers the errno. The parent's own write end has to be closed
    // before this, or the end of the pipe would never come.
    const ssize_t got = ::read(report[0], &exec_error, sizeof exec_error);
    ::close(report[0]);
    ChildExit child(pid);
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
      while (!child.ready()) ::usleep(1000);
      outcome.error = std::string("cannot run ") + *path + ": " + std::strerror(exec_error);
      return outcome;
    }
    outcome.started = true;
    const std::int64_t deadline = clock.now_ms() + limit_ms;
    while (!child.ready() && clock.now_ms() < deadline) {
      if (child.has_fd())
        clock.wait_until(deadline, {&child});
      else
        clock.delay_ms(std::min(kPollStepMs, deadline - clock.now_ms()));
    }
    // ready() has not reaped the child at this point, so pid still names it, even if it ended a
    // moment ago. The wait after the kill collects it and leaves no zombie.
    if (!child.ready()) {
      ::kill(pid, SIGKILL);
      outcome.timed_out = true;
      while (!child.ready()) ::usleep(1000);
    }
    const int status = child.status();
    if (WIFEXITED(status)) {
      // A program that exits just before the kill lands still has its status recorded, but exited
      // stays false, so a timeout is not taken for a normal end.
      outcome.exited = !outcome.timed_out;
      outcome.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      outcome.signal = WTERMSIG(status);
    }
    return outcome;
  }
};

}  // namespace

CommandRunner& system_command_runner() {
  static SystemCommandRunner runner;
  return runner;
}

std::string outcome_text(const CommandOutcome& o, std::int64_t limit_ms) {
  // The order of the tests matters: a timed-out run usually carries signal 9 as well, and is to be
  // told as a timeout. A limit of 20000 reads as "20 seconds".
  if (!o.started) return "could not be started: " + o.error;
  if (o.timed_out)
    return "was still running after " + std::to_string(limit_ms / 1000) + " seconds and was killed";
  if (o.exited) return "exited with status " + std::to_string(o.exit_status);
  return "was ended by signal " + std::to_string(o.signal);
}

}  // namespace rv
