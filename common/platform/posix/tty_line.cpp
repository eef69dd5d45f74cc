// The serial line on a tty device: raw 8-bit mode with hardware flow control, DTR and RTS,
// carrier watching, and the port's settings put back at closing.
#include "common/platform/posix/tty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "common/platform/drain_wait.h"
#include "common/platform/polled_source.h"
#include "common/platform/posix/carrier_watch.h"
#include "common/platform/posix/port_settings_keeper.h"
#include "common/platform/posix/system_clock.h"
#include "common/protocol/byte_ring.h"

namespace rv {
namespace {

// Carrier changes on a tty are not reported by poll(): a helper thread waits for them and
// wakes the door's wait (CarrierWatch). A driver that cannot report them has the wait look
// again this often.
constexpr int kCarrierCheckMs = 250;
// With the helper thread, a wait still looks this often, for a driver that takes the
// request for change reports but never makes one.
constexpr int kCarrierBackstopMs = 2000;

class TtyLine : public SerialLine, public PolledSource {
 public:
  TtyLine(int fd, std::string device, const termios& saved, Clock* clock)
      : own_clock_(clock ? nullptr : std::make_unique<SystemClock>()),
        clock_(clock ? *clock : *own_clock_),
        fd_(fd),
        device_(std::move(device)),
        saved_(saved),
        tx_(this) {
    int status = 0;
    // A pty refuses the request (ENOTTY, or EINVAL on some drivers): it has no modem lines.
    // Any other failure is taken as a passing one of a port that has them.
    has_modem_lines_ = ::ioctl(fd_, TIOCMGET, &status) == 0 || (errno != ENOTTY && errno != EINVAL);
    keep_port_settings(fd_, restored());
    if (has_modem_lines_) watch_.start(fd_);
  }

  ~TtyLine() override {
    watch_.stop();
    drain_output();
    const termios restore = restored();
    ::tcsetattr(fd_, TCSANOW, &restore);
    forget_port_settings(fd_);
    ::close(fd_);
  }

  bool data_waiting() override {
    watch_.drain();  // a carrier change ends the wait; the door looks at the carrier itself
    flush_output();
    fill();
    return !rx_.empty();
  }

  // Sent bytes gather in out_ and go to the driver in one write when the door next waits
  // or reads, or when out_ is full. A new gathering starts only once the driver's queue is
  // empty, so no more than out_ holds is ever on its way ahead of the door's carrier check
  // of each byte, and a driver that takes nothing still runs into the transmit time-out.
  //
  // A line whose far end has gone takes every byte and sends it nowhere, as a UART goes on
  // sending after the carrier has dropped: the door then finds the carrier lost at once
  // instead of waiting for room that never comes.
  bool can_send() override {
    if (closed_) return true;
    if (out_.room() == 0) flush_output();
    if (closed_) return true;
    if (out_.room() == 0) return false;
    if (!out_.empty()) return true;  // gathering: the driver's queue was empty when it began
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) < 0) return false;
    if (p.revents & (POLLHUP | POLLERR)) {
      far_end_closed();
      return true;
    }
    return (p.revents & POLLOUT) != 0 && driver_queue() == 0;
  }

  bool carrier() override {
    if (closed_) return false;
    // A closed far end shows only when we look; a read tells.
    fill();
    if (closed_) return false;
    if (!has_modem_lines_) {
      if (!told_no_modem_lines_) {
        told_no_modem_lines_ = true;
        notice(device_ +
               " has no modem status lines (carrier detect cannot be read): taken as "
               "present until the line closes (--carrier auto judges it by the modem's "
               "result codes instead).");
      }
      return true;
    }
    int status = 0;
    if (::ioctl(fd_, TIOCMGET, &status) != 0) return true;
    return (status & TIOCM_CD) != 0;
  }

  bool reports_carrier() override { return has_modem_lines_; }

  void discard_output() override {
    out_.clear();
    if (!closed_) ::tcflush(fd_, TCOFLUSH);
  }

  bool gone() override {
    if (!closed_) fill();
    return closed_;
  }

  std::uint8_t receive() override {
    flush_output();
    fill();
    return rx_.empty() ? 0xFF : rx_.pop();
  }

  void send(std::uint8_t byte) override {
    if (closed_) return;
    out_.push(byte);  // only after can_send(), so there is room
    if (out_.room() == 0) flush_output();
  }

  void flush_output() override {
    while (!closed_ && !out_.empty()) {
      std::size_t run = 0;
      const std::uint8_t* p = out_.front_run(&run);
      ssize_t n = ::write(fd_, p, run);
      if (n > 0) {
        out_.drop_front(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n < 0 && errno != EAGAIN) far_end_closed();  // EIO once a pty's far end closed
        return;
      }
    }
  }

  void purge_input() override {
    flush_output();
    ::tcflush(fd_, TCIFLUSH);
    rx_.clear();
  }

  // What was sent before goes out before the lines change, as a UART's last byte left
  // before the door switched DTR.
  void set_modem_control(bool dtr, bool rts) override {
    drain_output();
    int set = 0, clear = 0;
    (dtr ? set : clear) |= TIOCM_DTR;
    (rts ? set : clear) |= TIOCM_RTS;
    int refused = 0;  // the system's reason when a switch failed
    if (set && ::ioctl(fd_, TIOCMBIS, &set) != 0) refused = errno;
    if (clear && ::ioctl(fd_, TIOCMBIC, &clear) != 0) refused = errno;
    if (refused != 0) tell_no_modem_control(refused);
  }

  WaitSource& transmit_ready() override { return tx_; }

  // A closed far end stays readable (hang-up) for ever; waits must not spin on it.
  int poll_fd() const override { return closed_ ? -1 : fd_; }
  int change_fd() const override { return closed_ ? -1 : watch_.event_fd(); }
  // A pty has no carrier line to look at: its hang-up is reported by poll().
  int max_block_ms() const override {
    if (closed_) return kCarrierCheckMs;
    if (!has_modem_lines_) return -1;
    return watch_.running() ? kCarrierBackstopMs : kCarrierCheckMs;
  }

 private:
  // Back to the BBS's settings, but never with hang-up on close: the caller stays on line.
  termios restored() const {
    termios restore = saved_;
    restore.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    return restore;
  }

  struct TransmitSource : WaitSource, PolledSource {
    TtyLine* line;
    explicit TransmitSource(TtyLine* l) : line(l) {}
    bool ready() override { return line->can_send(); }
    // The transmitter's emptiness is not reported by poll(); at 300 bps one byte takes
    // about 33 ms, so looking every few ms keeps the door's pace.
    int max_block_ms() const override { return 2; }
  };

  void fill() {
    if (closed_) return;
    std::uint8_t chunk[256];
    while (rx_.room() > 0) {
      std::size_t want = rx_.room() < sizeof chunk ? rx_.room() : sizeof chunk;
      ssize_t n = ::read(fd_, chunk, want);
      if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) rx_.push(chunk[i]);
        continue;
      }
      if (n == 0) {
        far_end_closed();  // end of file on a non-blocking tty: the line has hung up
      } else if (errno == EINTR) {
        continue;
      } else if (errno != EAGAIN) {
        far_end_closed();  // EIO after the far end of a pty closed
      }
      return;
    }
  }

  int driver_queue() const {
    int queued = 0;
    return ::ioctl(fd_, TIOCOUTQ, &queued) == 0 ? queued : 0;
  }

  // Hands over out_ and waits until the driver has sent it all, for as long as the
  // driver's queue keeps moving (kTtyDrainStallMs without a change ends the wait).
  void drain_output() {
    drain_while_moving(clock_, kTtyDrainStallMs, [this] {
      flush_output();
      return closed_ ? 0 : driver_queue() + static_cast<int>(out_.size());
    });
  }

  void far_end_closed() {
    closed_ = true;
    out_.clear();
  }

  // The door's hang-up goes on without the DTR drop (its escape and hang-up command still
  // follow), so the sysop is told once why the modem may stay off hook.
  void tell_no_modem_control(int why) {
    if (told_no_modem_control_ || closed_) return;
    told_no_modem_control_ = true;
    const std::string what =
        why == ENOTTY || why == EINVAL
            ? " has no modem control lines"
            : " refused to switch DTR and RTS (" + std::string(std::strerror(why)) + ")";
    notice(device_ + what +
           ": the door cannot hang up by dropping DTR here and relies on the modem's escape "
           "(+++) and hang-up command. Connect the modem to a serial port with DTR wired "
           "for a sure hang-up.");
  }

  std::unique_ptr<Clock> own_clock_;  // the real clock, when none was given
  Clock& clock_;
  int fd_;
  std::string device_;
  termios saved_;
  TransmitSource tx_;
  ByteRing<4096> rx_;
  bool has_modem_lines_ = true;
  CarrierWatch watch_;
  bool told_no_modem_lines_ = false;
  bool told_no_modem_control_ = false;
  bool closed_ = false;
  ByteRing<kTtySendBuffer> out_;
};

}  // namespace

LineOpenResult open_tty_line(const std::string& device, Clock* clock) {
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {nullptr, std::strerror(errno)};
  if (!::isatty(fd)) {
    ::close(fd);
    return {nullptr, "not a serial device (terminal)"};
  }
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) {
    std::string why = std::strerror(errno);
    ::close(fd);
    return {nullptr, why};
  }
  // Raw 8-bit data both ways; the speed fields stay as the BBS left them.
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | HUPCL);
  raw.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
  // VMIN 1 so that a non-blocking read with nothing to read says EAGAIN; a read of 0
  // bytes then means the line hung up.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
    std::string why = std::strerror(errno);
    ::close(fd);
    return {nullptr, why};
  }
  return {std::make_unique<TtyLine>(fd, device, saved, clock), ""};
}

}  // namespace rv
