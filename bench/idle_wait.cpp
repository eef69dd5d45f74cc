// idle_wait: how much CPU the door uses while it waits for input that does not come, on
// the real clock and the tty line backend over a pseudo-terminal. Each wait lasts 10 s and is ended
// by a byte from the far end; the figure is CPU time over wall time, as a share of one core.
//
//   build/bin/idle_wait [seconds]
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/platform/no_keyboard.h"
#include "common/platform/posix/system_clock.h"
#include "common/platform/posix/tty_line.h"
#include "door/core/door.h"

namespace {

double cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs one wait of the door; the far end writes `ending` after `seconds`.
template <typename Wait>
void measure(const char* what, int master, double seconds, const char* ending, Wait wait) {
  std::thread far_end([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    (void)!::write(master, ending, std::char_traits<char>::length(ending));
  });
  auto start = std::chrono::steady_clock::now();
  double cpu_start = cpu_seconds();
  wait();
  double cpu = cpu_seconds() - cpu_start;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  far_end.join();
  std::printf("%-34s wall %6.2f s  cpu %8.4f s  = %7.4f %% of one core\n", what, wall, cpu,
              100.0 * cpu / wall);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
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
