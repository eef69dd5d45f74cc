// The serial line over a network serial port (RFC 2217): the TCP connection, its waits and
// deadlines, around the protocol work of Rfc2217Session.
#include "common/platform/posix/rfc2217_line.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/platform/posix/polled_line.h"
#include "common/protocol/rfc2217_session.h"

namespace rv {
namespace {

// A data byte FFh goes out doubled.
constexpr std::size_t kRoomForOneByte = 2;

int ms_left(std::int64_t deadline) {
  std::int64_t left = deadline - steady_ms();
  return left < 0 ? 0 : static_cast<int>(left);
}

class Rfc2217Line : public PolledLine {
 public:
  Rfc2217Line(int fd, std::string address)
      : PolledLine(fd), fd_(fd), address_(std::move(address)) {}
  ~Rfc2217Line() override {
    hand_over_and_shut();
    ::close(fd_);
  }

  Rfc2217Session& session() { return session_; }
  bool closed() const { return closed_; }

  // Sends what is queued and takes what has arrived, without blocking, then sends the
  // replies to what arrived.
  void pump() {
    PolledLine::pump();
    flush();
  }

  // Blocks up to timeout_ms for the socket to have input (or room for queued output).
  void wait_socket(int timeout_ms) {
    if (closed_) return;
    // With no room to read, wait for the server to take queued bytes, not for its input
    // (which would wake at once and spin until the queue drains).
    pollfd p{fd_, 0, 0};
    if (session_.receive_room() > 0) p.events |= POLLIN;
    if (!session_.output().empty()) p.events |= POLLOUT;
    ::poll(&p, 1, timeout_ms);
    pump();
  }

  bool data_waiting() override {
    pump();
    if (session_.purge_waiting() && steady_ms() >= purge_deadline_) session_.stop_purge_wait();
    return !session_.input().empty();
  }

  // Sent bytes gather in the session's output queue and go to the socket in one send when
  // the door next waits or reads, or when the queue is full; a server that takes nothing
  // leaves the queue full and the door runs into its transmit time-out.
  //
  // A closed connection takes every byte and sends it nowhere, as a UART goes on sending
  // after the carrier has dropped: the door then finds the carrier lost at once.
  bool can_send() override {
    take_input();
    if (closed_) return true;
    if (session_.suspended()) return false;
    if (session_.output().room() < kRoomForOneByte) flush();
    if (closed_) return true;
    return session_.output().room() >= kRoomForOneByte;
  }

  // Reads what has arrived (a carrier report may be among it) without sending what is
  // gathered: the door looks at the carrier after every byte it sends.
  bool carrier() override {
    take_input();
    if (closed_) return false;
    std::optional<bool> cd = session_.carrier();
    if (!cd) {
      if (!told_no_state_) {
        told_no_state_ = true;
        notice("The network serial port " + address_ +
               " has not reported the modem lines; the door takes the carrier as present "
               "until it does or the connection closes.");
      }
      return true;
    }
    return *cd;
  }

  bool reports_carrier() override {
    take_input();
    return closed_ || session_.carrier().has_value();
  }

  std::uint8_t receive() override {
    pump();
    return session_.input().empty() ? 0xFF : session_.input().pop();
  }

  void send(std::uint8_t byte) override {
    if (closed_) return;
    if (!session_.send_data(byte)) return;  // only after can_send(), so there is room
    sent_data_ = true;
    if (session_.output().room() < kRoomForOneByte) flush();
  }

  void flush_output() override { flush(); }

  void purge_input() override {
    // Bytes already in the socket arrived before the purge: take them in and drop them.
    pump();
    make_room(Rfc2217Session::kCommandSize, steady_ms() + kCommandRoomTimeoutMs);
    session_.purge_input();
    purge_deadline_ = steady_ms() + kPurgeConfirmTimeoutMs;
    flush();
  }

  void discard_output() override { session_.drop_queued_data(); }

  void discard_received() override {
    pump();
    session_.input().clear();
  }

  // What was sent before reaches the server ahead of the switch, in segments of its own:
  // a server acts on a command as it parses it, possibly before it has written out the
  // data that came in the same read, and the modem would hang up on the tail of it.
  void set_modem_control(bool dtr, bool rts) override {
    const std::int64_t deadline = steady_ms() + kCommandRoomTimeoutMs;
    hand_over_sent_data(deadline);
    make_room(Rfc2217Session::kModemControlSize, deadline);
    session_.set_modem_control(dtr, rts);
    flush();
  }

 private:
  void flush() override { send_queued(fd_, session_.output()); }
  // Reading no more than the session can answer and keep loses no reply and no data.
  void take_input() override { receive_into(fd_, session_); }

  // What the door sent before it left reaches the server: the queue goes out, the sending
  // side is shut (the server reads all of it, then the end), and what the server still
  // sends is read and dropped until it closes too. Closing with unread input would reset
  // the connection and lose the bytes still in flight. At most kCloseTimeoutMs, and only
  // once the door has sent anything (a line whose opening failed is just closed).
  void hand_over_and_shut() {
    if (closed_ || !sent_data_) return;
    const std::int64_t deadline = steady_ms() + kCloseTimeoutMs;
    while (!closed_ && !session_.output().empty() && ms_left(deadline) > 0) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, ms_left(deadline));
      flush();
    }
    ::shutdown(fd_, SHUT_WR);
    std::uint8_t chunk[512];
    while (ms_left(deadline) > 0) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, ms_left(deadline)) <= 0) return;
      ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
    }
  }

  // Sends the queue and waits (until deadline at most) for the server to acknowledge every
  // byte of it.
  void hand_over_sent_data(std::int64_t deadline) {
    for (;;) {
      flush();
      int unacked = 0;
      if (closed_ || ::ioctl(fd_, SIOCOUTQ, &unacked) != 0) return;
      if (unacked == 0 && session_.output().empty()) return;
      if (ms_left(deadline) == 0) return;  // make_room then decides whether it is gone
      pollfd p{fd_, session_.output().empty() ? short{0} : short{POLLOUT}, 0};
      ::poll(&p, 1, 1);  // acknowledgements are not reported: look every millisecond
    }
  }

  // Commands must not be lost behind a full queue: wait (bounded) for the server to take
  // some; a server that takes nothing for that long counts as gone.
  void make_room(std::size_t bytes, std::int64_t deadline) {
    while (!closed_ && session_.output().room() < bytes) {
      if (ms_left(deadline) == 0) {
        closed_ = true;
        return;
      }
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, ms_left(deadline));
      flush();
    }
  }

  int fd_;
  std::string address_;
  Rfc2217Session session_;
  bool told_no_state_ = false;
  bool sent_data_ = false;  // the door has sent bytes, which closing must not lose
  std::int64_t purge_deadline_ = 0;
};

// A connected socket, or -1 with the reason.
int connect_to(const NetworkAddress& a, std::string* why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  if (int rc = ::getaddrinfo(a.host.c_str(), a.port.c_str(), &hints, &list); rc != 0) {
    *why = "cannot resolve " + a.host + ": " + ::gai_strerror(rc);
    return -1;
  }
  std::int64_t deadline = steady_ms() + kConnectTimeoutMs;
  *why = "no address to connect to";
  int fd = -1;
  for (addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) {
    int s =
        ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (s < 0) {
      *why = std::strerror(errno);
      continue;
    }
    int rc = ::connect(s, ai->ai_addr, ai->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{s, POLLOUT, 0};
      int ready = ::poll(&p, 1, ms_left(deadline));
      int err = 0;
      socklen_t len = sizeof err;
      if (ready == 1 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0) {
        rc = err == 0 ? 0 : -1;
        errno = err;
      } else {
        rc = -1;
        errno = ETIMEDOUT;
      }
    }
    if (rc == 0) {
      fd = s;
    } else {
      *why = errno == ETIMEDOUT
                 ? "no answer within " + std::to_string(kConnectTimeoutMs / 1000) + " s"
                 : std::strerror(errno);
      ::close(s);
    }
  }
  ::freeaddrinfo(list);
  if (fd >= 0) {
    // The door hands over what it sent before every wait and times its modem escapes
    // by those waits; no coalescing delay on top.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

}  // namespace

LineOpenResult open_rfc2217_line(const std::string& address) {
  NetworkAddress a;
  std::string why;
  if (!parse_network_address(address, &a, &why)) return {nullptr, why};
  int fd = connect_to(a, &why);
  if (fd < 0) return {nullptr, why};

  auto line = std::make_unique<Rfc2217Line>(fd, "rfc2217://" + address);
  Rfc2217Session& s = line->session();
  s.begin();
  line->pump();
  std::int64_t deadline = steady_ms() + kNegotiateTimeoutMs;
  while (!line->closed() && !s.com_port_ready() && !s.com_port_refused() && ms_left(deadline) > 0)
    line->wait_socket(ms_left(deadline));
  if (line->closed()) return {nullptr, "the server closed the connection while negotiating"};
  if (s.com_port_refused())
    return {nullptr,
            "the server refuses COM-port control (telnet option 44): not an RFC 2217 port"};
  if (!s.com_port_ready())
    return {nullptr, "no answer to COM-port control (telnet option 44) within " +
                         std::to_string(kNegotiateTimeoutMs / 1000) + " s: not an RFC 2217 port"};

  deadline = steady_ms() + kFirstStateTimeoutMs;
  while (!line->closed() && !s.carrier() && ms_left(deadline) > 0)
    line->wait_socket(ms_left(deadline));
  if (line->closed()) return {nullptr, "the server closed the connection while negotiating"};
  return {std::move(line), ""};
}

}  // namespace rv
