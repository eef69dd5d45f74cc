// The caller's line on standard input and output, over a real pty (as a BBS runs a
// standard-I/O door): bytes pass unchanged both ways, the terminal is raw while the line
// lives and as found afterwards, the descriptor stays open, and a hang-up is carrier lost.
#include "common/platform/posix/stdio_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "real/support/line_waits.h"

namespace rv {
namespace {

using test::Bytes;
using test::read_bytes;
using test::send_bytes;
using test::wait_until;

TEST(StdioLine, BytesPassUnchangedOnARawPtyGivenBackAsFound) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  ASSERT_NE(before.c_lflag & ICANON, 0u);  // a fresh pty is cooked, as a BBS leaves it
  {
    LineOpenResult r = open_stdio_line(slave, slave);
    ASSERT_TRUE(r.line) << r.error;
    SerialLine& line = *r.line;
    termios now{};
    ASSERT_EQ(::tcgetattr(slave, &now), 0);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
    ASSERT_TRUE(send_bytes(line, {'h', 'i', '\r', '\n', 0xFF}));
    EXPECT_EQ(read_bytes(master, 5), (Bytes{'h', 'i', '\r', '\n', 0xFF}));
    const Bytes keys = {'4', '2', '\r', 0x03, 0xFF};
    ASSERT_EQ(::write(master, keys.data(), keys.size()), 5);
    Bytes got;
    ASSERT_TRUE(wait_until(line, [&] {
      while (line.data_waiting()) got.push_back(line.receive());
      return got.size() >= keys.size();
    }));
    EXPECT_EQ(got, keys);
    EXPECT_TRUE(line.carrier());
  }
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_NE(::fcntl(slave, F_GETFD), -1) << "the door closed standard input";
  ::close(master);
  ::close(slave);
}

TEST(StdioLine, TheOtherSideHangingUpIsCarrierLost) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  LineOpenResult r = open_stdio_line(slave, slave);
  ASSERT_TRUE(r.line) << r.error;
  ::close(master);
  ASSERT_TRUE(wait_until(*r.line, [&] { return !r.line->carrier(); }));
  EXPECT_TRUE(r.line->can_send());
  r.line.reset();
  ::close(slave);
}

TEST(StdioLine, PipesCarryTheCallerAndEndOfFileIsCarrierLost) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  LineOpenResult r = open_stdio_line(in[0], out[1]);
  ASSERT_TRUE(r.line) << r.error;
  r.line->send('x');
  r.line->flush_output();
  EXPECT_EQ(read_bytes(out[0], 1), (Bytes{'x'}));
  ::close(in[1]);
  ASSERT_TRUE(wait_until(*r.line, [&] { return !r.line->carrier(); }));
  r.line.reset();
  EXPECT_NE(::fcntl(in[0], F_GETFD), -1);
  EXPECT_NE(::fcntl(out[1], F_GETFD), -1);
  for (int fd : {in[0], out[0], out[1]}) ::close(fd);
}

TEST(StdioLine, RefusesClosedDescriptors) {
  LineOpenResult r = open_stdio_line(999, 1);
  EXPECT_FALSE(r.line);
  EXPECT_EQ(r.error, "standard input is not open");
}

}  // namespace
}  // namespace rv
