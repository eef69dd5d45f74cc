// The demo's scripted caller behind the emulated modems: she reads the password while she
// is on the line she called in on, and gives it when the door calls her back, directly or
// through the outdial network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/modem_world.h"
#include "sim/sim_line.h"
#include "sim/virtual_clock.h"
#include "door/sim/scripted_caller.h"

namespace rv {
namespace {

// The line, the modem world and the scripted caller run on one virtual clock, so a reply becomes
// readable only once a test advances the time. The clock is declared first because the line and
// the world are constructed from it.
struct CallerBehindModem : ::testing::Test {
  void SetUp() override { world.attach(line); }

  void send(const std::string& bytes) {
    for (char c : bytes) line.send(static_cast<std::uint8_t>(c));
  }
  // Moves the clock forward to `at`, never back, then empties the line. Bytes already returned are
  // gone for later reads.
  std::string read_at(std::int64_t at) {
    if (at > clock.now()) clock.advance(at - clock.now());
    std::string out;
    while (line.data_waiting()) out.push_back(static_cast<char>(line.receive()));
    return out;
  }
  std::string read_in(std::int64_t ms) { return read_at(clock.now() + ms); }
  // The door's hang-up: DTR off for 3 s.
  void hang_up() {
    line.set_modem_control(false, false);
    // Without this advance, both control changes would fall on the same virtual instant.
    clock.advance(3000);
    line.set_modem_control(true, true);
  }

  VirtualClock clock;
  SimLine line{clock, nullptr, false};
  ModemWorld world{clock};
  ScriptedCaller ada;
};

TEST_F(CallerBehindModem, AnswersTheCallbackWithThePasswordSheWasShown) {
  ada.on("Please enter the PASSWORD?", "{password}\r", 2000);
  world.modem().start_connected(ada, 2400);
  world.phone().add("555-1234", Answer::after_rings(2, ada));
  send("PASSWORD --------> QWER <-------- PASSWORD\n\r");
  // She picks the password out of the text sent during the first call; `{password}` in her cue
  // stands for it later.
  EXPECT_EQ(ada.password(), "QWER");

  hang_up();
  send("ATZ\r\n");
  send("ATDT555-1234\r\n");
  // Two rings at 6 s each make the 12000 ms.
  EXPECT_NE(read_in(12000).find("CONNECT 2400"), std::string::npos);
  send("Please enter the PASSWORD?");
  // The cue's delay is 2000 ms: nothing after 1999, the whole reply 1 ms later.
  EXPECT_EQ(read_in(1999), "");
  EXPECT_EQ(read_in(1), "QWER\r");
  EXPECT_EQ(world.modem().command_lines(), (std::vector<std::string>{"ATZ", "ATDT555-1234"}));
}

TEST_F(CallerBehindModem, HerHangUpCueDropsTheCarrier) {
  ada.on("Goodbye", "", 500, true);
  world.modem().start_connected(ada, 2400);
  send("Thank you for calling. Goodbye");
  // Sending moves no time, so her 500 ms delay is still running and the carrier holds.
  EXPECT_TRUE(line.carrier());
  EXPECT_EQ(read_in(500), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(line.carrier());
}

TEST_F(CallerBehindModem, AnswersThroughTheOutdialNetwork) {
  ada.on("Please enter the PASSWORD?", "{password}\r", 2000);
  world.modem().start_connected(ada, 2400);
  PcpNetwork& pcp = world.add_pcp("555-0000", "ACCT", "SECRET");
  // This number is added to the node's phone only, so the dial must go through the network.
  pcp.add_node("DCWAS").phone().add("555-9876", Answer::after_rings(1, ada));
  send("PASSWORD --------> ZXCV <-------- PASSWORD\n\r");
  hang_up();

  send("ATDT555-0000\r\n");
  EXPECT_NE(read_in(6000).find("CONNECT 2400"), std::string::npos);
  clock.advance(4000);
  send("@");
  clock.advance(1000);
  send("D\r\n");
  EXPECT_NE(read_in(500).find("TERMINAL"), std::string::npos);
  send("D1\r");
  EXPECT_NE(read_in(500).find("@"), std::string::npos);
  send("\n\rC DCWAS/24,ACCT\n\r");
  EXPECT_NE(read_in(500).find("="), std::string::npos);
  send("SECRET\r\n");
  EXPECT_NE(read_in(500).find("CONNECT"), std::string::npos);
  send("ATZ\r\n");
  EXPECT_NE(read_in(500).find("OK"), std::string::npos);
  send("ATDT555-9876\r\n");
  // Kept in a variable because reading empties the line and two checks need the same bytes.
  const std::string dial = read_in(6000);
  EXPECT_NE(dial.find("RINGING"), std::string::npos);
  EXPECT_NE(dial.find("CONNECT 2400"), std::string::npos);
  send("Please enter the PASSWORD?");
  EXPECT_EQ(read_in(2000), "ZXCV\r");
}

}  // namespace
}  // namespace rv
