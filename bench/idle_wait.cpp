// idle_wait: how much CPU the door uses while it waits for input that does not come, on
// the real clock and a real line (a pseudo-terminal). Each wait lasts 10 s and is ended by
// a byte from the far end; the figure is CPU time over wall time, as a share of one core.
//
//   build/bin/idle_wait [seconds]
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/platform/no_keyboard.h"
#include "common/platform/posix/system_clock.h"
#include "door/core/door.h"

namespace {

// The smallest line over a pty slave: always carrier, always room to send.
class PtyLine : public rv::SerialLine {
 public:
  explicit PtyLine(int fd) : fd_(fd) {}
  ~PtyLine() override { ::close(fd_); }
  bool data_waiting() override {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
  }
  bool can_send() override { return true; }
  bool carrier() override { return true; }
  std::uint8_t receive() override {
    std::uint8_t b = 0xFF;
    return ::read(fd_, &b, 1) == 1 ? b : 0xFF;
  }
  void send(std::uint8_t byte) override { (void)!::write(fd_, &byte, 1); }
  void purge_input() override {
    while (data_waiting()) receive();
  }
  void set_modem_control(bool, bool) override {}
  rv::WaitSource& transmit_ready() override { return always_; }
  int poll_fd() const override { return fd_; }

 private:
  struct Always : rv::WaitSource {
    bool ready() override { return true; }
  } always_;
  int fd_;
};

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
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (slave < 0) {
    std::perror("pty slave");
    return 1;
  }

  rv::Screen screen;
  rv::NoKeyboard keyboard;
  rv::SystemClock clock;
  rv::StringStdOut out;
  rv::Door door(rv::Platform{screen, keyboard, clock, out, nullptr, "."});
  door.line = std::make_unique<PtyLine>(slave);
  // A remote caller with plenty of time left. The pty keeps its default line mode (this
  // program leaves terminal settings alone): ^D hands a line over without a line end, and
  // ^V passes the CR after it unchanged.
  rv::TimeOfDay now = clock.time_of_day();
  door.baud = 2400;
  door.log_hour = now.hour;
  door.log_min = now.minute;
  door.limit_hour = 2;

  measure("i_module: key from the caller", master, seconds, "1\x04", [&] { door.i_module(); });
  measure("string_in: answer from the modem", master, seconds, "\x16\rOK\x16\r\x04",
          [&] { door.string_in(); });
  rv::set_text(door.eline, "");
  measure("long_line_in: 3.5 s of silence", master, 0.0, "", [&] { door.long_line_in(); });
  ::close(master);
  return 0;
}
