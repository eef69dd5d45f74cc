// The outdial network's dialogue byte by byte: what each line the caller types is answered
// with, the session with a node modem, the escape, the log-off, and the faults.
#include "sim/pcp_core.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sim/event_journal.h"
#include "support/case_name.h"

namespace rv {
namespace {

// What the network did, one action a line: "reply \r\nTERMINAL=", "to node ATZ\r\n",
// "to caller OK", "open DCWAS", "close DCWAS", "hang up".
std::string render(std::vector<PcpCore::Action> actions) {
  // Each action ends in a real newline, while printable() turns the CR and LF inside the bytes
  // into visible escapes, so one action stays on one line. "\r\nOK\r\n" for the caller reads: to
  // caller \r\nOK\r\n.
  std::string out;
  for (const PcpCore::Action& a : actions) {
    switch (a.kind) {
      case PcpCore::Action::Kind::reply:
        out += "reply " + printable(a.bytes);
        break;
      case PcpCore::Action::Kind::to_caller:
        out += "to caller " + printable(a.bytes);
        break;
      case PcpCore::Action::Kind::to_node:
        out += "to node " + printable(a.bytes);
        break;
      case PcpCore::Action::Kind::open_session:
        out += "open " + a.bytes;
        break;
      case PcpCore::Action::Kind::close_session:
        out += "close " + a.bytes;
        break;
      case PcpCore::Action::Kind::hang_up:
        out += "hang up";
        break;
    }
    out += "\n";
  }
  return out;
}

// A network with two nodes, fed by hand. type() and node_says() pass bytes in, then take and
// render the actions that are waiting, so each result covers what happened since the last take.
// Times are in milliseconds and default to 0; they matter where the length of a session is
// printed.
struct Network {
  Network() {
    core.add_node("DCWAS");
    core.add_node("NYNYC");
  }
  std::string type(std::string_view bytes, std::int64_t at = 0) {
    // One byte at a time, as from a line; the cast keeps a char above 127 from arriving as a
    // negative number.
    for (char c : bytes) core.from_caller(static_cast<std::uint8_t>(c), at);
    return render(core.take_actions());
  }
  std::string node_says(std::string_view bytes, std::int64_t at = 0) {
    core.from_node(bytes, at);
    return render(core.take_actions());
  }
  // Through identification and terminal type to the prompt.
  void to_prompt() {
    type("@");
    type("D\r\n");
    type("D1\r");
  }
  void to_session() {
    to_prompt();
    type("\n\rC DCWAS/24,ACCT\n\r");
    // The session opens at 8000, the moment from which its length is counted.
    type("SECRET\r\n", 8000);
  }

  PcpCore core{"ACCT", "SECRET"};
};

TEST(PcpCore, TheWholeDialogue) {
  Network n;
  EXPECT_EQ(n.type("@", 4000), "") << "waits for the rest of the identification";
  EXPECT_EQ(n.type("D\r\n", 5000), "reply \\r\\nTERMINAL=\n");
  EXPECT_EQ(n.type("D1\r", 6000), "reply \\r\\n\\r\\n@\n");
  EXPECT_EQ(n.type("\n\rC DCWAS/24,ACCT\n\r", 7000), "reply \\r\\nPASSWORD=\n");
  // On connecting, the reply comes before the session opens; at log-off the session closes before
  // the reply.
  EXPECT_EQ(n.type("SECRET\r\n", 8000), "reply \\r\\nDCWAS CONNECTED\\r\\n\nopen DCWAS\n");
  EXPECT_EQ(n.core.state(), PcpCore::State::online);
  EXPECT_EQ(n.type("ATZ\r\n", 9000), "to node ATZ\\r\\n\n");
  EXPECT_EQ(n.node_says("\r\nOK\r\n"), "to caller \\r\\nOK\\r\\n\n");
  EXPECT_EQ(n.type("@\r\n", 49000), "reply \\r\\n@\n") << "escape: the session stays";
  EXPECT_EQ(n.core.session(), "DCWAS");
  EXPECT_EQ(n.node_says("late"), "") << "not on line: dropped";
  // Opened at 8000 and closed at 49000: 41000 ms, printed as 00:00:41. The time spent at the
  // prompt after the escape does not stop the count.
  EXPECT_EQ(n.type("D\r\n", 49000), "close DCWAS\nreply \\r\\nDISCONNECTED 00:00:41\\r\\n@\n");
  EXPECT_EQ(n.core.session(), "");
  EXPECT_EQ(n.type("hang\r\n", 50000), "hang up\n");
  // "@" and "D" arrived apart but count as one line, and the ATZ sent on line is not recorded
  // here.
  EXPECT_EQ(n.core.lines(),
            (std::vector<std::string>{"@D", "D1", "C DCWAS/24,ACCT", "SECRET", "@", "D", "hang"}));
}

// One address and password with the answers expected. The replies are written as render() shows
// them, with backslash escapes, and password_reply is unused when password is null.
struct ConnectCase {
  const char* name;
  const char* command;
  const char* password;  // nullptr: the network does not ask for one
  bool busy, refuse;
  const char* address_reply;
  const char* password_reply;
};
void PrintTo(const ConnectCase& c, std::ostream* os) {
  *os << c.name;
}

class PcpConnect : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(PcpConnect, AnswersTheAddressAndThePassword) {
  const ConnectCase& c = GetParam();
  Network n;
  n.core.set_node_busy("DCWAS", c.busy);
  n.core.set_refuse(c.refuse);
  n.to_prompt();
  EXPECT_EQ(n.type("\n\r" + std::string(c.command) + "\n\r"),
            "reply " + std::string(c.address_reply) + "\n");
  // An address turned down goes straight back to the prompt, so there is no password step to
  // check.
  if (!c.password) {
    EXPECT_EQ(n.core.state(), PcpCore::State::prompt);
    return;
  }
  const std::string reply = n.type(std::string(c.password) + "\r\n");
  // A successful connect renders a second line, "open DCWAS"; cutting at the first newline leaves
  // the reply alone for the comparison.
  EXPECT_EQ(reply.substr(0, reply.find('\n') + 1), "reply " + std::string(c.password_reply) + "\n");
  // Taken from the expected text and not from the actual reply, so the state and the opened
  // session are checked against the table.
  const bool connected = std::string(c.password_reply).find("CONNECT") != std::string::npos;
  EXPECT_EQ(n.core.state(), connected ? PcpCore::State::online : PcpCore::State::prompt);
  EXPECT_EQ(reply.find("open DCWAS") != std::string::npos, connected);
}

// The rules the cases pin down: the command and address match in either case but the password must
// match exactly, "/24" may be left out, a missing account is barred like a wrong one, and a busy
// or refusing node is reported only after the password.
INSTANTIATE_TEST_SUITE_P(
    Cases, PcpConnect,
    ::testing::Values(ConnectCase{"Right", "C DCWAS/24,ACCT", "SECRET", false, false,
                                  "\\r\\nPASSWORD=", "\\r\\nDCWAS CONNECTED\\r\\n"},
                      ConnectCase{"LowerCaseAddress", "c dcwas/24,acct", "SECRET", false, false,
                                  "\\r\\nPASSWORD=", "\\r\\nDCWAS CONNECTED\\r\\n"},
                      ConnectCase{"NoBaudCode", "C DCWAS,ACCT", "SECRET", false, false,
                                  "\\r\\nPASSWORD=", "\\r\\nDCWAS CONNECTED\\r\\n"},
                      ConnectCase{"UnknownNode", "C LAXLA/24,ACCT", nullptr, false, false,
                                  "\\r\\nILLEGAL ADDRESS\\r\\n@", ""},
                      ConnectCase{"UnknownAccount", "C DCWAS/24,OTHER", nullptr, false, false,
                                  "\\r\\nACCESS BARRED\\r\\n@", ""},
                      ConnectCase{"NoAccount", "C DCWAS/24", nullptr, false, false,
                                  "\\r\\nACCESS BARRED\\r\\n@", ""},
                      ConnectCase{"WrongPassword", "C DCWAS/24,ACCT", "secret", false, false,
                                  "\\r\\nPASSWORD=", "\\r\\nINVALID PASSWORD\\r\\n@"},
                      ConnectCase{"NodeBusy", "C DCWAS/24,ACCT", "SECRET", true, false,
                                  "\\r\\nPASSWORD=", "\\r\\nDCWAS BUSY\\r\\n@"},
                      ConnectCase{"Refused", "C DCWAS/24,ACCT", "SECRET", false, true,
                                  "\\r\\nPASSWORD=", "\\r\\nDCWAS REFUSED\\r\\n@"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PcpCore, EchoFaultSendsThePasswordLineBack) {
  Network n;
  n.core.set_echo_password(true);
  n.to_prompt();
  n.type("C DCWAS/24,ACCT\r");
  // The echoed line and the answer form a single reply. The two CR LF pairs in a row are the end
  // of the echo and the start of the answer.
  EXPECT_EQ(n.type("SECRET\r\n"), "reply SECRET\\r\\n\\r\\nDCWAS CONNECTED\\r\\n\nopen DCWAS\n");
}

TEST(PcpCore, LongReplyPutsTheAnswerPastWhatACallerCollects) {
  Network n;
  n.core.set_long_reply(PcpCore::Step::terminal, 250);
  n.type("@");
  // Fed to the core directly because the test needs the raw bytes; type() would return them
  // rendered. The CR alone completes the line.
  n.core.from_caller('D', 0);
  n.core.from_caller('\r', 0);
  auto actions = n.core.take_actions();
  ASSERT_EQ(actions.size(), 1u);
  const std::string& reply = actions[0].bytes;
  // 250 characters of padding and the 11 of "\r\nTERMINAL=".
  EXPECT_EQ(reply.size(), 250u + 11u);
  EXPECT_EQ(reply.substr(250), "\r\nTERMINAL=");
  EXPECT_EQ(reply.substr(0, 198).find_first_of("=@"), std::string::npos);
}

TEST(PcpCore, OnLineAnAtIsDataUnlessACrFollowsIt) {
  Network n;
  n.to_session();
  // An "@" on line has to be held until the next byte decides: here an "h" follows, so both go to
  // the node as data.
  EXPECT_EQ(n.type("mail user@host\r"), "to node mail user@host\\r\n");
  EXPECT_EQ(n.type("@@\r"), "to node @\nreply \\r\\n@\n") << "the second @ and CR escape";
  // CONT goes back on line to the session left by the escape, with no action of its own.
  EXPECT_EQ(n.type("CONT\r"), "");
  EXPECT_EQ(n.core.state(), PcpCore::State::online);
  EXPECT_EQ(n.type("ATD@\r"), "to node ATD\nreply \\r\\n@\n") << "in the middle of a line too";
}

// Log-off lines work from every state the caller may be in.
class PcpLogOff : public ::testing::TestWithParam<int> {};

TEST_P(PcpLogOff, EndsWithTheLineHungUp) {
  Network n;
  const int stage = GetParam();
  // The stages build on each other: stage 3 has also gone through 1 and 2 and waits at the
  // password prompt, where "@" must work as an escape and not be taken for a password.
  if (stage >= 1) n.type("@D\r\n");
  if (stage >= 2) n.type("D1\r");
  if (stage >= 3) n.type("C DCWAS/24,ACCT\r\n");
  if (stage >= 4) n.type("SECRET\r\n");
  EXPECT_EQ(n.type("@\r\n"), "reply \\r\\n@\n");
  const std::string d = n.type("D\r\n");
  EXPECT_NE(d.find("DISCONNECTED"), std::string::npos) << d;
  // Only stage 4 has a session open, so only there is one closed.
  EXPECT_EQ(d.find("close DCWAS") != std::string::npos, stage == 4);
  EXPECT_EQ(n.type("hang\r\n"), "hang up\n");
  EXPECT_EQ(n.core.state(), PcpCore::State::identify);
}

// What the caller had typed before the log-off.
std::string log_off_stage_name(const ::testing::TestParamInfo<int>& param_info) {
  // Indexed by the stage number, so it needs a name for each value in the suite below; at() throws
  // for a stage without one.
  constexpr std::array<const char*, 5> kStages = {"Fresh", "AfterAtD", "AfterD1", "AfterConnect",
                                                  "OnLine"};
  return kStages.at(static_cast<std::size_t>(param_info.param));
}

INSTANTIATE_TEST_SUITE_P(Stages, PcpLogOff, ::testing::Values(0, 1, 2, 3, 4), log_off_stage_name);

TEST(PcpCore, TheCallersCallEndingClosesTheSessionAndStartsAfresh) {
  Network n;
  n.to_session();
  n.core.caller_gone(20000);
  // The session is closed with no reply, as the caller has gone. The next caller's "D" is then
  // accepted even without an "@" before it.
  EXPECT_EQ(render(n.core.take_actions()), "close DCWAS\n");
  EXPECT_EQ(n.type("D\r\n"), "reply \\r\\nTERMINAL=\n");
}

TEST(PcpCore, UnknownAndOverlongLinesAtThePrompt) {
  Network n;
  n.to_prompt();
  EXPECT_EQ(n.type("HELLO\r"), "reply \\r\\n?\\r\\n@\n");
  EXPECT_EQ(n.type(std::string(10000, 'X') + "\r"), "reply \\r\\n?\\r\\n@\n");
  // The record of the 10000 characters stops at kMaxLine, and the line still gets one answer.
  EXPECT_EQ(n.core.lines().back().size(), PcpCore::kMaxLine);
  // A bare "C" counts as an unknown line and not as an illegal address. It also shows that the
  // overlong line left nothing behind.
  EXPECT_EQ(n.type("C\r"), "reply \\r\\n?\\r\\n@\n");
}

}  // namespace
}  // namespace rv
