// The caller's line over a lent socket, against the other end of a socket pair: the bytes
// on the wire both ways, the connection closing as carrier lost, and the descriptor still
// open and usable after the line is gone.
#include "common/platform/posix/socket_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "real/support/line_waits.h"

namespace rv {
namespace {

using test::Bytes;
using test::read_bytes;
using test::send_bytes;
using test::wait_until;

struct Pair {
  int door = -1;
  int client = -1;
  Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    door = fds[0];
    client = fds[1];
  }
  ~Pair() {
    if (door >= 0) ::close(door);
    if (client >= 0) ::close(client);
  }
};

void write_all(int fd, const Bytes& b) {
  ASSERT_EQ(::write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size()));
}

TEST(SocketLine, TextReachesTheClientEscapedAndKeysComeBackPlain) {
  Pair pair;
  LineOpenResult r = open_socket_line(pair.door);
  ASSERT_TRUE(r.line) << r.error;
  SerialLine& line = *r.line;
  EXPECT_TRUE(line.carrier());
  ASSERT_TRUE(send_bytes(line, {'O', 'K', '\r', '\n', 0xFF, '\r'}));
  EXPECT_EQ(read_bytes(pair.client, 8), (Bytes{'O', 'K', '\r', '\n', 0xFF, 0xFF, '\r', 0}));

  // A client's option talk and window size, then 12 and Enter as CR LF.
  write_all(pair.client,
            {255, 251, 31, 255, 250, 31, 0, 80, 0, 24, 255, 240, '1', '2', '\r', '\n'});
  Bytes keys;
  ASSERT_TRUE(wait_until(line, [&] {
    while (line.data_waiting()) keys.push_back(line.receive());
    return keys.size() >= 3;
  }));
  EXPECT_EQ(keys, (Bytes{'1', '2', '\r'}));
  // Nothing is answered: the options stay as the BBS agreed them.
  pollfd p{pair.client, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0);
}

TEST(SocketLine, ClientClosingIsCarrierLostForGood) {
  Pair pair;
  LineOpenResult r = open_socket_line(pair.door);
  ASSERT_TRUE(r.line) << r.error;
  ::close(pair.client);
  pair.client = -1;
  ASSERT_TRUE(wait_until(*r.line, [&] { return !r.line->carrier(); }));
  EXPECT_TRUE(r.line->gone());
  EXPECT_TRUE(r.line->can_send());  // sent nowhere, without blocking the door
  r.line->send('x');
  r.line->flush_output();
}

TEST(SocketLine, LeavingHandsOverTheTextAndLeavesTheSocketOpen) {
  Pair pair;
  {
    LineOpenResult r = open_socket_line(pair.door);
    ASSERT_TRUE(r.line) << r.error;
    r.line->set_modem_control(false, false);  // no meaning on a socket: nothing happens
    for (std::uint8_t v : Bytes{'b', 'y', 'e', '\r'}) r.line->send(v);
  }
  EXPECT_NE(::fcntl(pair.door, F_GETFD), -1) << "the door closed the BBS's descriptor";
  EXPECT_EQ(read_bytes(pair.client, 5), (Bytes{'b', 'y', 'e', '\r', 0}));
  // The BBS goes on using the connection both ways.
  write_all(pair.door, {'B', 'B', 'S'});
  EXPECT_EQ(read_bytes(pair.client, 3), (Bytes{'B', 'B', 'S'}));
  write_all(pair.client, {'k'});
  EXPECT_EQ(read_bytes(pair.door, 1), (Bytes{'k'}));
  // Its flags are as the BBS set them: still blocking.
  EXPECT_EQ(::fcntl(pair.door, F_GETFL) & O_NONBLOCK, 0);
}

TEST(SocketLine, RefusesWhatIsNotAConnectedStreamSocket) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  int dgram = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  int unconnected = ::socket(AF_UNIX, SOCK_STREAM, 0);
  struct Case {
    int fd;
    const char* error;
  } cases[] = {
      {-1, "descriptor -1 is not open"}, {999, "descriptor 999 is not open"},
      {pipe_fds[0], "is not a socket"},  {dgram, "is not a stream socket"},
      {unconnected, "is not connected"},
  };
  for (const Case& c : cases) {
    LineOpenResult r = open_socket_line(c.fd);
    EXPECT_FALSE(r.line) << c.fd;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
  for (int fd : {pipe_fds[0], pipe_fds[1], dgram, unconnected}) {
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    ::close(fd);
  }
}

}  // namespace
}  // namespace rv
