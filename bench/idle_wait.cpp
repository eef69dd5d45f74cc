// idle_wait: how much CPU the door uses while it waits for input that does not come, on
// the real clock and the tty line backend over a pseudo-terminal. Each wait lasts the
// given time (10 s by default) and is ended by a byte from the far end; the figures are the
// door thread's CPU time over wall time, as a share of one core, and how often per second
// the thread woke up (its context switches). A wait longer than the door allows (a modem
// answer within 60 s, a caller's key within two to three idle minutes) ends the way the
// door ends it, and the reason is printed beside the figures.
//
//   build/bin/idle_wait [seconds]
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "common/platform/no_keyboard.h"
#include "common/platform/posix/system_clock.h"
#include "common/platform/posix/tty_line.h"
#include "door/core/door.h"
#include "door/core/run_end.h"

namespace {

// CPU time and context switches of the calling thread only: the far end's thread and its
// sleep are not the door's.
struct ThreadUsage {
  double cpu;
  long switches;
};

ThreadUsage thread_usage() {
  rusage u{};
  ::getrusage(RUSAGE_THREAD, &u);
  return {static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
              static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
          u.ru_nvcsw + u.ru_nivcsw};
}

// Runs one wait of the door; the far end writes `ending` after `seconds`, or gives up
// when the door has ended the wait itself.
template <typename Wait>
void measure(const char* what, int master, double seconds, const char* ending, Wait wait) {
  std::mutex m;
  std::condition_variable done_cv;
  bool done = false;
  std::thread far_end([&] {
    std::unique_lock lock(m);
    if (!done_cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return done; }))
      (void)!::write(master, ending, std::char_traits<char>::length(ending));
  });
  auto start = std::chrono::steady_clock::now();
  ThreadUsage before = thread_usage();
  std::string ended = "input arrived";
  try {
    wait();
  } catch (const rv::RunEnd& end) {
    ended = "the door ended the wait: " + std::string(rv::to_string(end.why));
  }
  ThreadUsage after = thread_usage();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  {
    std::lock_guard lock(m);
    done = true;
  }
  done_cv.notify_all();
  far_end.join();
  double cpu = after.cpu - before.cpu;
  double wakes = static_cast<double>(after.switches - before.switches);
  std::printf("%-34s wall %6.2f s  cpu %8.4f s = %7.4f %% of one core  %7.1f wake-ups/s  (%s)\n",
              what, wall, cpu, wall > 0 ? 100.0 * cpu / wall : 0.0, wall > 0 ? wakes / wall : 0.0,
              ended.c_str());
  // What the door sent meanwhile (the inactivity warning) is the far end's to read.
  char drain[4096];
  while (::read(master, drain, sizeof drain) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("pty");
    return 1;
  }
  rv::LineOpenResult opened = rv::open_tty_line(::ptsname(master));
  if (!opened.line) {
    std::fprintf(stderr, "pty slave: %s\n", opened.error.c_str());
    return 1;
  }

  rv::Screen screen;
  rv::NoKeyboard keyboard;
  rv::SystemClock clock;
  rv::StringStdOut out;
  rv::Door door(rv::Platform{screen, keyboard, clock, out, nullptr, "."});
  door.line = std::move(opened.line);
  // A remote caller with plenty of time left.
  rv::TimeOfDay now = clock.time_of_day();
  door.baud = 2400;
  door.log_hour = now.hour;
  door.log_min = now.minute;
  door.limit_hour = 2;

  measure("i_module: key from the caller", master, seconds, "1", [&] { door.i_module(); });
  measure("string_in: answer from the modem", master, seconds, "\rOK\r", [&] { door.string_in(); });
  rv::set_text(door.eline, "");
  measure("long_line_in: 3.5 s of silence", master, 0.0, "", [&] { door.long_line_in(); });
  ::close(master);
  return 0;
}
