// The caller's telnet connection on a lent socket: non-blocking reads and writes around the
// pure telnet work, and a descriptor that is never closed.
#include "common/platform/posix/socket_line.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <string>

#include "common/platform/posix/polled_line.h"
#include "common/protocol/telnet_caller_session.h"

namespace rv {
namespace {

class SocketLine : public PolledLine {
 public:
  explicit SocketLine(int fd) : PolledLine(fd), fd_(fd) {}
  // The descriptor is the BBS's: handed what was sent, left open.
  ~SocketLine() override {
    session_.finish_pending();
    hand_over(fd_, kSocketHandOverMs, [this] { return !session_.output().empty(); });
  }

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

  void set_modem_control(bool, bool) override {}

 private:
  void flush() override { send_queued(fd_, session_.output()); }
  void take_input() override { receive_into(fd_, session_); }

  int fd_;
  TelnetCallerSession session_;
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
