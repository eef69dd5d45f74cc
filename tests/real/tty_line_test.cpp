// The tty backend over a real pseudo-terminal pair: the test holds the master side and
// plays the modem; the line opens the slave device by its path, as the door opens a port.
// Every wait is for what the test expects (bytes, room), bounded generously; no test
// asserts how long anything took.
#include "common/platform/posix/tty_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/posix/carrier_watch.h"
#include "real/support/line_waits.h"
#include "sim/virtual_clock.h"

namespace rv {
namespace {

using test::poll_fd_of;

// How long a test waits for something it expects before it gives up: long enough that only
// a fault (never a busy machine) gets there.
constexpr auto kPatience = std::chrono::seconds(10);

// Waits on a descriptor (bounded) until the predicate holds.
template <typename Pred>
bool wait_on(int fd, short events, Pred pred) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    pollfd p{fd, events, 0};
    ::poll(&p, fd >= 0 ? 1 : 0, 20);
  }
  return true;
}

class PtyPair {
 public:
  PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    slave_path_ = ::ptsname(master_);
    // Keep one slave descriptor open so that the settings can be read from outside the
    // line and the pty does not reset when the line closes.
    watcher_ = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ~PtyPair() {
    close_master();
    if (watcher_ >= 0) ::close(watcher_);
  }
  const std::string& path() const { return slave_path_; }
  termios settings() const {
    termios t{};
    ::tcgetattr(watcher_, &t);
    return t;
  }
  void set_settings(const termios& t) { ::tcsetattr(watcher_, TCSANOW, &t); }

  void write_master(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the line sent, collected until `count` bytes came (or the test gave up).
  std::string read_master(std::size_t count) {
    std::string got;
    wait_on(master_, POLLIN, [&] {
      char buf[256];
      ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - got.size()));
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      return got.size() >= count;
    });
    return got;
  }
  // What has reached the master side by now.
  std::string read_available() {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;)
      got.append(buf, static_cast<std::size_t>(n));
    return got;
  }
  // The slave side takes output now (not held off by flow control, not full).
  bool has_room() const {
    pollfd p{watcher_, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
  }
  void close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int watcher_ = -1;
  std::string slave_path_;
};

std::unique_ptr<SerialLine> open_line(const std::string& path) {
  LineOpenResult r = open_tty_line(path);
  if (!r.line) ADD_FAILURE() << "open failed: " << r.error;
  return std::move(r.line);
}

// Waits (bounded) until the line reports received data.
bool wait_for_data(SerialLine& line) {
  return wait_on(poll_fd_of(line), POLLIN, [&] { return line.data_waiting(); });
}

std::string receive_all(SerialLine& line, std::size_t count) {
  std::string got;
  wait_on(poll_fd_of(line), POLLIN, [&] {
    while (line.data_waiting() && got.size() < count)
      got.push_back(static_cast<char>(line.receive()));
    return got.size() >= count;
  });
  return got;
}

// Waits (bounded) until the line has room to send, handing its queue over meanwhile.
bool wait_for_room(SerialLine& line) {
  return wait_on(poll_fd_of(line), POLLOUT, [&] {
    if (line.can_send()) return true;
    line.flush_output();
    return false;
  });
}

// Sends as the door does: every wait for room, and the wait that follows the last byte,
// starts by handing the line's queue over (the door's clock does that before each wait).
void send_all(SerialLine& line, const std::string& bytes) {
  for (char c : bytes) {
    ASSERT_TRUE(wait_for_room(line));
    line.send(static_cast<std::uint8_t>(c));
  }
  line.flush_output();
}

TEST(TtyLine, OpeningAMissingDeviceGivesTheSystemsReason) {
  LineOpenResult r = open_tty_line("/dev/rellavox-no-such-device");
  EXPECT_EQ(r.line, nullptr);
  EXPECT_EQ(r.error, "No such file or directory");
}

TEST(TtyLine, OpeningSomethingThatIsNoTerminalIsRefused) {
  LineOpenResult r = open_tty_line("/dev/null");
  EXPECT_EQ(r.line, nullptr);
  EXPECT_NE(r.error.find("not a serial device"), std::string::npos) << r.error;
}

TEST(TtyLine, BytesTravelUnchangedBothWays) {
  PtyPair pty;
  auto line = open_line(pty.path());
  ASSERT_TRUE(line);
  // Every byte value, CR, LF, XON/XOFF, NUL and FFh included, arrives as it was sent.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));

  pty.write_master(all);
  EXPECT_EQ(receive_all(*line, all.size()), all);
  EXPECT_FALSE(line->data_waiting());

  send_all(*line, all);
  EXPECT_EQ(pty.read_master(all.size()), all);
}

TEST(TtyLine, SettingsAreRawWithHardwareFlowAndTheSpeedIsKept) {
  PtyPair pty;
  termios bbs = pty.settings();
  cfsetispeed(&bbs, B2400);
  cfsetospeed(&bbs, B2400);
  bbs.c_cflag |= HUPCL;
  bbs.c_lflag |= ICANON | ECHO;
  pty.set_settings(bbs);

  auto line = open_line(pty.path());
  ASSERT_TRUE(line);
  termios t = pty.settings();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B2400));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);
}

TEST(TtyLine, ClosingRestoresTheSettingsButNeverHangsUp) {
  PtyPair pty;
  termios bbs = pty.settings();
  cfsetospeed(&bbs, B9600);
  bbs.c_cflag |= HUPCL;
  bbs.c_lflag |= ICANON;
  pty.set_settings(bbs);
  open_line(pty.path()).reset();

  termios t = pty.settings();
  EXPECT_NE(t.c_lflag & ICANON, 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);
}

TEST(TtyLine, PurgeDiscardsBothBufferedAndPendingInput) {
  PtyPair pty;
  auto line = open_line(pty.path());
  ASSERT_TRUE(line);
  pty.write_master("read into the buffer");
  ASSERT_TRUE(wait_for_data(*line));
  line->purge_input();
  EXPECT_FALSE(line->data_waiting());

  // Bytes still in the driver, never looked at by the line, go too.
  pty.write_master("still in the driver");
  pollfd p{poll_fd_of(*line), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1);
  line->purge_input();
  EXPECT_FALSE(line->data_waiting());

  pty.write_master("after");
  EXPECT_EQ(receive_all(*line, 5), "after");
}

TEST(TtyLine, APtyWithoutModemLinesReportsCarrierAndSaysSoOnce) {
  PtyPair pty;
  auto line = open_line(pty.path());
  ASSERT_TRUE(line);
  std::vector<std::string> notices;
  line->set_notice_handler([&](const std::string& text) { notices.push_back(text); });
  EXPECT_TRUE(line->carrier());
  EXPECT_TRUE(line->carrier());
  EXPECT_TRUE(line->carrier());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(pty.path()), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find("no modem status lines"), std::string::npos) << notices[0];
}

// A pty has no carrier line to look at, so a wait on it sleeps until a byte or the hang-up
// (poll() reports both) and never wakes for a look; and there is no carrier watch.
TEST(TtyLine, AWaitOnAPtyNeverWakesToLookAtTheCarrier) {
  PtyPair pty;
  auto line = open_line(pty.path());
  ASSERT_TRUE(line);
  EXPECT_EQ(polled_part(line.get())->max_block_ms(), -1);
  EXPECT_EQ(polled_part(line.get())->change_fd(), -1);
  EXPECT_GE(poll_fd_of(*line), 0);
}

// The carrier watch on a device that cannot report modem-line changes (a pty) gives up at
// once, wakes whoever waits to say so, and stops cleanly.
TEST(CarrierWatch, ADeviceWithoutChangeReportsEndsTheWatchAndSaysSo) {
  PtyPair pty;
  const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  CarrierWatch watch;
  ASSERT_TRUE(watch.start(fd));
  const int event = watch.event_fd();
  EXPECT_TRUE(wait_on(event, POLLIN, [&] { return watch.failed(); }));
  EXPECT_FALSE(watch.running());
  EXPECT_EQ(watch.event_fd(), -1);
  watch.stop();
  ::close(fd);
}

// On a UART the watch waits in the kernel for a change that may never come; stopping it
// still ends it, also right after it started (the stop may come before its wait begins).
TEST(CarrierWatch, StoppingEndsAWatchWaitingInTheKernel) {
  const int fd = ::open("/dev/ttyS0", O_RDWR | O_NOCTTY | O_NONBLOCK);
  int status = 0;
  if (fd < 0 || ::ioctl(fd, TIOCMGET, &status) != 0) {
    if (fd >= 0) ::close(fd);
    GTEST_SKIP() << "no UART with modem-status lines here";
  }
  for (int round = 0; round < 20; ++round) {
    CarrierWatch watch;
    ASSERT_TRUE(watch.start(fd));
    if (round % 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    watch.stop();
    EXPECT_EQ(watch.event_fd(), -1);
  }
  ::close(fd);
}

// The door's hang-up on a pty: DTR cannot be dropped there. The sysop hears of it once,
// in words that say what the door does instead, and the line goes on working.
TEST(TtyLine, APtyCannotDropDtrSaysSoOnceAndTheLineGoesOn) {
  PtyPair pty;
  auto line = open_line(pty.path());
  ASSERT_TRUE(line);
  std::vector<std::string> notices;
  line->set_notice_handler([&](const std::string& text) { notices.push_back(text); });
  for (int hang_up = 0; hang_up < 2; ++hang_up) {
    line->set_modem_control(false, false);
    line->set_modem_control(true, true);
  }
  line->set_modem_control(true, false);
  ASSERT_EQ(notices.size(), 1u);
  const std::string& said = notices[0];
  EXPECT_NE(said.find(pty.path() + " has no modem control lines"), std::string::npos) << said;
  EXPECT_NE(said.find("cannot hang up by dropping DTR"), std::string::npos) << said;
  EXPECT_NE(said.find("escape (+++) and hang-up command"), std::string::npos) << said;

  // The hang-up's "+++" and command still go out, and the modem's answer comes in.
  send_all(*line, "+++ATH0\r\n");
  EXPECT_EQ(pty.read_master(9), "+++ATH0\r\n");
  pty.write_master("\r\nOK\r\n");
  EXPECT_EQ(receive_all(*line, 6), "\r\nOK\r\n");
  EXPECT_TRUE(line->carrier());
  EXPECT_EQ(notices.size(), 2u);  // the carrier's own notice, nothing more about DTR
}

TEST(TtyLine, AClosedFarEndIsCarrierLostForGood) {
  PtyPair pty;
  auto line = open_line(pty.path());
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->carrier());
  pty.close_master();
  EXPECT_FALSE(line->carrier());
  EXPECT_FALSE(line->data_waiting());
  // What is sent now goes nowhere, at once: the transmitter never waits on a dead line.
  EXPECT_TRUE(line->can_send());
  line->send('x');
  EXPECT_FALSE(line->carrier());
  // A hung-up descriptor is readable for ever; waits must not spin on it.
  EXPECT_EQ(poll_fd_of(*line), -1);
  EXPECT_GE(polled_part(line.get())->max_block_ms(), 0);
}

TEST(TtyLine, AFarEndClosingBetweenTwoBytesLetsTheNextOneGo) {
  // The hang-up is first seen by the transmitter, not by a carrier look.
  PtyPair pty;
  auto line = open_line(pty.path());
  ASSERT_TRUE(line);
  send_all(*line, "A");
  pty.close_master();
  EXPECT_TRUE(line->can_send());
  EXPECT_TRUE(line->transmit_ready().ready());
  line->send('B');
  EXPECT_FALSE(line->carrier());
}

TEST(TtyLine, AFarEndClosingWhileTheTransmitterIsFullLetsBytesGo) {
  PtyPair pty;
  auto line = open_line(pty.path());
  ASSERT_TRUE(line);
  int sent = 0;
  while (line->can_send() && sent < 1'000'000) {
    line->send('x');
    ++sent;
  }
  ASSERT_FALSE(line->can_send());
  pty.close_master();
  EXPECT_TRUE(line->can_send());
  EXPECT_FALSE(line->carrier());
}

TEST(TtyLine, AFarEndThatReadsNothingStopsTheTransmitter) {
  PtyPair pty;
  auto line = open_line(pty.path());
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->can_send());
  EXPECT_TRUE(line->transmit_ready().ready());
  int sent = 0;
  while (line->can_send() && sent < 1'000'000) {
    line->send('x');
    ++sent;
  }
  EXPECT_LT(sent, 1'000'000);
  EXPECT_FALSE(line->transmit_ready().ready());
  EXPECT_GE(polled_part(&line->transmit_ready())->max_block_ms(), 0);
  // Once the far end reads, the line may send again.
  EXPECT_TRUE(wait_on(poll_fd_of(*line), POLLOUT, [&] {
    pty.read_available();
    return line->can_send();
  }));
}

// Closing waits for what was sent to drain, on the clock it was given: output held off for
// good (here the far end's XOFF) holds the close for the stall time of that clock (virtual
// here, so no real seconds), and the port is then put back all the same.
TEST(TtyLine, ClosingGivesUpOnOutputHeldOffAfterTheStallTime) {
  PtyPair pty;
  termios bbs = pty.settings();
  bbs.c_lflag |= ICANON;
  pty.set_settings(bbs);
  VirtualClock clock;
  LineOpenResult r = open_tty_line(pty.path(), &clock);
  ASSERT_TRUE(r.line) << r.error;
  for (std::uint8_t b : {'x', 'y'}) {
    ASSERT_TRUE(r.line->can_send());
    r.line->send(b);  // gathered, not handed over yet
  }
  termios held = pty.settings();
  held.c_iflag |= IXON;
  pty.set_settings(held);
  pty.write_master("\x13");
  ASSERT_TRUE(wait_on(-1, 0, [&] { return !pty.has_room(); })) << "the XOFF never stopped it";

  r.line.reset();
  EXPECT_GE(clock.now_ms(), kTtyDrainStallMs);
  EXPECT_NE(pty.settings().c_lflag & ICANON, 0u);
}

}  // namespace
}  // namespace rv
