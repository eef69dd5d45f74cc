// The output channel over a real pseudo-terminal whose far end closes between two bytes
// (after the carrier was looked at for the first): the door finds the carrier lost after the
// next byte, as when a caller hangs up, instead of waiting a minute for room and calling it
// a transmit time-out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "common/platform/polled_source.h"
#include "common/platform/posix/tty_line.h"
#include "harness/door_harness.h"

namespace rv::test {
namespace {

// The far end of a pseudo-terminal, which the test closes when it likes.
class ClosingPty {
 public:
  ClosingPty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    path_ = ::ptsname(master_);
  }
  ~ClosingPty() { close(); }
  const char* path() const { return path_.c_str(); }
  void close() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string path_;
};

// A tty line that lets the test act right after the door has looked at the carrier.
class WatchedLine : public SerialLine, public PolledSource {
 public:
  WatchedLine(std::unique_ptr<SerialLine> inner, std::function<void()> after_carrier)
      : inner_(std::move(inner)), after_carrier_(std::move(after_carrier)) {}
  bool data_waiting() override { return inner_->data_waiting(); }
  bool can_send() override { return inner_->can_send(); }
  bool carrier() override {
    bool cd = inner_->carrier();
    if (after_carrier_) after_carrier_();
    return cd;
  }
  std::uint8_t receive() override { return inner_->receive(); }
  void send(std::uint8_t byte) override { inner_->send(byte); }
  void purge_input() override { inner_->purge_input(); }
  void set_modem_control(bool dtr, bool rts) override { inner_->set_modem_control(dtr, rts); }
  WaitSource& transmit_ready() override { return inner_->transmit_ready(); }
  int poll_fd() const override { return polled_part(inner_.get())->poll_fd(); }
  int max_block_ms() const override { return polled_part(inner_.get())->max_block_ms(); }

 private:
  std::unique_ptr<SerialLine> inner_;
  std::function<void()> after_carrier_;
};

TEST(ClosedLine, CallerHangingUpMidTextIsCarrierDroppedAtOnce) {
  DoorHarness h;
  ClosingPty pty;
  LineOpenResult opened = open_tty_line(pty.path());
  ASSERT_TRUE(opened.line) << opened.error;
  h.setup().caller.baud = 2400;
  set_text(h.setup().config.log_file, "door.log");
  h.door().use_line(std::make_unique<WatchedLine>(std::move(opened.line), [&] { pty.close(); }));
  EXPECT_EQ(h.call([&] { h.door().caller_now().send("Hello"); }), 0);
  EXPECT_EQ(h.dir.read("door.log"), "Carrier dropped during transmit cycle.\r\n");
  EXPECT_LT(h.clock.now_ms(), 1000);
}

}  // namespace
}  // namespace rv::test
