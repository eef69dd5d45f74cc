// The emulated modem on the door's simulated line: what the door reads and when, its
// carrier, the party behind the modem, and the door's own command and hang-up sequences.
#include "sim/hayes_modem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/phone_network.h"
#include "sim/sim_line.h"
#include "sim/virtual_clock.h"
#include "support/modem_test_kit.h"

namespace rv {
namespace {

// Members are built in this order and destroyed in reverse, so the clock and the line exist before
// the modem and outlive it. Keep the clock first, since the line, the modem and the door are each
// constructed from it.
struct ModemOnLine : ::testing::Test {
  void SetUp() override { modem.attach(line); }

  VirtualClock clock;
  SimLine line{clock, nullptr, true};
  PhoneNetwork phone;
  HayesModem modem{clock, phone};
  test::RecordingParty party;
  test::Dte door{clock, line};
};

TEST_F(ModemOnLine, TheLinesCarrierIsTheModemsFromTheStart) {
  EXPECT_FALSE(door.carrier()) << "no call, &C1";
  modem.start_connected(party, 2400);
  EXPECT_TRUE(door.carrier());
  EXPECT_TRUE(modem.online());
  EXPECT_EQ(door.read(), "") << "already connected: no result code";
}

// The time to CONNECT follows from the ring count: two rings give 12000 ms here, and the one-ring
// call in the next test is due at 6000 ms, so each ring counts for 6 s. Reading at 11999 and again
// at 12000 pins the exact millisecond.
TEST_F(ModemOnLine, DialRingsThenConnectsWithCarrierToTheMillisecond) {
  phone.add("555-1234", Answer::after_rings(2, party));
  door.type("ATDT555-1234\r\n");
  EXPECT_EQ(door.read(), "ATDT555-1234\r") << "the echo; the LF after the CR is not a key";
  EXPECT_EQ(door.read_at(11999), "");
  EXPECT_FALSE(door.carrier());
  EXPECT_EQ(door.read_at(12000), "\r\nCONNECT 2400\r\n");
  EXPECT_TRUE(door.carrier());
  EXPECT_EQ(phone.dialed(), std::vector<std::string>{"5551234"});
  EXPECT_EQ(modem.party(), &party);

  door.type("Hello");
  EXPECT_EQ(party.received, "Hello");
  // The second argument is a delay from now, not a clock time: sent at 12000 with 300, the bytes
  // are due at 12300.
  party.port->deliver("Hi!\r\n", 300);
  EXPECT_EQ(door.read_at(12300), "Hi!\r\n");
}

// A probe once saw a CONNECT scheduled for 6 s arrive although DTR had dropped at 3 s.
TEST_F(ModemOnLine, DtrDropCancelsAComingConnect) {
  phone.add("555-1234", Answer::after_rings(1, party));
  door.type("ATDT555-1234\r\n");
  door.read_at(3000);
  door.dtr(false);
  door.wait(100);
  door.dtr(true);
  // Kept and joined with the read at 120 s, so that a CONNECT arriving exactly at 6 s still counts
  // against the empty result expected below.
  std::string later = door.read_at(6000);
  EXPECT_FALSE(door.carrier()) << "at 6 s";
  later += door.read_at(120000);
  EXPECT_EQ(later, "") << "neither CONNECT nor NO CARRIER";
  EXPECT_FALSE(door.carrier());
  EXPECT_FALSE(modem.call_up());
  EXPECT_EQ(party.calls_ended, 0) << "the party never had the call";
  EXPECT_TRUE(modem.events().contains("dial cancelled (DTR)"));
}

TEST_F(ModemOnLine, DtrDropDuringACallHangsUpAndDropsCarrierAtOnce) {
  modem.start_connected(party, 2400);
  door.wait(5000);
  door.dtr(false);
  EXPECT_FALSE(door.carrier()) << "at the same millisecond";
  EXPECT_EQ(party.calls_ended, 1);
  door.wait(3000);
  door.dtr(true);
  EXPECT_EQ(door.read(), "") << "no NO CARRIER for a DTR hang-up";
  // A lone CR, without LF, shows the modem is back in command mode with its echo on after the
  // hang-up.
  door.type("AT\r");
  EXPECT_EQ(door.read(), "AT\r\r\nOK\r\n");
}

TEST_F(ModemOnLine, PartyBytesReachTheDoorOnlyOnLine) {
  modem.start_connected(party, 2400);
  modem.call_port().deliver("hello", 100);
  EXPECT_EQ(door.read_at(100), "hello");
  // The escape needs silence on both sides. This wait moves the clock from 100 to 1100 ms before
  // the pluses, and OK comes at 2100, a full second after them.
  door.wait(1000);
  door.type("+++");
  EXPECT_EQ(door.read_at(2100), "\r\nOK\r\n");
  // Bytes that arrive in command mode are discarded, not held back: after ATO the door reads only
  // the CONNECT line, and then "back".
  modem.call_port().deliver("lost", 0);
  EXPECT_EQ(door.read_at(2200), "") << "command mode";
  door.type("ATO\r\n");
  EXPECT_EQ(door.read(), "ATO\r\r\nCONNECT 2400\r\n");
  modem.call_port().deliver("back", 0);
  EXPECT_EQ(door.read_at(2300), "back");
  EXPECT_TRUE(door.carrier());
}

TEST_F(ModemOnLine, PartyHangingUpGivesNoCarrierAndDropsCarrier) {
  modem.start_connected(party, 2400);
  modem.call_port().set_carrier_at(false, 500);
  EXPECT_TRUE(door.carrier());
  EXPECT_EQ(door.read_at(500), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(door.carrier());
  EXPECT_EQ(party.calls_ended, 1);
  EXPECT_TRUE(modem.events().contains("party hung up"));
}

TEST_F(ModemOnLine, WhatAPartySentForAnEndedCallNeverArrives) {
  modem.start_connected(party, 2400);
  modem.call_port().deliver("late", 5000);
  // The old call leaves two events behind, bytes due at 5000 ms and a hang-up due at 6000. DTR
  // ends that call at 1000 and the new one starts at 1100, so both events fall inside it, and the
  // read up to 10000 would show either of them.
  modem.call_port().set_carrier_at(false, 6000);
  door.wait(1000);
  door.dtr(false);
  door.wait(100);
  door.dtr(true);
  modem.start_connected(party, 2400);  // a new call with the same party
  EXPECT_EQ(door.read_at(10000), "");
  EXPECT_TRUE(door.carrier()) << "the old call's hang-up does not end the new one";
}

// Typing takes no time on the clock, so the waits alone give the journal's times: 0 + 3000 for DTR
// back on, + 35000 = 38000 for ATH0, + 3000 = 41000 for the dial, + 12000 for two rings = 53000
// for CONNECT.
TEST_F(ModemOnLine, RecordsTheDoorsCallbackSequenceWithTimes) {
  phone.add("555-1234", Answer::after_rings(2, party));
  modem.start_connected(party, 2400);
  door.dtr(false);
  door.wait(3000);
  door.dtr(true);
  door.type("ATZ\r\n");
  door.type("ATM0H1\r\n");
  door.wait(35000);
  door.type("ATH0\r\n");
  door.wait(3000);
  door.type("ATDT555-1234\r\n");
  door.read_at(41000 + 11999);
  EXPECT_FALSE(door.carrier());
  door.read_at(41000 + 12000);
  EXPECT_TRUE(door.carrier());
  EXPECT_EQ(modem.command_lines(),
            (std::vector<std::string>{"ATZ", "ATM0H1", "ATH0", "ATDT555-1234"}));
  const std::string journal = modem.journal();
  // The newline added to each entry ties the match to the end of a journal line, so a longer
  // number or result does not pass for the expected one.
  for (const char* entry : {"0 dtr off", "0 hang up (DTR)", "3000 dtr on", "3000 line ATZ",
                            "38000 line ATH0", "41000 line ATDT555-1234", "41000 dial 5551234",
                            "53000 result CONNECT 2400", "53000 carrier on"})
    EXPECT_NE(journal.find(std::string(entry) + "\n"), std::string::npos) << entry << "\n"
                                                                          << journal;
}

// The door's hang-up against a modem whose hang-up does not work: DTR off 3 s, "+++" with
// its guard times, ATH0. The caller stays on and hears what the door sends next.
TEST_F(ModemOnLine, AHangUpThatFailsLeavesTheCallerOn) {
  modem.start_connected(party, 2400);
  modem.set_hang_up_fails();
  door.wait(1000);
  door.dtr(false);
  door.wait(3000);
  door.dtr(true);
  // An ASSERT, because the steps below make sense only while the call is still up.
  ASSERT_TRUE(door.carrier()) << "carrier survived the DTR drop";
  // Gives the quiet time needed before the pluses; the 3 s wait after them covers the quiet time
  // that must follow.
  door.wait(1500);
  door.type("+++");
  door.wait(3000);
  EXPECT_EQ(door.read(), "\r\nOK\r\n");
  door.type("ATH0\r\n");
  door.wait(3000);
  EXPECT_EQ(door.read(), "ATH0\r\r\nOK\r\n") << "echo, OK, and the LF went nowhere";
  EXPECT_TRUE(door.carrier());
  EXPECT_EQ(modem.command_lines(), (std::vector<std::string>{"+++", "ATH0"}));
  door.type("Goodbye");
  // The pluses go to the caller as data, because the modem can tell they are an escape only after
  // the silence that follows. ATH0 was typed in command mode and never reaches the caller.
  EXPECT_EQ(party.received, "+++Goodbye");
  modem.call_port().set_carrier_at(false, 2000);
  EXPECT_EQ(door.read_at(clock.now() + 2000), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(door.carrier());
}

TEST_F(ModemOnLine, CarrierLostAtAChosenMoment) {
  modem.start_connected(party, 2400);
  modem.lose_carrier_at(7000);
  EXPECT_EQ(door.read_at(6999), "");
  EXPECT_TRUE(door.carrier());
  EXPECT_EQ(door.read_at(7000), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(door.carrier());
  EXPECT_EQ(party.calls_ended, 1);
}

TEST_F(ModemOnLine, ErrorsThenOkAsTheDoorResends) {
  modem.error_next(2);
  door.type("ATE0\r\n");
  door.type("ATE0\r\n");
  door.type("ATE0\r\n");
  // With echo on, the LF ending each refused line is echoed after its ERROR, hence the extra line
  // feed before the next ATE0. The third command succeeds and turns echo off, so its own LF leaves
  // no trace.
  EXPECT_EQ(door.read(), "ATE0\r\r\nERROR\r\n\nATE0\r\r\nERROR\r\n\nATE0\r\r\nOK\r\n");
}

TEST_F(ModemOnLine, ASilentModemNeverAnswers) {
  modem.set_silent();
  door.type("ATZ\r\n");
  // Even the echo is missing, yet the modem still takes the line in and records it.
  EXPECT_EQ(door.read_at(60000), "");
  EXPECT_EQ(modem.command_lines(), std::vector<std::string>{"ATZ"});
}

TEST_F(ModemOnLine, AnIncomingCallIsAnsweredWithAta) {
  modem.ring_in(party);
  EXPECT_EQ(door.read(), "\r\nRING\r\n");
  door.wait(1000);
  door.type("ATA\r\n");
  EXPECT_EQ(door.read(), "ATA\r\r\nCONNECT 2400\r\n");
  EXPECT_TRUE(door.carrier());
  door.type("x");
  EXPECT_EQ(party.received, "x");
}

TEST(HayesModem, GoingAwayLeavesNoTimerBehind) {
  VirtualClock clock;
  SimLine line(clock, nullptr, false);
  PhoneNetwork phone;
  test::RecordingParty party;
  phone.add("1", Answer::after_rings(3, party));
  {
    HayesModem modem(clock, phone);
    modem.attach(line);
    // The dial leaves a CONNECT pending, due after three rings, and the next line adds a carrier
    // loss at 30 s. Both are outstanding when the modem is destroyed at the end of the block.
    for (char c : std::string("ATDT1\r")) line.send(static_cast<std::uint8_t>(c));
    modem.lose_carrier_at(30000);
    // The line outlives the modem, so it is detached before the modem goes.
    line.set_peer(nullptr);
  }
  // Runs well past both due times; a timer still registered would call into the destroyed modem
  // here.
  clock.advance(100000);
  EXPECT_FALSE(line.carrier());
}

}  // namespace
}  // namespace rv
