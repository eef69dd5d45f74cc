// Whole calls through the emulated world, typed as the door would type them: a callback to
// the caller's number, and a callback through the outdial network to a city's outdial
// modem and on to the caller, with the network's log-off and its faults.
#include "sim/modem_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_line.h"
#include "sim/virtual_clock.h"
#include "support/case_name.h"
#include "support/modem_test_kit.h"

namespace rv {
namespace {

// Fixture for calls in virtual time: the door types into a line that SetUp attaches to the
// emulated world, and the tests move the shared clock on by reading or waiting. A network test
// calls add_pcp() first and dial_network() after it, because the indial number has to be known
// before it is dialed. The clock is declared before the line, the world and the door because
// members are built in order of declaration and these three are built from it.
struct World : ::testing::Test {
  void SetUp() override { world.attach(line); }

  // The door's own modem dials the indial number and gets to the network's prompt.
  void dial_network() {
    // With the echo off, later reads bring what the far end sends and not the door's own typing,
    // so tests can compare whole replies.
    door.type("ATE0\r\n");
    door.type("ATDT555-0000\r\n");
    ASSERT_NE(door.read_at(clock.now() + 6000).find("CONNECT 2400"), std::string::npos);
    door.wait(4000);
    // Typed a second apart, "@" and "D" still make one line for the network, which records them as
    // "@D".
    door.type("@");
    door.wait(1000);
    door.type("D\r\n");
    ASSERT_NE(reply().find("TERMINAL"), std::string::npos);
    door.type("D1\r");
    ASSERT_NE(reply().find("@"), std::string::npos);
  }
  // What the door collects after a line: the network answers within half a second.
  std::string reply() { return door.read_at(clock.now() + 500); }
  // Connect command and password; the reply to the password.
  std::string connect_node(const std::string& password = "SECRET") {
    door.type("\n\rC DCWAS/24,ACCT\n\r");
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function returning a string.
    EXPECT_NE(reply().find("="), std::string::npos);
    door.type(password + "\r\n");
    return reply();
  }

  VirtualClock clock;
  SimLine line{clock, nullptr, false};
  ModemWorld world{clock};
  test::RecordingParty ada;
  test::Dte door{clock, line};
};

TEST_F(World, TheCallerCalledInAndIsCalledBack) {
  world.modem().start_connected(ada, 2400);
  world.phone().add("555-1234", Answer::after_rings(2, ada));
  world.phone().add("555-2222", Answer::busy());
  ASSERT_TRUE(door.carrier());
  door.type("Enter the PASSWORD?");
  EXPECT_EQ(ada.received, "Enter the PASSWORD?");

  // Dropping DTR ends ada's call; raising it again brings the modem back for commands but not the
  // carrier.
  door.dtr(false);
  door.wait(3000);
  door.dtr(true);
  EXPECT_FALSE(door.carrier());
  EXPECT_EQ(ada.calls_ended, 1);
  door.type("ATZ\r\n");
  door.type("ATDT555-2222\r\n");
  // The echo is still on in this test, so the result is searched for in what was read and not
  // compared whole.
  EXPECT_NE(door.read_at(clock.now() + 2000).find("\r\nBUSY\r\n"), std::string::npos);
  door.type("ATDT555-1234\r\n");
  const std::int64_t dialed_at = clock.now();
  // Two rings of 6000 ms each: the answer is due 12000 ms after dialing.
  EXPECT_EQ(door.read_at(dialed_at + 12000).find("\r\nCONNECT 2400\r\n") != std::string::npos,
            true);
  EXPECT_TRUE(door.carrier());
  door.type("Welcome back");
  // ada's text runs on over both calls. The ATZ and ATDT lines typed between them are missing from
  // it because the modem took them as commands.
  EXPECT_EQ(ada.received, "Enter the PASSWORD?Welcome back");

  EXPECT_EQ(world.modem().command_lines(),
            (std::vector<std::string>{"ATZ", "ATDT555-2222", "ATDT555-1234"}));
  EXPECT_EQ(world.phone().dialed(), (std::vector<std::string>{"5552222", "5551234"}));
  const std::string summary = world.describe();
  for (const char* part : {"dial 5551234", "result CONNECT 2400", "5551234: answers after 2 rings",
                           "dialed: 5552222 5551234", "  ATDT555-1234\n"})
    EXPECT_NE(summary.find(part), std::string::npos) << part << "\n" << summary;
}

TEST_F(World, ACallbackThroughTheOutdialNetwork) {
  PcpNetwork& pcp = world.add_pcp("555-0000", "ACCT", "SECRET");
  // ada is listed with the node's own phone network, not the world's, so she is reached by the
  // outdial modem's dialing and not by the door's.
  pcp.add_node("DCWAS").phone().add("555-9876", Answer::after_rings(2, ada));
  dial_network();
  EXPECT_EQ(connect_node(), "\r\nDCWAS CONNECTED\r\n");

  // Now on line to the outdial modem in the caller's city.
  door.type("ATZ\r\n");
  EXPECT_EQ(reply(), "\r\nOK\r\n") << "the outdial modem does not echo, even after ATZ";
  door.type("ATDT555-9876\r\n");
  const std::int64_t dialed_at = clock.now();
  // Each ring lasts 6000 ms: RINGING at 0 and at 6000, then CONNECT at 12000. The read at 11999
  // proves that nothing comes early.
  EXPECT_EQ(door.read(), "\r\nRINGING\r\n");
  EXPECT_EQ(door.read_at(dialed_at + 6000), "\r\nRINGING\r\n");
  EXPECT_EQ(door.read_at(dialed_at + 11999), "");
  EXPECT_EQ(door.read_at(dialed_at + 12000), "\r\nCONNECT 2400\r\n");
  PcpNode& node = *pcp.node("dcwas");
  EXPECT_EQ(node.phone().dialed(), std::vector<std::string>{"5559876"});

  door.type("Please enter the PASSWORD?");
  EXPECT_EQ(ada.received, "Please enter the PASSWORD?");
  ASSERT_NE(ada.port, nullptr);
  ada.port->deliver("QWER\r", 2000);
  EXPECT_EQ(door.read_at(clock.now() + 2000), "QWER\r") << "back through both modems";

  // Log-off.
  door.type("@\r\n");
  EXPECT_EQ(reply(), "\r\n@");
  door.type("D\r\n");
  EXPECT_NE(reply().find("\r\nDISCONNECTED 00:00:"), std::string::npos);
  EXPECT_EQ(ada.calls_ended, 1) << "the outdial modem hung up on her";
  EXPECT_TRUE(node.modem().events().contains("hang up (DTR)"));
  EXPECT_TRUE(door.carrier());
  door.type("hang\r\n");
  EXPECT_EQ(reply(), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(door.carrier());

  // Each party records just what was meant for it. After CONNECT the door's modem passes
  // everything on as data, and the ATZ and ATDT typed on line reach the node's modem without
  // showing up among the network's lines.
  EXPECT_EQ(world.modem().command_lines(), (std::vector<std::string>{"ATE0", "ATDT555-0000"}));
  EXPECT_EQ(node.modem().command_lines(), (std::vector<std::string>{"ATZ", "ATDT555-9876"}));
  EXPECT_EQ(pcp.lines(),
            (std::vector<std::string>{"@D", "D1", "C DCWAS/24,ACCT", "SECRET", "@", "D", "hang"}));
  const std::string summary = world.describe();
  for (const char* part : {"outdial network at 5550000:", "session DCWAS open",
                           "node DCWAS phone:", "result RINGING", "reply \\r\\nTERMINAL="})
    EXPECT_NE(summary.find(part), std::string::npos) << part << "\n" << summary;
}

TEST_F(World, TheNetworkAnswersPromptlyButNotAtOnce) {
  world.add_pcp("555-0000", "ACCT", "SECRET");
  dial_network();
  door.type("\n\rC DCWAS/24,ACCT\n\r");
  // Reading moves the clock on, so these two reads meet at the exact delay: nothing one
  // millisecond before it, the whole reply on it.
  EXPECT_EQ(door.read_at(clock.now() + PcpNetwork::kReplyDelayMs - 1), "");
  EXPECT_EQ(door.read_at(clock.now() + 1), "\r\nILLEGAL ADDRESS\r\n@") << "no such node";
}

// One way for the network to turn the door away after the password; reply is the exact text
// expected back.
struct Refusal {
  const char* name;
  bool busy, refuse;
  const char* password;
  const char* reply;
};
// Found by GoogleTest through the argument's namespace, so a failure shows the case name instead
// of the struct's raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) {
  *os << c.name;
}

class WorldRefusal : public World, public ::testing::WithParamInterface<Refusal> {};

TEST_P(WorldRefusal, LeavesTheDoorAtThePromptWithoutConnect) {
  const Refusal& c = GetParam();
  PcpNetwork& pcp = world.add_pcp("555-0000", "ACCT", "SECRET");
  PcpNode& node = pcp.add_node("DCWAS");
  // Neither setting shows at the address: connect_node() still expects the password prompt, and
  // the refusal comes as the answer to the password.
  node.set_busy(c.busy);
  pcp.set_refuse(c.refuse);
  dial_network();
  const std::string got = connect_node(c.password);
  EXPECT_EQ(got, c.reply);
  EXPECT_EQ(got.find("CONNECT"), std::string::npos);
  door.type("ATZ\r\n");
  // No session was opened, so the network itself answers ATZ as an unknown line and the node's
  // modem sees no command.
  EXPECT_EQ(reply(), "\r\n?\r\n@") << "the network's prompt, not a modem";
  EXPECT_TRUE(node.modem().command_lines().empty());
  EXPECT_TRUE(door.carrier());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WorldRefusal,
    ::testing::Values(Refusal{"WrongPassword", false, false, "GUESS", "\r\nINVALID PASSWORD\r\n@"},
                      Refusal{"NodeBusy", true, false, "SECRET", "\r\nDCWAS BUSY\r\n@"},
                      Refusal{"Refused", false, true, "SECRET", "\r\nDCWAS REFUSED\r\n@"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(World, EchoedPasswordAndLongReplyFaults) {
  PcpNetwork& pcp = world.add_pcp("555-0000", "ACCT", "SECRET");
  pcp.add_node("DCWAS");
  pcp.set_echo_password();
  pcp.set_long_reply(PcpCore::Step::address, 300);
  dial_network();
  door.type("\n\rC DCWAS/24,ACCT\n\r");
  const std::string long_reply = reply();
  // "\r\nPASSWORD=" is 11 characters and follows 300 of padding, so the "=" comes last, at index
  // 310.
  EXPECT_EQ(long_reply.size(), 300u + 11u);
  EXPECT_EQ(long_reply.substr(0, 198).find('='), std::string::npos)
      << "a door collecting 198 bytes never sees the prompt";
  door.type("SECRET\r\n");
  EXPECT_EQ(reply(), "SECRET\r\n\r\nDCWAS CONNECTED\r\n");
}

TEST_F(World, TheDoorHangingUpEndsTheOutdialCallToo) {
  PcpNetwork& pcp = world.add_pcp("555-0000", "ACCT", "SECRET");
  pcp.add_node("DCWAS").phone().add("555-9876", Answer::after_rings(1, ada));
  dial_network();
  connect_node();
  door.type("ATDT555-9876\r\n");
  // One ring, so the call is up 6000 ms after dialing.
  door.read_at(clock.now() + 6000);
  ASSERT_TRUE(pcp.node("DCWAS")->modem().call_up());
  door.dtr(false);
  EXPECT_FALSE(door.carrier());
  EXPECT_FALSE(pcp.node("DCWAS")->modem().call_up());
  EXPECT_EQ(ada.calls_ended, 1);
  // The network is back at its first step, ready to identify the next caller.
  EXPECT_EQ(pcp.core().state(), PcpCore::State::identify);
  door.wait(3000);
  door.dtr(true);
  EXPECT_EQ(door.read_at(clock.now() + 10000), "") << "nothing of the old calls arrives";
}

TEST_F(World, LogOffLinesToAPlainModemAreHarmless) {
  world.modem().start_connected(ada, 2400);
  door.dtr(false);
  door.wait(3000);
  door.dtr(true);
  door.type("ATE0\r\n");
  // Throws away the echo of ATE0 and its OK, so that the next read shows only what the log-off
  // lines bring.
  door.read();
  door.type("@\r\nD\r\nhang\r\n");
  EXPECT_EQ(door.read_at(clock.now() + 5000), "") << "no AT: no answer";
  // The OK proves that the modem still takes commands after the three lines it ignored.
  door.type("AT\r\n");
  EXPECT_EQ(door.read(), "\r\nOK\r\n");
}

}  // namespace
}  // namespace rv
