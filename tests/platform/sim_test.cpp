// The simulated world's pieces: the virtual clock, the scripted keyboard and the
// simulated line.
#include <gtest/gtest.h>

#include "sim/scripted_keyboard.h"
#include "sim/sim_line.h"
#include "sim/virtual_clock.h"

namespace rv {
namespace {

// The clock has two readings: now_ms() starts at 0 whatever the start date, while time_of_day()
// runs on from it. A 60 s wait from 23:59:58 therefore gives 60000 and 00:00:58.
TEST(VirtualClock, WaitJumpsToTheDeadlineOrTheNextEvent) {
  VirtualClock clock(VirtualClock::at(2026, 12, 22, 23, 59, 58));
  SimLine line(clock);
  EXPECT_FALSE(clock.wait_until(clock.now_ms() + 60000, {&line}));
  EXPECT_EQ(clock.now_ms(), 60000);
  EXPECT_EQ(clock.time_of_day().hour, 0) << "past midnight";
  EXPECT_EQ(clock.time_of_day().minute, 0);
  // The delay counts from the present moment: 60000 + 1234 = 61234. The time of day is then
  // 00:00:59.234, hence 23 hundredths.
  line.deliver("OK", 1234);
  EXPECT_TRUE(clock.wait_until(clock.now_ms() + 60000, {&line}));
  EXPECT_EQ(clock.now_ms(), 61234);
  EXPECT_EQ(line.receive(), 'O');
  EXPECT_EQ(clock.time_of_day().hund, 23);
}

TEST(VirtualClock, WaitEndsAtACarrierChangeAndNeverRunsForEver) {
  VirtualClock clock;
  SimLine line(clock);
  line.set_carrier_at(false, 5000);
  // With no deadline, only an event can end the wait. The carrier change does, but the result is
  // false because the line has no byte to read.
  EXPECT_FALSE(clock.wait_until(std::nullopt, {&line}));
  EXPECT_EQ(clock.now_ms(), 5000);
  EXPECT_FALSE(line.carrier());
  // Nothing is scheduled any more, so a wait without a deadline throws instead of hanging the
  // test.
  EXPECT_THROW(clock.wait_until(std::nullopt, {&line}), EndlessWait);
}

TEST(SimLine, PeerSeesBytesAndControlChangesAndAnswers) {
  struct Echo : LinePeer {
    std::string seen;
    std::vector<bool> dtr;
    void on_byte(LinePort& l, std::uint8_t b) override {
      seen.push_back(static_cast<char>(b));
      if (b == '\r') l.deliver("\r\nOK\r\n", 100);
    }
    void on_modem_control(LinePort& l, bool d, bool) override {
      dtr.push_back(d);
      if (!d) l.set_carrier_at(false);
    }
  } peer;
  VirtualClock clock;
  SimLine line(clock, &peer);
  for (char c : std::string("AT\r")) line.send(static_cast<std::uint8_t>(c));
  EXPECT_EQ(peer.seen, "AT\r");
  EXPECT_EQ(line.sent(), "AT\r");
  // The peer answered inside send(), but its reply is due 100 ms later and stays invisible until
  // the clock gets there.
  EXPECT_FALSE(line.data_waiting());
  clock.advance(100);
  EXPECT_TRUE(line.data_waiting());
  line.purge_input();
  EXPECT_FALSE(line.data_waiting());
  line.set_modem_control(false, false);
  // The peer drops the carrier from within set_modem_control(), so the change shows without
  // advancing the clock.
  EXPECT_FALSE(line.carrier());
  EXPECT_EQ(peer.dtr, std::vector<bool>{false});
}

TEST(VirtualClock, TimersFireInOrderAtTheirOwnTimeAndCanBeTakenBack) {
  VirtualClock clock;
  std::vector<std::pair<int, std::int64_t>> fired;
  // Registered first but due last: firing order follows the due time, not the order of the calls.
  clock.schedule_at(300, [&] { fired.push_back({3, clock.now_ms()}); });
  clock.schedule_at(100, [&] {
    fired.push_back({1, clock.now_ms()});
    // A timer may schedule another one, even before the end of the current advance.
    clock.schedule_in(50, [&] { fired.push_back({2, clock.now_ms()}); });
  });
  TimerId connect = clock.schedule_at(200, [&] { fired.push_back({9, clock.now_ms()}); });
  EXPECT_TRUE(clock.cancel(connect)) << "a far end changing its mind before the event";
  // The timer is already gone, so a second cancel reports false.
  EXPECT_FALSE(clock.cancel(connect));
  // One advance steps through each due time: 100 adds a timer for 150, which still fires before
  // 300, and each callback reads its own time from now_ms().
  clock.advance(1000);
  EXPECT_EQ(fired, (std::vector<std::pair<int, std::int64_t>>{{1, 100}, {2, 150}, {3, 300}}));
  EXPECT_EQ(clock.now_ms(), 1000);
}

TEST(VirtualClock, AWaitEndsWhenAFarEndTimerFires) {
  VirtualClock clock;
  SimLine line(clock);
  clock.schedule_in(4000, [&] { line.set_carrier_at(false); });
  EXPECT_FALSE(clock.wait_until(60000, {&line}));
  EXPECT_EQ(clock.now_ms(), 4000) << "the wait ends at the timer, so the waiter looks again";
  EXPECT_FALSE(line.carrier());
}

TEST(SimLine, JournalKeepsSendsPurgesAndControlChangesInOrder) {
  VirtualClock clock;
  SimLine line(clock);
  line.send('A');
  line.send('T');
  clock.advance(250);
  line.purge_input();
  line.set_modem_control(false, false);
  clock.advance(3000);
  line.set_modem_control(true, true);
  line.send('\r');
  // Sends made at the same moment share one entry, so A and T appear as a single "send AT".
  EXPECT_EQ(line.journal(true),
            "0 send AT\n250 purge\n250 dtr off rts off\n3250 dtr on rts on\n3250 send \r\n");
  EXPECT_EQ(line.purges(), 1);
  EXPECT_EQ(line.control_changes().size(), 2u);
}

TEST(SimLine, ALineSpeedKeepsTheTransmitterBusyForEachByte) {
  VirtualClock clock;
  SimLine line(clock);
  // At ten bits a byte, 2400 bps is 240 bytes a second. The fractions must carry over: a flat 4 ms
  // a byte would end at 960, 5 ms at 1200.
  line.set_speed(2400);  // 4.17 ms a byte
  for (int n = 0; n < 240; ++n) {
    while (!line.can_send()) clock.wait_until(std::nullopt, {&line.transmit_ready()});
    line.send('x');
  }
  while (!line.can_send()) clock.wait_until(std::nullopt, {&line.transmit_ready()});
  EXPECT_EQ(clock.now_ms(), 1000) << "240 bytes take a second at 2400 bps";
}

TEST(SimLine, StalledTransmitterCanBeWaitedFor) {
  VirtualClock clock;
  SimLine line(clock);
  line.stall_transmit(2000);
  EXPECT_FALSE(line.can_send());
  EXPECT_TRUE(clock.wait_until(60000, {&line.transmit_ready()}));
  EXPECT_EQ(clock.now_ms(), 2000);
  // A stall without an end leaves only the deadline to stop the wait: 2000 + 60000 = 62000.
  line.stall_transmit(std::nullopt);
  EXPECT_FALSE(clock.wait_until(clock.now_ms() + 60000, {&line.transmit_ready()}));
  EXPECT_EQ(clock.now_ms(), 62000);
}

TEST(ScriptedKeyboard, KeysComeAtTheirTimes) {
  VirtualClock clock;
  ScriptedKeyboard kb(&clock);
  kb.press(Key::ext(scan::F1), 3000);
  // Typed keys queue behind the delayed F1, so nothing is waiting at 0 and both can be read at
  // 3000.
  kb.type(";");
  EXPECT_FALSE(kb.key_waiting());
  EXPECT_TRUE(clock.wait_until(std::nullopt, {&kb}));
  EXPECT_EQ(clock.now_ms(), 3000);
  EXPECT_EQ(kb.read_key(), Key::ext(scan::F1));
  Key semicolon = kb.read_key();
  EXPECT_EQ(semicolon, Key::ch(';'));
  EXPECT_NE(semicolon, Key::ext(scan::F1)) << "a typed ; is not F1";
  // Reading past the end of the script throws instead of blocking.
  EXPECT_THROW(kb.read_key(), KeyboardExhausted);
  ScriptedKeyboard absent(&clock, false);
  absent.type("x");
  EXPECT_FALSE(absent.key_waiting());
}

}  // namespace
}  // namespace rv
