// The caller's line on standard input and output: polled reads, short polled writes, and
// the input terminal in raw mode while the line lives.
#include "common/platform/posix/stdio_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "common/platform/posix/polled_line.h"
#include "common/platform/posix/port_settings_keeper.h"
#include "common/protocol/byte_ring.h"

namespace rv {
namespace {

// A write after poll() said there is room takes no more than this, so that it cannot block
// on a descriptor whose flags say it may.
constexpr std::size_t kWritePiece = 64;

bool poll_now(int fd, short events) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

class StdioLine : public PolledLine {
 public:
  StdioLine(int in_fd, int out_fd, bool raw_set, const termios& saved)
      : PolledLine(in_fd), in_(in_fd), out_(out_fd), raw_set_(raw_set), saved_(saved) {}
  ~StdioLine() override {
    hand_over(out_, kStdioHandOverMs, [this] { return !output_.empty(); });
    if (raw_set_) {
      ::tcsetattr(in_, TCSADRAIN, &saved_);
      forget_port_settings(in_);
    }
  }

  bool data_waiting() override {
    pump();
    return !input_.empty();
  }
  bool can_send() override {
    take_input();
    if (closed_) return true;
    if (output_.room() == 0) flush();
    return closed_ || output_.room() > 0;
  }
  bool carrier() override {
    take_input();
    return !closed_;
  }
  std::uint8_t receive() override {
    pump();
    return input_.empty() ? 0xFF : input_.pop();
  }
  void send(std::uint8_t byte) override {
    if (closed_) return;
    output_.push(byte);
    if (output_.room() == 0) flush();
  }
  void flush_output() override { flush(); }
  void purge_input() override {
    take_input();
    input_.clear();
  }
  void discard_output() override { output_.clear(); }
  void set_modem_control(bool, bool) override {}

 private:
  void flush() override {
    while (!closed_ && !output_.empty() && poll_now(out_, POLLOUT)) {
      std::size_t run = 0;
      const std::uint8_t* p = output_.front_run(&run);
      if (run > kWritePiece) run = kWritePiece;
      ssize_t n = ::write(out_, p, run);
      if (n > 0)
        output_.drop_front(static_cast<std::size_t>(n));
      else if (!retry_after(n, false))
        return;
    }
  }

  void take_input() override {
    std::uint8_t chunk[256];
    while (!closed_ && input_.room() > 0 && poll_now(in_, POLLIN)) {
      std::size_t room = input_.room() < sizeof chunk ? input_.room() : sizeof chunk;
      ssize_t n = ::read(in_, chunk, room);
      if (n <= 0) {
        if (retry_after(n, true)) continue;
        return;
      }
      for (ssize_t i = 0; i < n; ++i) input_.push(chunk[i]);
    }
  }

  int in_;
  int out_;
  bool raw_set_;
  termios saved_;
  ByteRing<1024> input_;
  ByteRing<1024> output_;
};

}  // namespace

LineOpenResult open_stdio_line(int in_fd, int out_fd) {
  if (::fcntl(in_fd, F_GETFL) == -1) return {nullptr, "standard input is not open"};
  const int out_flags = ::fcntl(out_fd, F_GETFL);
  if (out_flags == -1) return {nullptr, "standard output is not open"};
  if ((out_flags & O_ACCMODE) == O_RDONLY)
    return {nullptr, "standard output is open for reading only"};
  termios saved{};
  bool raw_set = false;
  if (::isatty(in_fd) && ::tcgetattr(in_fd, &saved) == 0) {
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY | INPCK);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(in_fd, TCSANOW, &raw) != 0)
      return {nullptr, "cannot put the terminal on standard input into raw mode"};
    keep_port_settings(in_fd, saved);
    raw_set = true;
  }
  return {std::make_unique<StdioLine>(in_fd, out_fd, raw_set, saved), ""};
}

}  // namespace rv
