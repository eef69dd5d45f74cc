// A run that ends on the caller's time limit says why on the local screen and standard
// error: the login time and limit the drop file gave, the time now and, when the time was
// up before the run began (a drop file kept from an earlier call), what to do about it.
// The caller is sent nothing more and the log keeps its lines.
#include <gtest/gtest.h>

#include "harness/callback_world.h"

namespace rv::test {
namespace {

struct TimeUpCase {
  const char* name;
  std::int64_t start;
  const char* login;
  std::uint16_t limit;
  const char* said;  // standard error's line, after "rellavox: "
  bool at_once;      // the time was up when the run began: the advice follows
};
void PrintTo(const TimeUpCase& c, std::ostream* os) {
  *os << c.name;
}

const char* const kAtOnceAdvice =
    " The time was up before the run began: the drop file must be the one the BBS wrote for "
    "this call, with its login time (a sample with the login time of now: rellavox-demo "
    "--sample-node DIR).";

class TimeUsedUp : public ::testing::TestWithParam<TimeUpCase> {};

TEST_P(TimeUsedUp, TheScreenAndStandardErrorSayWhy) {
  const TimeUpCase& c = GetParam();
  CallbackWorld w(c.start);
  w.node.drop.login_time = c.login;
  w.node.drop.time_limit = c.limit;
  w.world.modem().start_connected(w.caller, 2400);  // and never answers the selection
  w.run();
  EXPECT_EQ(w.why(), EndReason::time_limit);
  EXPECT_EQ(w.door().ended()->code, 0);
  const std::string said =
      std::string("The caller's time is used up: ") + c.said + (c.at_once ? kAtOnceAdvice : "");
  EXPECT_EQ(w.out.reports, "rellavox: " + said + "\n");
  // The screen wraps the text at its 80 columns; joined up, the rows hold it whole.
  std::string screen;
  for (int y = 1; y <= 23; ++y) screen += w.screen.row_text(y);
  EXPECT_NE(screen.find(said), std::string::npos) << screen;
  EXPECT_EQ(w.caller.received().find("used up"), std::string::npos);
  EXPECT_EQ(w.log().find("used up"), std::string::npos) << w.log();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeUsedUp,
    ::testing::Values(
        // The demo's old kept drop file, run by hand the next morning.
        TimeUpCase{"KeptFromAnEarlierCall", VirtualClock::at(2026, 12, 23, 7, 35), "20:01", 60,
                   "the drop file gives a login at 20:01 and a time limit of 60 minutes (up at "
                   "21:01), and it is 07:35. The run ends.",
                   true},
        TimeUpCase{"UpOnTheMinuteTheRunStarts", VirtualClock::at(2026, 12, 22, 21, 0), "20:00", 60,
                   "the drop file gives a login at 20:00 and a time limit of 60 minutes (up at "
                   "21:00), and it is 21:00. The run ends.",
                   true},
        TimeUpCase{"ALimitOfNone", VirtualClock::at(2026, 12, 22, 20, 5), "20:05", 0,
                   "the drop file gives a login at 20:05 and a time limit of 0 minutes (up at "
                   "20:05), and it is 20:05. The run ends.",
                   true},
        // The caller's last minute runs out while the door waits at the selection: no
        // advice about the drop file, which was right.
        TimeUpCase{"RunsOutAtTheSelection", VirtualClock::at(2026, 12, 22, 20, 5), "20:00", 6,
                   "the drop file gives a login at 20:00 and a time limit of 6 minutes (up at "
                   "20:06), and it is 20:06. The run ends.",
                   false},
        TimeUpCase{"OneMinuteOverMidnight", VirtualClock::at(2026, 12, 23, 0, 0, 30), "23:30", 31,
                   "the drop file gives a login at 23:30 and a time limit of 31 minutes (up at "
                   "00:01), and it is 00:01. The run ends.",
                   false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace rv::test
