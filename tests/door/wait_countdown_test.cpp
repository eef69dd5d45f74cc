// The countdown of the long waits on the local screen: seen during the wait at the right end
// of the output window's last row, counting down once a second, gone when the wait ends;
// the wait keeps its length and nothing of it goes to the line or the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/line/countdown.h"
#include "harness/door_harness.h"

namespace rv::test {
namespace {

// The door's clock, looking at the output window's last row at the start of every wait.
struct PeekingClock : Clock {
  PeekingClock(VirtualClock& c, Screen& s) : inner(c), screen(s) {}
  std::int64_t time() override { return inner.time(); }
  std::tm local_time(std::int64_t t) override { return inner.local_time(t); }
  TimeOfDay time_of_day() override { return inner.time_of_day(); }
  std::int64_t now_ms() override { return inner.now_ms(); }
  void delay_ms(std::int64_t ms) override {
    rows.push_back(screen.row_text(23));
    inner.delay_ms(ms);
  }
  bool wait_until(std::optional<std::int64_t> deadline,
                  std::initializer_list<WaitSource*> sources) override {
    rows.push_back(screen.row_text(23));
    return inner.wait_until(deadline, sources);
  }
  VirtualClock& inner;
  Screen& screen;
  std::vector<std::string> rows;
};

struct CountdownRun : DoorHarness {
  explicit CountdownRun(DoorSetup given = {})
      : counted(Platform{screen, keyboard, peeking, out, [](int) { return LineOpenResult{}; },
                         dir.path()},
                std::move(given)) {
    screen.window(1, 1, 80, 23);
    screen.gotoxy(1, 23);
    screen.put("Dropped");
  }
  PeekingClock peeking{clock, screen};
  Door counted;
};

TEST(WaitCountdown, CountsTheSecondsDownInPlaceAndLeavesTheRowAsItWas) {
  CountdownRun r;
  const std::string before = r.screen.row_text(23);
  r.counted.counted_wait(3, "Hanging up, DTR off");
  EXPECT_EQ(r.clock.now_ms(), 3000) << "the wait keeps its length";
  ASSERT_EQ(r.peeking.rows.size(), 3u);
  for (int s = 3; s >= 1; --s) {
    const std::string& row = r.peeking.rows[static_cast<std::size_t>(3 - s)];
    EXPECT_EQ(row.substr(0, 7), "Dropped") << "the row's own text stays";
    const std::string tail = " Hanging up, DTR off: " + std::to_string(s) + " s ";
    EXPECT_EQ(row.substr(80 - tail.size()), tail) << row;
  }
  EXPECT_EQ(r.screen.row_text(23), before) << "erased when the wait ends";
  EXPECT_EQ(r.screen.cell(80, 23).attr, 0x07);
  EXPECT_EQ(r.screen.cursor_x(), 8) << "the cursor stays where the text left it";
}

TEST(WaitCountdown, TheDialsAnswerIsCountedDownAndGoneBeforeTheAnswerIsShown) {
  DoorSetup remote;
  remote.caller.baud = 2400;
  CountdownRun r(remote);
  r.counted.use_line(std::move(r.sim_line));
  r.line->deliver("\r\nNO CARRIER\r\n", 4500);
  r.counted.modem().set_waiting_for("Calling 555-1234, answer due in");
  r.counted.modem().read_modem_answer();
  ASSERT_GE(r.peeking.rows.size(), 5u);
  EXPECT_NE(r.peeking.rows[0].find("Calling 555-1234, answer due in: 60 s "), std::string::npos)
      << r.peeking.rows[0];
  EXPECT_NE(r.peeking.rows[4].find("answer due in: 56 s "), std::string::npos) << r.peeking.rows[4];
  const std::string shown = r.screen.text(1, 1, 80, 23);
  EXPECT_EQ(shown.find("answer due in"), std::string::npos) << "gone when the answer came";
  EXPECT_NE(shown.find("NO CARRIER"), std::string::npos);
}

TEST(WaitCountdown, NothingOfItGoesToTheLine) {
  CountdownRun r;
  r.counted.use_line(std::move(r.sim_line));
  r.counted.counted_wait(2, "Waiting for the caller to hang up");
  EXPECT_EQ(r.line->sent(), "");
}

}  // namespace
}  // namespace rv::test
