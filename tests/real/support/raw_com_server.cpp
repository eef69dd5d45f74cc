// The bare RFC 2217 server the real network serial port tests run in a thread.
#include "real/support/raw_com_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace rv::test {

namespace {

// DO BINARY, WILL BINARY, DO COM-PORT-OPTION, then NOTIFY-MODEMSTATE with carrier up.
const std::vector<std::uint8_t> kAgreement = {255, 253, 0,   255, 251, 0,   255, 253,
                                              44,  255, 250, 44,  107, 136, 255, 240};

// Small buffers keep what is in flight small, so that a server that stops reading soon
// leaves the client's own queue full.
constexpr int kSocketBuffer = 4096;

}  // namespace

// Any failing socket call returns early with port_ still 0 and no thread started, which is what
// started() reports.
RawComServer::RawComServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return;
  // Set on the listening socket before listen, because the accepted connection inherits its buffer
  // sizes.
  int size = kSocketBuffer;
  ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  ::setsockopt(listener_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port was left zero, so bind picks a free one and getsockname then reads back which.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener_, 1) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return;
  port_ = ntohs(a.sin_port);
  // Written without the lock because the thread does not exist yet. These 16 bytes also count in
  // sent() and unsent().
  outgoing_ = kAgreement;
  last_progress_ = std::chrono::steady_clock::now();
  thread_ = std::thread([this] { serve(); });
}

RawComServer::~RawComServer() {
  // The thread polls the listener, so it is told to stop and joined before that descriptor is
  // closed.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

std::vector<std::uint8_t> RawComServer::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::size_t RawComServer::received_size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_.size();
}

bool RawComServer::wait_for_bytes(std::size_t count, int timeout_ms) const {
  return wait_for([count](const std::vector<std::uint8_t>& got) { return got.size() >= count; },
                  timeout_ms);
}

// The serving thread says when bytes came in; between two arrivals nothing can change.
bool RawComServer::wait_for(const std::function<bool(const std::vector<std::uint8_t>&)>& pred,
                            int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate runs with the mutex held, so it must look only at its argument; calling
  // received() from it would deadlock.
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return pred(received_); });
}

void RawComServer::send(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An idle queue has made no progress for a while, so the stall clock restarts here; otherwise
  // stalled_for() would count the idle time too.
  if (sent_ == outgoing_.size()) last_progress_ = std::chrono::steady_clock::now();
  outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
}

std::size_t RawComServer::unsent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outgoing_.size() - sent_;
}

std::size_t RawComServer::sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

std::chrono::milliseconds RawComServer::stalled_for() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (sent_ == outgoing_.size()) return std::chrono::milliseconds(0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               last_progress_);
}

// Runs on the server's thread: takes one client, then alternates between receiving and sending
// until stopped or the connection ends. The short poll timeouts bound how long a stop, a
// set_reading() change or newly queued bytes go unnoticed.
void RawComServer::serve() {
  int client = -1;
  while (!stop_ && client < 0) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 10) == 1) client = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK);
  }
  while (!stop_ && client >= 0) {
    pollfd p{client, 0, 0};
    if (reading_) p.events |= POLLIN;
    // unsent() takes the mutex itself, so it is called before this loop locks it.
    if (unsent() > 0) p.events |= POLLOUT;
    ::poll(&p, 1, 5);
    if (reading_) {
      std::uint8_t chunk[4096];
      // Tried whatever poll reported; with nothing there it returns -1 and the loop goes on, while
      // 0 means the client closed its side.
      ssize_t n = ::recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n == 0) break;
      if (n > 0) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          received_.insert(received_.end(), chunk, chunk + n);
        }
        arrived_.notify_all();
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (sent_ < outgoing_.size()) {
      // The socket may take only part: with 16 bytes queued and 10 taken, sent_ becomes 10 and the
      // next round starts at the eleventh. Sent bytes stay in outgoing_, so sent_ is both offset
      // and running total.
      ssize_t n = ::send(client, outgoing_.data() + sent_, outgoing_.size() - sent_,
                         MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        sent_ += static_cast<std::size_t>(n);
        last_progress_ = std::chrono::steady_clock::now();
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        break;
      }
    }
  }
  if (client >= 0) ::close(client);
}

}  // namespace rv::test
