// The caller's telnet connection on a lent socket: non-blocking reads and writes around the
// pure telnet work, and a descriptor that is never closed.
#include "common/platform/posix/socket_line.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/protocol/telnet_caller_session.h"

namespace rv {
namespace {

std::int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A connection found closed has no descriptor left to wake a wait: look again this often.
constexpr int kClosedCheckMs = 250;

class SocketLine : public SerialLine {
 public:
  explicit SocketLine(int fd) : fd_(fd), tx_(this) {}
  // The descriptor is the BBS's: handed what was sent, left open.
  ~SocketLine() override { hand_over(); }

  bool data_waiting() override {
    pump();
    return !session_.input().empty();
  }

  bool can_send() override {
    take_input();
    if (closed_) return true;  // sent nowhere, as a UART after the carrier dropped
    if (!session_.can_send()) flush();
    return closed_ || session_.can_send();
  }

  bool carrier() override {
    take_input();
    return !closed_;
  }

  bool reports_carrier() override { return true; }

  std::uint8_t receive() override {
    pump();
    return session_.input().empty() ? 0xFF : session_.input().pop();
  }

  void send(std::uint8_t byte) override {
    if (closed_) return;
    session_.send_data(byte);
    if (!session_.can_send()) flush();
  }

  void flush_output() override {
    session_.finish_pending();
    flush();
  }

  void purge_input() override {
    take_input();
    session_.input().clear();
  }

  void discard_output() override { session_.drop_queued(); }

  bool gone() override {
    take_input();
    return closed_;
  }

  void set_modem_control(bool, bool) override {}

  WaitSource& transmit_ready() override { return tx_; }

  int poll_fd() const override { return closed_ ? -1 : fd_; }
  int max_block_ms() const override { return closed_ ? kClosedCheckMs : -1; }

 private:
  struct TransmitSource : WaitSource {
    SocketLine* line;
    explicit TransmitSource(SocketLine* l) : line(l) {}
    bool ready() override { return line->can_send(); }
    int max_block_ms() const override { return 2; }
  };

  void pump() {
    flush();
    take_input();
  }

  void flush() {
    auto& out = session_.output();
    while (!closed_ && !out.empty()) {
      std::size_t run = 0;
      const std::uint8_t* p = out.front_run(&run);
      ssize_t n = ::send(fd_, p, run, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        out.drop_front(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed_ = true;
        return;
      }
    }
  }

  void take_input() {
    std::uint8_t chunk[512];
    while (!closed_) {
      std::size_t room = session_.receive_room();
      if (room > sizeof chunk) room = sizeof chunk;
      if (room == 0) return;
      ssize_t n = ::recv(fd_, chunk, room, MSG_DONTWAIT);
      if (n > 0) {
        session_.receive(chunk, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
        return;
      }
    }
  }

  void hand_over() {
    session_.finish_pending();
    const std::int64_t deadline = steady_ms() + kSocketHandOverMs;
    flush();
    while (!closed_ && !session_.output().empty()) {
      std::int64_t left = deadline - steady_ms();
      if (left <= 0) return;
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left));
      flush();
    }
  }

  int fd_;
  TransmitSource tx_;
  TelnetCallerSession session_;
  bool closed_ = false;
};

}  // namespace

LineOpenResult open_socket_line(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0)
    return {nullptr, "descriptor " + std::to_string(fd) + " is not open"};
  if (!S_ISSOCK(st.st_mode))
    return {nullptr, "descriptor " + std::to_string(fd) + " is not a socket"};
  int type = 0;
  socklen_t len = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM)
    return {nullptr, "descriptor " + std::to_string(fd) + " is not a stream socket"};
  sockaddr_storage peer{};
  socklen_t peer_len = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0)
    return {nullptr, "the socket on descriptor " + std::to_string(fd) + " is not connected"};
  return {std::make_unique<SocketLine>(fd), ""};
}

}  // namespace rv
