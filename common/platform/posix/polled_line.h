// What the lines over descriptors the door only polls have in common (a network serial
// port, a lent socket, standard input and output): reads and writes that never block, a
// far end that, once found closed, is gone for good, and waits that watch the input
// descriptor until then.
//
// A backend supplies flush() (hand queued bytes to the descriptor) and take_input() (take
// in what has arrived); both set closed_ when the far end is found closed or failing.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>

#include "common/platform/polled_source.h"
#include "common/platform/posix/steady_ms.h"
#include "common/platform/serial_line.h"

namespace rv {

class PolledLine : public SerialLine, public PolledSource {
 public:
  PolledLine(const PolledLine&) = delete;
  PolledLine& operator=(const PolledLine&) = delete;

  bool gone() override {
    take_input();
    return closed_;
  }

  WaitSource& transmit_ready() override { return transmit_; }

  int poll_fd() const override { return closed_ ? -1 : input_fd_; }
  int max_block_ms() const override { return closed_ ? kClosedCheckMs : -1; }

 protected:
  // A far end found closed while a wait was being set up leaves no descriptor to wake that
  // wait: it looks again this often, so the door sees the close without waiting out its
  // deadline.
  static constexpr int kClosedCheckMs = 250;

  explicit PolledLine(int input_fd) : input_fd_(input_fd), transmit_(*this) {}

  virtual void flush() = 0;
  virtual void take_input() = 0;

  // Sends what is queued and takes what has arrived, without blocking.
  void pump() {
    flush();
    take_input();
  }

  // After a non-blocking read or write that moved nothing (n <= 0): true when it was only
  // interrupted and is worth repeating; otherwise false, and a failure other than "nothing
  // now" (or, reading, the end of input) marks the far end closed.
  bool retry_after(ssize_t n, bool reading) {
    if (n < 0 && errno == EINTR) return true;
    if ((reading && n == 0) || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
    return false;
  }

  // Waits (at most ms) for out_fd to take what is queued; pending() says whether anything
  // is still queued.
  template <typename Pending>
  void hand_over(int out_fd, int ms, Pending pending) {
    const std::int64_t deadline = steady_ms() + ms;
    flush();
    while (!closed_ && pending()) {
      const std::int64_t left = deadline - steady_ms();
      if (left <= 0) return;
      pollfd p{out_fd, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left));
      flush();
    }
  }

  // A socket's flush(): send() without blocking until out is empty or the socket is full.
  template <typename Ring>
  void send_queued(int fd, Ring& out) {
    while (!closed_ && !out.empty()) {
      std::size_t run = 0;
      const std::uint8_t* p = out.front_run(&run);
      const ssize_t n = ::send(fd, p, run, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0)
        out.drop_front(static_cast<std::size_t>(n));
      else if (!retry_after(n, false))
        return;
    }
  }

  // A socket's take_input(): recv() without blocking into a session, never more than it
  // has room for, so no data and no reply it owes is lost.
  template <typename Session>
  void receive_into(int fd, Session& session) {
    std::uint8_t chunk[512];
    while (!closed_) {
      std::size_t room = session.receive_room();
      if (room > sizeof chunk) room = sizeof chunk;
      if (room == 0) return;
      const ssize_t n = ::recv(fd, chunk, room, MSG_DONTWAIT);
      if (n > 0)
        session.receive(chunk, static_cast<std::size_t>(n));
      else if (!retry_after(n, true))
        return;
    }
  }

  bool closed_ = false;

 private:
  // Ready when one byte may be sent; looked at again every 2 ms, since no descriptor
  // reports room in the backend's own queue.
  struct TransmitSource : WaitSource, PolledSource {
    PolledLine& line;
    explicit TransmitSource(PolledLine& l) : line(l) {}
    bool ready() override { return line.can_send(); }
    int max_block_ms() const override { return 2; }
  };

  int input_fd_;
  TransmitSource transmit_;
};

}  // namespace rv
