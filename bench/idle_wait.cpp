// idle_wait: how much CPU the door uses, and how often it wakes, while it waits for input
// that does not come, on the real clock and the tty line backend: over a pseudo-terminal
// (no modem lines), and over /dev/ttyS0 when the machine has a UART whose modem-status
// ioctls answer and that takes local loopback (the far end's bytes are then sent by the
// UART to itself; skipped with a message otherwise). Each wait lasts the given time (10 s
// by default) and is ended by a byte from the far end; the figures are the CPU time over
// wall time, as a share of one core, and the wake-ups a second (context switches) of the
// door's thread and of the whole process (the door's thread, the line's helper thread and
// the far end's, which sleeps). A wait longer than the door allows (a modem answer within
// 60 s, a caller's key within two to three idle minutes) ends the way the door ends it,
// and the reason is printed beside the figures.
//
// Then how soon the door notices a lost carrier while it waits for a key: the pty's far end
// closes (a hang-up), and on the UART the loopback's carrier (OUT2) is switched off.
//
//   build/bin/idle_wait [seconds]
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "common/platform/no_keyboard.h"
#include "common/platform/posix/system_clock.h"
#include "common/platform/posix/tty_line.h"
#include "door/core/door.h"
#include "door/terms/run_end.h"

namespace {

// The modem-control bits of a 16550 that Linux names only in its own headers.
constexpr int kLoop = 0x8000, kOut2 = 0x4000;

struct Usage {
  double cpu;
  long switches;
};

Usage usage(int who) {
  rusage u{};
  ::getrusage(who, &u);
  return {static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
              static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
          u.ru_nvcsw + u.ru_nivcsw};
}

// The door on one line, with a caller who has plenty of time left.
struct DoorOnLine {
  explicit DoorOnLine(std::unique_ptr<rv::SerialLine> line)
      : door(rv::Platform{screen, keyboard, clock, out, nullptr, "."}, plenty_of_time(clock)) {
    door.use_line(std::move(line));
  }
  static rv::DoorSetup plenty_of_time(rv::Clock& clock) {
    const rv::TimeOfDay now = clock.time_of_day();
    rv::DoorSetup setup;
    setup.caller.baud = 2400;
    setup.caller.log_hour = static_cast<std::int16_t>(now.hour);
    setup.caller.log_min = static_cast<std::int16_t>(now.minute);
    setup.caller.limit_hour = 2;
    return setup;
  }
  rv::Screen screen;
  rv::NoKeyboard keyboard;
  rv::SystemClock clock;
  rv::StringStdOut out;
  rv::Door door;
};

// The highest wake-up rate of the door's thread seen on the device being measured.
double most_wakes = 0;

// Runs one wait of the door; the far end does `act` after `seconds`, unless the door has
// ended the wait itself before. Prints the figures; returns the wall time in s.
double measure(const char* what, double seconds, const std::function<void()>& act,
               const std::function<void()>& wait) {
  std::mutex m;
  std::condition_variable done_cv;
  bool done = false;
  std::thread far_end([&] {
    std::unique_lock lock(m);
    if (!done_cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return done; }))
      act();
  });
  const auto start = std::chrono::steady_clock::now();
  const Usage thread_before = usage(RUSAGE_THREAD), process_before = usage(RUSAGE_SELF);
  std::string ended = "input arrived";
  try {
    wait();
  } catch (const rv::RunEnd& end) {
    ended = "the door ended the wait: " + std::string(rv::to_string(end.why));
  }
  const Usage thread_after = usage(RUSAGE_THREAD), process_after = usage(RUSAGE_SELF);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  {
    std::lock_guard lock(m);
    done = true;
  }
  done_cv.notify_all();
  far_end.join();
  const double cpu = thread_after.cpu - thread_before.cpu;
  auto per_s = [&](long n) { return wall > 0 ? static_cast<double>(n) / wall : 0.0; };
  most_wakes = std::max(most_wakes, per_s(thread_after.switches - thread_before.switches));
  std::printf("| %s | %.2f s | %.4f %% | %.1f | %.1f | %s |\n", what, wall,
              wall > 0 ? 100.0 * cpu / wall : 0.0,
              per_s(thread_after.switches - thread_before.switches),
              per_s(process_after.switches - process_before.switches), ended.c_str());
  std::fflush(stdout);
  return wall;
}

void waits(DoorOnLine& d, double seconds, const std::function<void(const char*)>& send) {
  most_wakes = 0;
  std::printf(
      "| wait | wall | cpu of one core | door thread wake-ups/s | process wake-ups/s | "
      "end |\n|---|---:|---:|---:|---:|---|\n");
  measure(
      "read_key: key from the caller", seconds, [&] { send("1"); },
      [&] { d.door.caller_now().read_key(); });
  measure(
      "read_modem_answer: answer from the modem", seconds, [&] { send("\rOK\r"); },
      [&] { d.door.modem().read_modem_answer(); });
  measure(
      "read_network_reply: 3.5 s of silence", 0.0, [] {},
      [&] { d.door.modem().read_network_reply(""); });
}

// How long after `drop` the door's wait for a key ends with the carrier lost, in ms.
double carrier_loss_ms(DoorOnLine& d, const std::function<void()>& drop) {
  std::chrono::steady_clock::time_point dropped{};
  std::thread far_end([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    dropped = std::chrono::steady_clock::now();
    drop();
  });
  std::string why = "a key";
  bool lost = false;
  try {
    d.door.caller_now().read_key();
  } catch (const rv::RunEnd& end) {
    lost = end.why == rv::EndReason::carrier_lost;
    why = rv::to_string(end.why);
  }
  const auto ended = std::chrono::steady_clock::now();
  far_end.join();
  if (!lost) std::printf("(the wait ended otherwise: %s)\n", why.c_str());
  return std::chrono::duration<double, std::milli>(ended - dropped).count();
}

void verdict(double carrier_ms) {
  std::printf("goal: at most 1 wake-up a second (door thread, most %.1f): %s\n", most_wakes,
              most_wakes <= 1.0 ? "met" : "NOT met");
  std::printf("goal: lost carrier noticed within 250 ms: %s\n\n",
              carrier_ms <= 250.0 ? "met" : "NOT met");
}

int on_pty(double seconds) {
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
  std::printf("## pseudo-terminal (no modem lines)\n\n");
  DoorOnLine d(std::move(opened.line));
  waits(d, seconds, [&](const char* text) {
    (void)!::write(master, text, std::char_traits<char>::length(text));
  });
  const double ms = carrier_loss_ms(d, [&] { ::close(master); });
  std::printf("\nfar end hung up: the door noticed after %.1f ms\n", ms);
  verdict(ms);
  return 0;
}

// The UART with its loopback on: what it sends comes back as received, and its carrier
// detect follows OUT2. Everything is put back at the end.
int on_uart(double seconds) {
  const char* device = "/dev/ttyS0";
  const int far = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
  int before = 0;
  if (far < 0 || ::ioctl(far, TIOCMGET, &before) != 0) {
    std::printf("## %s: skipped (%s)\n", device,
                far < 0 ? "cannot be opened" : "its modem-status ioctls do not answer");
    if (far >= 0) ::close(far);
    return 0;
  }
  termios saved{};
  ::tcgetattr(far, &saved);
  int loop = kLoop, out2 = kOut2, status = 0;
  if (::ioctl(far, TIOCMBIS, &loop) != 0 || ::ioctl(far, TIOCMBIS, &out2) != 0 ||
      ::ioctl(far, TIOCMGET, &status) != 0 || !(status & kLoop) || !(status & TIOCM_CD)) {
    std::printf("## %s: skipped (no local loopback with carrier)\n", device);
    ::ioctl(far, TIOCMSET, &before);
    ::close(far);
    return 0;
  }
  rv::LineOpenResult opened = rv::open_tty_line(device);
  if (!opened.line) {
    std::printf("## %s: skipped (%s)\n", device, opened.error.c_str());
    ::ioctl(far, TIOCMSET, &before);
    ::close(far);
    return 0;
  }
  std::printf("## %s (UART, modem lines, local loopback)\n\n", device);
  {
    DoorOnLine d(std::move(opened.line));
    waits(d, seconds, [&](const char* text) {
      (void)!::write(far, text, std::char_traits<char>::length(text));
    });
    const double ms = carrier_loss_ms(d, [&] { ::ioctl(far, TIOCMBIC, &out2); });
    std::printf("\ncarrier (OUT2 in loopback) dropped: the door noticed after %.1f ms\n", ms);
    verdict(ms);
  }
  ::ioctl(far, TIOCMSET, &before);
  ::tcsetattr(far, TCSANOW, &saved);
  ::close(far);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  std::printf(
      "goal: at most 1 wake-up a second in every wait; a lost carrier noticed within "
      "250 ms\n\n");
  if (int rc = on_pty(seconds); rc != 0) return rc;
  return on_uart(seconds);
}
