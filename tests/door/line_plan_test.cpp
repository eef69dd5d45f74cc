// Which lines a run uses: the caller on the COM port, the DOOR32.SYS socket or standard
// I/O, the callback on the caller's line or on the door's own dial line; and what a run
// that cannot call back on its caller's line refuses, before anything is opened or sent.
#include "door/core/line_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/telnet_world.h"
#include "support/case_name.h"

namespace rv::test {
namespace {

struct PlanCase {
  const char* name;
  bool dial, stdio;
  int comm_type;
  long handle;
  CallerLineKind caller;
  int fd;
  const char* refused;  // a piece of the refusal; empty: none
};
void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.name;
}

class PlanLines : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanLines, CallerLineDialLineAndRefusal) {
  const PlanCase& c = GetParam();
  DoorOptions options;
  if (c.dial) {
    options.dial_line = "rfc2217://modems:7001";
    options.dial_line_origin = "RELLAVOX_DIAL";
  }
  options.stdio_caller = c.stdio;
  const LinePlan plan = plan_lines(options, c.comm_type, c.handle);
  EXPECT_EQ(plan.caller, c.caller);
  EXPECT_EQ(plan.socket_fd, c.fd);
  ASSERT_EQ(plan.two_lines(), c.dial);
  if (c.dial) {
    EXPECT_EQ(plan.dial->device, "rfc2217://modems:7001");
    EXPECT_EQ(plan.dial->origin, "RELLAVOX_DIAL");
  }
  if (*c.refused == '\0') {
    EXPECT_EQ(plan.refused, "");
  } else {
    EXPECT_NE(plan.refused.find(c.refused), std::string::npos) << plan.refused;
  }
}

constexpr const char* kNameIt = "name the door's own modem with --dial PORT or RELLAVOX_DIAL";

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanLines,
    ::testing::Values(
        PlanCase{"one line as ever", false, false, -1, -1, CallerLineKind::com_port, -1, ""},
        PlanCase{"DOOR32.SYS serial, one line", false, false, 1, 3, CallerLineKind::com_port, -1,
                 ""},
        PlanCase{"COM caller and a dial line", true, false, -1, -1, CallerLineKind::com_port, -1,
                 ""},
        PlanCase{"telnet socket and a dial line", true, false, 2, 7, CallerLineKind::socket, 7, ""},
        PlanCase{"telnet socket, no dial line", false, false, 2, 7, CallerLineKind::socket, 7,
                 kNameIt},
        PlanCase{"telnet without a handle", true, false, 2, -1, CallerLineKind::socket, -1,
                 "line 2 holds no socket handle"},
        PlanCase{"telnet handle past any descriptor", true, false, 2, 3000000000L,
                 CallerLineKind::socket, -1, "line 2 holds no socket handle"},
        PlanCase{"standard I/O and a dial line", true, true, 2, 7, CallerLineKind::stdio, -1, ""},
        PlanCase{"standard I/O, no dial line", false, true, -1, -1, CallerLineKind::stdio, -1,
                 "--stdio puts the caller on standard input and output"}),
    PrintedName());

// A telnet caller with no dial line: nothing is opened, nothing sent; standard output and
// the log say what to set.
TEST(TwoLineStart, TelnetCallerWithoutDialLineIsRefused) {
  TelnetWorld w;
  w.setup().options.dial_line.reset();
  EXPECT_EQ(w.run(), exit_code::line_not_opened);
  EXPECT_EQ(w.why(), EndReason::no_dial_line);
  EXPECT_FALSE(w.opened_port);
  EXPECT_TRUE(w.requests.empty());
  EXPECT_EQ(w.telnet_sent(), "");
  const std::string said =
      "DOOR32.SYS says the caller is on a telnet connection (comm type 2), where no modem can "
      "call back: name the door's own modem with --dial PORT or RELLAVOX_DIAL (a device such "
      "as /dev/ttyUSB0, or rfc2217://HOST:PORT), and the door calls the caller back on it";
  EXPECT_NE(w.out.text.find("\n\r" + said + "\n\r"), std::string::npos) << w.out.text;
  EXPECT_NE(w.log().find("Door could not start: " + said), std::string::npos) << w.log();
}

// With the dial line: the socket the drop file names and the dial line are opened, never
// the COM port; a dial line that cannot be opened stops the run with its reason.
TEST(TwoLineStart, OpensTheSocketAndTheDialLine) {
  TelnetWorld w;
  w.node.write_to(w.dir.path());
  ASSERT_FALSE(exit_code_of(w.door(), [&] { w.door().start_up(); }));
  EXPECT_FALSE(w.opened_port);
  ASSERT_EQ(w.requests.size(), 2u);
  EXPECT_EQ(w.requests[0].kind, LineRequest::Kind::socket);
  EXPECT_EQ(w.requests[0].fd, TelnetWorld::kSocket);
  EXPECT_EQ(w.requests[1].kind, LineRequest::Kind::dial);
  EXPECT_EQ(w.requests[1].device, "/dev/ttyUSB1");
  EXPECT_EQ(w.requests[1].origin, "--dial");

  TelnetWorld refused;
  refused.open_line_request = [&](const LineRequest& request) {
    if (request.kind == LineRequest::Kind::socket)
      return LineOpenResult{std::move(refused.telnet_owned), ""};
    return LineOpenResult{nullptr,
                          "Cannot open the dial line device /dev/ttyUSB1: No such file or "
                          "directory (from --dial)"};
  };
  EXPECT_EQ(refused.run(), exit_code::line_not_opened);
  EXPECT_EQ(refused.why(), EndReason::line_not_opened);
  EXPECT_NE(refused.log().find("Door could not start: Cannot open the dial line device "
                               "/dev/ttyUSB1: No such file or directory (from --dial)"),
            std::string::npos)
      << refused.log();
  EXPECT_EQ(refused.telnet_sent(), "");
}

}  // namespace
}  // namespace rv::test
