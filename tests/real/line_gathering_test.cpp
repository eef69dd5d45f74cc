// The door over the tty backend on a real pseudo-terminal: the bytes it sends between two
// waits gather in the line and go out when it next waits, reads or switches DTR, or when
// the line's buffer is full; in order, none lost, and the door still checks room and
// carrier for each byte. The test holds the master side and plays the modem. Each wait is
// for what the test expects to arrive, bounded generously; what must not have arrived yet is
// told by a marker written behind it on the same line, never by a pause.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "common/platform/posix/system_clock.h"
#include "common/platform/posix/tty_line.h"
#include "door/support/bbs_files.h"
#include "harness/door_harness.h"
#include "real/support/line_waits.h"

namespace rv::test {
namespace {

// How long a test waits for something it expects before it gives up: long enough that only
// a fault (never a busy machine) gets there.
constexpr auto kPatience = std::chrono::seconds(10);

class PtyMaster {
 public:
  PtyMaster() {
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) std::abort();
    path_ = ::ptsname(fd_);
  }
  ~PtyMaster() { hang_up(); }
  // Closing the only master descriptor hangs the slave up.
  void hang_up() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

  // What has reached the master once it holds at least `count` bytes (or the test gave up).
  std::string read_at_least(std::size_t count) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(fd_, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
      if (got.size() >= count || std::chrono::steady_clock::now() >= until) return got;
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, 20);
    }
  }
  // What the line had sent before the test wrote a marker behind it on the slave side: the
  // tty keeps order, so once the marker is in, all that went before it is too.
  std::string sent_before_marker(SerialLine& line) {
    static constexpr char kMarker[] = "#marker#";
    EXPECT_EQ(::write(poll_fd_of(line), kMarker, sizeof kMarker - 1),
              static_cast<ssize_t>(sizeof kMarker - 1));
    std::string got;
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (got.find(kMarker) == std::string::npos && std::chrono::steady_clock::now() < until)
      got += read_at_least(1);
    const std::size_t at = got.find(kMarker);
    EXPECT_NE(at, std::string::npos) << "the marker never came";
    return got.substr(0, at);
  }

 private:
  int fd_ = -1;
  std::string path_;
};

// A remote caller whose line is the pty's slave, on the harness's virtual clock.
struct PtyCaller : RemoteCaller {
  // calling_back: a run built while the door calls back, which a lost carrier does not end.
  explicit PtyCaller(bool calling_back = false) {
    setup().calling_back = calling_back;
    LineOpenResult r = open_tty_line(pty.path());
    if (!r.line) std::abort();
    door().use_line(std::move(r.line));
  }
  void send_text(const std::string& text) {
    door().caller_now().set_local_echo(false);
    door().caller_now().send(text);
  }
  PtyMaster pty;  // declared after the harness: the line closes before the pty goes
};

TEST(LineGathering, BytesSentBetweenWaitsGoOutAtTheNextWaitOrRead) {
  struct Case {
    const char* what;
    std::function<void(PtyCaller&)> act;
  };
  const Case cases[] = {
      {"a pause", [](PtyCaller& c) { c.door().clock().delay_ms(1); }},
      {"a wait for input",
       [](PtyCaller& c) {
         c.door().clock().wait_until(c.door().clock().now_ms() + 5, {c.door().serial_line()});
       }},
      {"a look for received data", [](PtyCaller& c) { c.door().serial_line()->data_waiting(); }},
      {"a purge of input", [](PtyCaller& c) { c.door().serial_line()->purge_input(); }},
      {"a DTR drop", [](PtyCaller& c) { c.door().serial_line()->set_modem_control(false, false); }},
  };
  for (const Case& c : cases) {
    PtyCaller caller;
    caller.send_text("ATDT555-1234\r");
    EXPECT_EQ(caller.pty.sent_before_marker(*caller.door().serial_line()), "")
        << c.what << ": nothing goes out before it";
    c.act(caller);
    EXPECT_EQ(caller.pty.read_at_least(13), "ATDT555-1234\r") << c.what;
  }
}

// The checks read the whole user file before the door next waits: the banner and the
// password box are on the line before they start. Here USERS.BBS is missing, so the run
// ends at the first check, with nothing waited for.
TEST(LineGathering, TheBannerAndPasswordBoxAreOnTheLineBeforeTheChecks) {
  PtyCaller caller;
  DropFile drop;
  drop.user.name = "Grace Hopper";
  drop.user.home_phone = "415-555-1234";
  caller.dir.write("EXITINFO.BBS", drop_file_bytes(drop));
  std::optional<int> code = caller.call([&] { caller.door().online(); });
  ASSERT_EQ(code, 2);
  const std::string got = caller.pty.sent_before_marker(*caller.door().serial_line());
  const std::string password(text_of(caller.door().password()));
  EXPECT_NE(got.find("Welcome to"), std::string::npos) << got;
  EXPECT_NE(got.find(password + " "), std::string::npos) << got;
  EXPECT_NE(got.find("(Write it down!  You'll need it to validate)\r\n\r\n\n\r"), std::string::npos)
      << got;
}

// The modem escape's guard time only means something if "+++" has left before the pause.
TEST(LineGathering, TheEscapeIsOnTheLineBeforeTheGuardTimeBegins) {
  PtyCaller caller;
  caller.send_text("+++");
  std::string seen_during_pause;
  caller.clock.schedule_in(1000, [&] { seen_during_pause = caller.pty.read_at_least(3); });
  caller.door().clock().delay_ms(3000);
  EXPECT_EQ(seen_during_pause, "+++");
}

// More than the line's buffer holds, with every byte value, to a far end that reads in
// small slow pieces: every byte arrives once, in order, on the real clock.
TEST(LineGathering, ALongTextArrivesWholeAndInOrderThroughAFullBuffer) {
  PtyCaller caller;
  SystemClock real_clock;
  DoorSetup remote;
  remote.caller.baud = 2400;
  Door door(
      Platform{caller.screen, caller.keyboard, real_clock, caller.out, nullptr, caller.dir.path()},
      remote);
  door.use_line(caller.door().release_line());
  std::string sent;
  for (int i = 0; i < 20 * static_cast<int>(kTtySendBuffer) + 17; ++i)
    sent.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));

  // The far end takes a hundred bytes at a time with a short rest after each piece, until
  // all has come or the test gives up.
  std::string got;
  std::thread far_end([&] {
    const auto until = std::chrono::steady_clock::now() + 3 * kPatience;
    while (got.size() < sent.size() && std::chrono::steady_clock::now() < until) {
      char buf[100];
      ssize_t n = ::read(caller.pty.fd(), buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      pollfd p{caller.pty.fd(), POLLIN, 0};
      ::poll(&p, 1, n > 0 ? 0 : 20);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  for (char c : sent) {
    door.caller_now().send_byte(static_cast<std::uint8_t>(c));
  }
  real_clock.delay_ms(1);  // the door's next wait
  far_end.join();
  ASSERT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "bytes out of order or changed";
}

// A far end that takes nothing: the gathered bytes cannot leave, the door waits for room
// as before and ends with the transmit time-out after 60 s, having sent only whole, ordered
// bytes of what it had.
TEST(LineGathering, ALineThatTakesNothingStillEndsInTheTransmitTimeout) {
  PtyCaller caller;
  std::string sent;
  for (int i = 0; i < 200000; ++i) sent.push_back(static_cast<char>('A' + i % 26));
  const std::int64_t start = caller.clock.now_ms();
  std::optional<EndReason> why;
  try {
    for (char c : sent) {
      caller.door().caller_now().send_byte(static_cast<std::uint8_t>(c));
    }
  } catch (const RunEnd& end) {
    why = end.why;
  }
  ASSERT_EQ(why, EndReason::transmit_timeout);
  EXPECT_GE(caller.clock.now_ms() - start, 60000);
  EXPECT_LT(caller.clock.now_ms() - start, 61000);
  EXPECT_NE(caller.log().find("Transmit TIMEOUT"), std::string::npos) << caller.log();
  const std::string got = caller.pty.read_at_least(1);
  EXPECT_GT(got.size(), 0u);
  EXPECT_TRUE(sent.compare(0, got.size(), got) == 0) << "what arrived is not a prefix";
}

// The far end hangs up in the middle of a text: the door finds the carrier lost at the
// next byte it sends, as before, and logs it.
TEST(LineGathering, AHangUpDuringATextIsFoundAtTheNextByte) {
  PtyCaller caller;
  caller.send_text("Welcome");
  caller.door().clock().delay_ms(1);
  EXPECT_EQ(caller.pty.read_at_least(7), "Welcome");
  caller.pty.hang_up();
  std::optional<EndReason> why;
  try {
    caller.send_text("Password?");
  } catch (const RunEnd& end) {
    why = end.why;
  }
  EXPECT_EQ(why, EndReason::carrier_lost_sending);
  EXPECT_NE(caller.log().find("Carrier dropped during transmit cycle."), std::string::npos);
}

// What the line gathered and had not handed over stays unsent once the door drops it (as it
// does when the carrier is lost): neither a wait nor closing sends it; what is sent after
// goes out as usual.
TEST(LineGathering, DroppedTextNeverGoesOut) {
  PtyCaller caller(true);
  caller.send_text("at the number above.\n\r");
  caller.door().serial_line()->discard_output();
  caller.door().clock().delay_ms(1);
  caller.send_text("ATH0\r\n");
  caller.door().clock().delay_ms(1);
  EXPECT_EQ(caller.pty.sent_before_marker(*caller.door().serial_line()), "ATH0\r\n");
}

}  // namespace
}  // namespace rv::test
