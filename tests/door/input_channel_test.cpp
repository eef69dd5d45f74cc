// The door's input: keys for local and remote callers, the carrier, the time limit, the
// inactivity warning and end, and ESC on the local keyboard.
#include <gtest/gtest.h>

#include <functional>

#include "common/platform/no_keyboard.h"
#include "common/secret_mask.h"
#include "harness/door_harness.h"
#include "support/case_name.h"

namespace rv::test {
namespace {

constexpr std::int64_t kStart = 0;  // ms on the virtual clock when a test begins

using Remote = RemoteCaller;

// --- timer

struct TimerCase {
  // Login and current time are times of day; limit is in minutes and may exceed a day.
  int log_h, log_m, limit, now_h, now_m, now_s;
  int expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TimerCase; without it a failing case is shown as raw bytes.
void PrintTo(const TimerCase& c, std::ostream* os) {
  *os << "login " << c.log_h << ':' << c.log_m << " limit " << c.limit << " at " << c.now_h << ':'
      << c.now_m << ':' << c.now_s;
}
class Timer : public ::testing::TestWithParam<TimerCase> {};
// The login has no date, so time used has to be counted across midnight: login 23:50 and now 00:05
// is 15 minutes used, which leaves 15 of 30. An overrun is not cut off at zero: 90 minutes used of
// 60 gives -30.
TEST_P(Timer, MinutesLeftFromLoginAndLimit) {
  const TimerCase& c = GetParam();
  Remote h(VirtualClock::at(2026, 12, 23, c.now_h, c.now_m, c.now_s));
  h.setup().caller.log_hour = static_cast<std::int16_t>(c.log_h);
  h.setup().caller.log_min = static_cast<std::int16_t>(c.log_m);
  // The limit goes in as hours and minutes, each narrowed to 16 bits. Even 65535 fits that way, as
  // 1092 hours and 15 minutes; it is the total built from them that has to be capped at 32767.
  h.setup().caller.limit_hour = static_cast<std::int16_t>(c.limit / 60);
  h.setup().caller.limit_min = static_cast<std::int16_t>(c.limit % 60);
  // time_left() is read after this call because the value is worked out here from the clock and
  // the caller's login and limit.
  h.door().caller_now().update_time_left();
  EXPECT_EQ(h.door().caller_now().time_left(), c.expected);
}
// clang-format off: one case a row
INSTANTIATE_TEST_SUITE_P(Cases, Timer,
                         ::testing::Values(TimerCase{.log_h = 23,
                                                     .log_m = 50,
                                                     .limit = 30,
                                                     .now_h = 0,
                                                     .now_m = 5,
                                                     .now_s = 0,
                                                     .expected = 15},
                                           TimerCase{.log_h = 20,
                                                     .log_m = 0,
                                                     .limit = 60,
                                                     .now_h = 20,
                                                     .now_m = 0,
                                                     .now_s = 0,
                                                     .expected = 60},
                                           TimerCase{.log_h = 20,
                                                     .log_m = 0,
                                                     .limit = 60,
                                                     .now_h = 20,
                                                     .now_m = 59,
                                                     .now_s = 59,
                                                     .expected = 1},  // no seconds
                                           TimerCase{.log_h = 20,
                                                     .log_m = 0,
                                                     .limit = 60,
                                                     .now_h = 21,
                                                     .now_m = 0,
                                                     .now_s = 0,
                                                     .expected = 0},
                                           TimerCase{.log_h = 20,
                                                     .log_m = 0,
                                                     .limit = 60,
                                                     .now_h = 21,
                                                     .now_m = 30,
                                                     .now_s = 0,
                                                     .expected = -30},
                                           TimerCase{.log_h = 7,
                                                     .log_m = 5,
                                                     .limit = 90,
                                                     .now_h = 8,
                                                     .now_m = 0,
                                                     .now_s = 0,
                                                     .expected = 35},
                                           TimerCase{.log_h = 0,
                                                     .log_m = 0,
                                                     .limit = 1440,
                                                     .now_h = 23,
                                                     .now_m = 59,
                                                     .now_s = 0,
                                                     .expected = 1},
                                           // 65535 minutes would wrap 16 bits: kept at the top
                                           TimerCase{.log_h = 20,
                                                     .log_m = 0,
                                                     .limit = 65535,
                                                     .now_h = 20,
                                                     .now_m = 0,
                                                     .now_s = 0,
                                                     .expected = 32767}),
                         PrintedName());
// clang-format on

TEST(TimerLocal, LocalCallerAlwaysHas35Minutes) {
  Remote h;
  // A speed of 0 is what makes the caller a local one; the same harness with its own speed stands
  // for a remote caller.
  h.setup().caller.baud = 0;
  h.setup().caller.log_hour = 3;  // whatever the drop file said
  h.door().caller_now().update_time_left();
  EXPECT_EQ(h.door().caller_now().time_left(), 35);
}

// --- read_key, local caller

TEST(ReadKeyLocal, WaitsForTheLocalKeyboardOnlyWithoutAnyLimit) {
  Remote h;
  h.setup().caller.baud = 0;
  h.line->set_carrier_at(false);  // no carrier: not looked at for a local caller
  // Ten minutes is far beyond the third minute change, where an idle remote caller is ended, so a
  // key taken this late shows that no inactivity limit runs for a local caller.
  h.keyboard.type("x", 10 * 60 * 1000);
  std::uint8_t key = 0;
  // call() gives nullopt when the code inside returns normally and the exit code when the run ends
  // in it. An expected 0 in the other tests therefore means "the door ended", not "nothing
  // happened".
  EXPECT_EQ(h.call([&] { key = h.door().caller_now().read_key(); }), std::nullopt);
  EXPECT_EQ(key, 'x');
  EXPECT_EQ(h.door().caller_now().time_left(), 35);
  EXPECT_EQ(h.clock.now_ms(), 10 * 60 * 1000);
  EXPECT_EQ(h.screen.cell(1, 1).ch, 'x');
  EXPECT_EQ(h.line->sent(), "");  // neither echo nor warning to the line
}

// One extended key takes two reads: a 0, then the scan code. F1's scan code on a PC keyboard is
// 0x3B, the same byte as ';', so the leading 0 is all that tells F1 from a typed semicolon.
TEST(ReadKeyLocal, ExtendedKeyGivesZeroThenItsScanCode) {
  Remote h;
  h.setup().caller.baud = 0;
  h.keyboard.press(Key::ext(scan::F1));
  h.keyboard.type(";");
  EXPECT_EQ(h.door().caller_now().read_key(), 0);
  EXPECT_EQ(h.door().caller_now().read_key(), scan::F1);
  EXPECT_EQ(h.door().caller_now().read_key(), ';');
}

// ESC is echoed first and ends the run afterwards, at the moment it is pressed and with exit code
// 0.
TEST(ReadKeyLocal, EscRunsTheFarewell) {
  Remote h;
  h.setup().caller.baud = 0;
  h.keyboard.press(Key::ch(kEsc), 500);
  EXPECT_EQ(h.call([&] { h.door().caller_now().read_key(); }), 0);
  EXPECT_EQ(h.screen.cell(1, 1).ch, kEsc);  // echoed like any local key
  EXPECT_EQ(h.clock.now_ms(), 500);
}

// A local caller without a keyboard has no source a key could come from, so the run must end
// before the clock moves at all instead of waiting for good.
TEST(ReadKeyLocal, WithoutAnyLocalKeyboardTheRunEnds) {
  TempDir dir;
  VirtualClock clock;
  Screen screen;
  NoKeyboard keyboard;
  StringStdOut out;
  // Built straight on a Platform so that NoKeyboard stands where the harness would put its
  // scripted keyboard. No DoorSetup is passed, and the default one describes a local caller.
  Door door(Platform{screen, keyboard, clock, out, nullptr, dir.path()});  // a local caller
  EXPECT_EQ(exit_code_of(door, [&] { door.caller_now().read_key(); }), 0);
  EXPECT_EQ(clock.now_ms(), 0);
}

// A local keyboard whose terminal goes away at a given virtual time: present until then.
class VanishingKeyboard : public Keyboard, public ScheduledSource {
 public:
  // Keeps a reference to the clock, which must therefore outlive the keyboard; the test declares
  // the clock first.
  VanishingKeyboard(VirtualClock& clock, std::int64_t gone_at_ms)
      : clock_(clock), gone_at_(gone_at_ms) {}
  // The end is exclusive: with 5000 the keyboard is present at 4999 ms and gone at 5000 ms.
  bool present() const override { return clock_.now_ms() < gone_at_; }
  bool key_waiting() override { return false; }
  // key_waiting() is false throughout, so a read here was made without a key to take; throwing
  // makes that visible instead of handing back an invented key.
  Key read_key() override { throw KeyboardExhausted(); }
  // Names the moment of vanishing as an event, so that a wait on virtual time has a point to stop
  // at and look at present() again. Once that moment is reached there is nothing more to announce,
  // and a time already past is not offered.
  std::optional<std::int64_t> next_event_ms() const override {
    if (!present()) return std::nullopt;
    return gone_at_;
  }

 private:
  VirtualClock& clock_;
  std::int64_t gone_at_;
};

// The keyboard is there when the wait begins, so checking once at the start is not enough: the run
// has to end at 5000 ms, when the keyboard disappears in mid-wait, and say so on the local screen.
TEST(ReadKeyLocal, KeyboardGoingAwayDuringTheWaitEndsTheRun) {
  TempDir dir;
  VirtualClock clock;
  Screen screen;
  VanishingKeyboard keyboard(clock, 5000);
  StringStdOut out;
  Door door(Platform{screen, keyboard, clock, out, nullptr, dir.path()});  // a local caller
  EXPECT_EQ(exit_code_of(door, [&] { door.caller_now().read_key(); }), 0);
  EXPECT_EQ(clock.now_ms(), 5000);
  EXPECT_NE(screen.text(1, 1, 80, 25).find("No local keyboard"), std::string::npos);
}

// --- read_key, remote caller

TEST(ReadKeyRemote, KeyFromTheCallerIsNotEchoed) {
  // A remote caller's key comes back to the code that asked without being sent to the line or put
  // on the local screen; showing it is left to that code.
  Remote h;
  h.line->deliver("1", 1234);
  std::uint8_t key = 0;
  EXPECT_EQ(h.call([&] { key = h.door().caller_now().read_key(); }), std::nullopt);
  EXPECT_EQ(key, '1');
  EXPECT_EQ(h.clock.now_ms(), 1234);
  EXPECT_EQ(h.line->sent(), "");
  EXPECT_EQ(h.screen.cell(1, 1).ch, ' ');
}

// The FF at 100 ms neither counts as a key nor ends the wait, which goes on until the Y at 200 ms.
TEST(ReadKeyRemote, ReceivedFFIsSkipped) {
  Remote h;
  h.line->deliver("\xFF", 100);
  h.line->deliver("Y", 200);
  EXPECT_EQ(h.door().caller_now().read_key(), 'Y');
  EXPECT_EQ(h.clock.now_ms(), 200);
}

// A key typed at the local keyboard serves as the caller's answer too. It appears on the local
// screen, but the remote caller is sent nothing.
TEST(ReadKeyRemote, LocalKeyIsShownLocallyOnly) {
  Remote h;
  h.keyboard.type("2", 300);
  EXPECT_EQ(h.door().caller_now().read_key(), '2');
  EXPECT_EQ(h.screen.cell(1, 1).ch, '2');
  EXPECT_EQ(h.line->sent(), "");
}

// The carrier is still up, so this end must not show the CARRIER LOST message.
TEST(ReadKeyRemote, LocalEscRunsTheFarewell) {
  Remote h;
  h.keyboard.press(Key::ch(kEsc), 700);
  EXPECT_EQ(h.call([&] { h.door().caller_now().read_key(); }), 0);
  EXPECT_EQ(h.clock.now_ms(), 700);
  EXPECT_EQ(h.screen_text().find("CARRIER LOST"), std::string::npos);
}

TEST(ReadKeyRemote, TimeUsedUpBeforeTheFirstKeyEndsAtOnce) {
  Remote h;
  h.setup().caller.log_hour = 19;  // logged in at 19:00 with an hour: nothing left at 20:00
  // This key is ready from the start and still must not be taken: the time left is checked before
  // the line is read, and exactly 0 minutes already counts as used up.
  h.line->deliver("1");
  EXPECT_EQ(h.call([&] { h.door().caller_now().read_key(); }), 0);
  EXPECT_EQ(h.door().caller_now().time_left(), 0);
  EXPECT_EQ(h.clock.now_ms(), kStart);
  EXPECT_EQ(h.line->sent(), "");
  EXPECT_EQ(h.screen_text().find("CARRIER LOST"), std::string::npos);
  EXPECT_FALSE(h.dir.exists("door.log"));
}

// Time left is reckoned in whole minutes of the clock. Login at 20:00 with one minute runs out
// when the clock turns 20:01:00, which from 20:00:40 is 20 seconds away, not 60.
TEST(ReadKeyRemote, TimeRunningOutDuringTheWaitEnds) {
  Remote h(VirtualClock::at(2026, 12, 22, 20, 0, 40));
  h.setup().caller.limit_hour = 0;
  h.setup().caller.limit_min = 1;  // one minute left until 20:01
  EXPECT_EQ(h.call([&] { h.door().caller_now().read_key(); }), 0);
  EXPECT_EQ(h.clock.now_ms(), 20000);
  EXPECT_EQ(h.line->sent(), "");
}

// Inactivity is counted in changes of the clock's minute, not in elapsed minutes. Starting at
// 20:00:30 the third change comes after 150 seconds; starting on the full minute it takes 180.
TEST(ReadKeyRemote, WarningAtTheSecondMinuteChangeEndAtTheThird) {
  Remote h(VirtualClock::at(2026, 12, 22, 20, 0, 30));
  EXPECT_EQ(h.call([&] { h.door().caller_now().read_key(); }), 0);
  // 20:01:00 first change, 20:02:00 warning, 20:03:00 end.
  EXPECT_EQ(h.clock.now_ms(), 150000);
  EXPECT_EQ(h.line->sent(), "\n\rHey!!  Where are you ???\n\r\a\a\a");
  EXPECT_NE(h.screen_text().find("Hey!!  Where are you ???"), std::string::npos);
  // The three bell characters sent to the caller also sound locally.
  EXPECT_EQ(h.screen.beeps(), 3);
  EXPECT_EQ(h.screen_text().find("CARRIER LOST"), std::string::npos);
  EXPECT_FALSE(h.dir.exists("door.log"));
}

TEST(ReadKeyRemote, KeyAfterTheWarningIsTakenAndTheNextWaitStartsAfresh) {
  Remote h;
  h.line->deliver("3", 150000);  // 20:02:30, after the warning
  EXPECT_EQ(h.door().caller_now().read_key(), '3');
  EXPECT_EQ(h.line->sent(), "\n\rHey!!  Where are you ???\n\r\a\a\a");
  h.line->clear_sent();
  // The delay counts from the present clock, so this key comes at 250 seconds, or 20:04:10. The
  // changes at 20:03 and 20:04 are the first and second of the new wait. Had the count carried
  // over from the key before, 20:03 would have been the third change and ended the run.
  h.line->deliver("4", 100000);  // 20:04:10: two minute changes, one warning, no end
  EXPECT_EQ(h.door().caller_now().read_key(), '4');
  EXPECT_EQ(h.line->sent(), "\n\rHey!!  Where are you ???\n\r\a\a\a");
}

// The loss is noticed at 5000 ms, when it happens, so the key due at 9000 ms is not reached. The
// message is for the local screen; nothing goes to the line.
TEST(ReadKeyRemote, CarrierLostEndsWithTheLocalMessage) {
  Remote h;
  h.line->set_carrier_at(false, 5000);
  h.line->deliver("1", 9000);
  EXPECT_EQ(h.call([&] { h.door().caller_now().read_key(); }), 0);
  EXPECT_EQ(h.clock.now_ms(), 5000);
  EXPECT_NE(h.screen_text().find("CARRIER LOST"), std::string::npos);
  EXPECT_EQ(h.line->sent(), "");
  EXPECT_FALSE(h.dir.exists("door.log"));
}

// While calling back, a missing carrier does not end the wait, so the key that comes four seconds
// after the loss is still taken.
TEST(ReadKeyRemote, CarrierLostInCallbackModeKeepsWaiting) {
  Remote h;
  h.setup().calling_back = true;
  h.line->set_carrier_at(false, 5000);
  h.line->deliver("1", 9000);
  std::uint8_t key = 0;
  EXPECT_EQ(h.call([&] { key = h.door().caller_now().read_key(); }), std::nullopt);
  EXPECT_EQ(key, '1');
  EXPECT_EQ(h.clock.now_ms(), 9000);
}

// Callback mode lifts the carrier check but not the inactivity limit: the run ends at the third
// minute change, 180 seconds from 20:00:00. The message appears because the carrier is gone by
// then, although its loss did not end the wait.
TEST(ReadKeyRemote, InactivityEndWithoutCarrierInCallbackModeShowsCarrierLost) {
  Remote h;
  h.setup().calling_back = true;
  h.line->set_carrier_at(false, 1000);
  EXPECT_EQ(h.call([&] { h.door().caller_now().read_key(); }), 0);
  EXPECT_EQ(h.clock.now_ms(), 180000);
  EXPECT_NE(h.screen_text().find("CARRIER LOST"), std::string::npos);
}

TEST(ReadKeyRemote, OutdialCallEndsAfter65Seconds) {
  Remote h;
  // time() counts whole seconds while now_ms() counts milliseconds; the outdial clock works in the
  // former.
  const std::int64_t started = h.clock.time();
  h.setup().outdial_connected_at = started;
  h.line->deliver("1", 70000);
  EXPECT_EQ(h.call([&] { h.door().caller_now().read_key(); }), 0);
  // "More than 65": the log-off starts at the first whole second past.
  EXPECT_TRUE(h.line->journal(true).starts_with(
      "66000 discard\n66000 send @\r\n\n69500 discard\n69500 send D\r\n\n"))
      << h.line->journal(true);
  EXPECT_EQ(h.door().outdial().checked_at(), started + 66);
  EXPECT_FALSE(h.door().outdial().open());  // logged off
}

TEST(ReadKeyRemote, OutdialCallKeyWithinTheLimit) {
  Remote h;
  h.setup().outdial_connected_at = h.clock.time() - 60;
  // The call is 60 seconds old at the start, so this key arrives at 65.9 seconds. Whole seconds
  // make that 65, which is still within the limit.
  h.line->deliver("K", 5900);
  EXPECT_EQ(h.door().caller_now().read_key(), 'K');
  EXPECT_EQ(h.door().outdial().seconds_checked(), 65);
}

// The missing keyboard that ends a local caller's run must not end a remote caller's: the line can
// still deliver a key.
TEST(ReadKeyRemote, NoKeyboardIsNeverWaitedOn) {
  TempDir dir;
  VirtualClock clock(VirtualClock::at(2026, 12, 22, 20, 0));
  Screen screen;
  NoKeyboard keyboard;
  StringStdOut out;
  auto sim = std::make_unique<SimLine>(clock);
  // Taken before the move below, since the door owns the line from then on and the test still has
  // to deliver to it.
  SimLine* line = sim.get();
  DoorSetup remote;
  remote.caller.baud = 9600;
  remote.caller.log_hour = 20;
  remote.caller.limit_hour = 1;
  Door door(Platform{screen, keyboard, clock, out, nullptr, dir.path()}, remote);
  door.use_line(std::move(sim));
  line->deliver("z", 42000);
  EXPECT_EQ(door.caller_now().read_key(), 'z');
  EXPECT_EQ(clock.now_ms(), 42000);
}

// --- read_modem_answer

struct LineCase {
  const char* name;
  std::string arriving;
  std::string expected;
};
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadModemAnswer : public ::testing::TestWithParam<LineCase> {};
// The first CR or LF opens the line and is not kept, though text before it is. From there bytes
// are stored up to and including the next CR, an LF among them. So CR LF OK CR LF gives LF OK CR,
// and OK CR LF CONNECT 2400 CR gives OK LF CONNECT 2400 CR. FF and NUL are dropped wherever they
// come.
TEST_P(ReadModemAnswer, CollectsOneAnswerLine) {
  Remote h;
  h.line->deliver(GetParam().arriving, 20);
  EXPECT_EQ(h.call([&] { h.door().modem().read_modem_answer(); }), std::nullopt);
  EXPECT_EQ(std::string(h.door().modem().last_answer()), GetParam().expected);
  EXPECT_EQ(h.line->purges(), 1);
  // The bytes arrive together at 20 ms; the other 250 are the pause that lets stragglers come in,
  // so that the purge takes them as well.
  EXPECT_EQ(h.clock.now_ms(), 20 + 250);  // the settling pause before the purge
  EXPECT_LE(h.door().modem().last_answer().size(), 199u);
}
// An answer holds at most 199 characters, the closing CR included. With 198 letters the CR still
// fits; with 300 the first 199 are kept and the text ends without a CR, so code that reads it
// can't count on finding one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadModemAnswer,
    ::testing::Values(
        LineCase{"CrLfOkCrLf", "\r\nOK\r\n", "\nOK\r"},
        LineCase{"OkFirst", "OK\r\nCONNECT 2400\r\n", "OK\nCONNECT 2400\r"},
        LineCase{"LfOpens", "\nRING\r", "RING\r"},
        LineCase{"FFIsNothing", "\xFF\r\xFFOK\xFF\r", "OK\r"},
        // Padding after the CR that opens the line, and a NUL inside it: the words count.
        LineCase{"NulIsNothing", std::string("\r\0\nCON\0NECT 2400\r\0\n", 20), "\nCONNECT 2400\r"},
        LineCase{"Burst300", "\r" + std::string(300, 'A') + "\rNEXT", std::string(199, 'A')},
        LineCase{"Exactly199", "\r" + std::string(198, 'B') + "\r", std::string(198, 'B') + "\r"}),
    PrintedName());

TEST(ModemAnswerWait, ShowsTheLineLocally) {
  Remote h;
  h.line->deliver("\r\nOK\r\n");
  h.door().modem().read_modem_answer();
  // The CR LF in front of the answer is shown too and moves the cursor down, which puts OK on the
  // second row.
  EXPECT_EQ(h.screen.row_text(2).substr(0, 3), "OK ");
}

// Silence from the modem ends the run and is written to door.log, unlike a caller's inactivity or
// lost carrier, which leave no log.
TEST(ModemAnswerWait, NoAnswerWithinSixtySecondsIsLogged) {
  Remote h;
  EXPECT_EQ(h.call([&] { h.door().modem().read_modem_answer(); }), 0);
  EXPECT_EQ(h.clock.now_ms(), 60000);
  EXPECT_EQ(h.dir.read("door.log"), "Command time out, waiting for input\r\n");
}

// The whole answer has sixty seconds: a byte that comes does not start them again.
TEST(ModemAnswerWait, TheWholeAnswerHasSixtySeconds) {
  Remote h;
  h.line->deliver("\r", 59000);
  // Only 59 seconds after the CR, so a limit started afresh by that byte would still be running
  // here; the fixed one ended at 60 seconds.
  h.line->deliver("O", 118000);
  EXPECT_EQ(h.call([&] { h.door().modem().read_modem_answer(); }), 0);
  EXPECT_EQ(h.clock.now_ms(), 60000);
  EXPECT_EQ(h.dir.read("door.log"), "Command time out, waiting for input\r\n");

  Remote in_time;  // the closing CR just inside the sixty seconds
  in_time.line->deliver("\r", 59000);
  in_time.line->deliver("OK\r", 59999);
  in_time.door().modem().read_modem_answer();
  EXPECT_EQ(std::string(in_time.door().modem().last_answer()), "OK\r");
  EXPECT_FALSE(in_time.dir.exists("door.log"));
}

// A stream that never ends the line ends the wait at the sixty seconds all the same, and
// so does one that floods the line far past what an answer line holds.
TEST(ModemAnswerWait, AnAnswerThatNeverEndsEndsAtSixtySeconds) {
  // The gap is the time between NULs in milliseconds. 0 stands for a single burst of 100000 of
  // them: the step is then 100000, so the loop below runs once. NULs aren't stored, so they
  // neither open the line nor fill it up to its 199 characters.
  for (std::int64_t gap : {1000, 1, 0}) {
    Remote h;
    for (std::int64_t t = 1; t <= 100000; t += gap > 0 ? gap : 100000)
      h.line->deliver(gap > 0 ? std::string(1, '\0') : std::string(100000, '\0'), t);
    // A proper answer, but due after the limit; if the wait overran its sixty seconds it would
    // return this instead of ending the run.
    h.line->deliver("\rOK\r", 100001);
    EXPECT_EQ(h.call([&] { h.door().modem().read_modem_answer(); }), 0) << gap;
    EXPECT_EQ(h.clock.now_ms(), 60000) << gap;
    EXPECT_EQ(h.dir.read("door.log"), "Command time out, waiting for input\r\n");
  }
}

// Two limits run during a modem answer, and the earlier one decides. For a call that has just
// connected, the modem's 60 seconds come before the outdial clock's 66.
TEST(ModemAnswerWait, OutdialClockEndsTheWait) {
  Remote h;
  h.setup().outdial_connected_at = h.clock.time();
  EXPECT_EQ(exit_code_of([&] { h.door().modem().read_modem_answer(); }), 0);
  EXPECT_EQ(h.clock.now_ms(), 60000);  // the modem's limit comes first ...
  EXPECT_EQ(h.dir.read("door.log"), "Command time out, waiting for input\r\n");
  Remote late;
  late.setup().outdial_connected_at = late.clock.time() - 30;  // ... unless the call is older
  late.line->deliver("\r\nRING\r\n", 20000);
  late.door().modem().read_modem_answer();
  EXPECT_EQ(std::string(late.door().modem().last_answer()), "\nRING\r");
  late.line->clear_sent();
  // The call was 30 seconds old at the start, so it passes 65 seconds at 36000 ms. This second
  // wait began at 20250 ms, and its own limit would come much later, at 80250; hence the network
  // log-off rather than a logged time-out.
  EXPECT_EQ(late.call([&] { late.door().modem().read_modem_answer(); }), 0);
  EXPECT_TRUE(late.line->journal(true).starts_with("36000 discard\n36000 send @\r\n"))
      << late.line->journal(true);
  EXPECT_FALSE(late.door().outdial().open());
}

// --- read_network_reply

TEST(ReadNetworkReply, SendsThenCollectsUntilSilence) {
  Remote h;
  h.setup().caller.ansi = true;
  // A colour chosen for the caller must not leak into what the network is sent: the line below has
  // to go out as exactly D CR LF, with no escape sequence in front.
  h.door().caller_now().colour_prefix(31);
  h.line->deliver("TERM", 100);
  h.line->deliver("INAL=", 3500);  // 3.4 s after the last byte: still the same reply
  const std::string reply(h.door().modem().read_network_reply("D\r\n"));
  EXPECT_EQ(h.line->sent(), "D\r\n");
  EXPECT_EQ(reply, "TERMINAL=");
  // The reply ends after 3.5 seconds of silence, and each piece received starts that anew: the
  // last came at 3500 ms, so the end is at 7000. A modem answer, by contrast, has one fixed limit
  // for the whole.
  EXPECT_EQ(h.clock.now_ms(), 7000);
}

// Silence from the network is no failure here: the caller of this method gets an empty reply and
// the run goes on, so it must be ready for one.
TEST(ReadNetworkReply, NothingGivesAnEmptyLineAfterThreeAndAHalfSeconds) {
  Remote h;
  EXPECT_EQ(h.door().modem().read_network_reply("@\r\n"), "");
  EXPECT_EQ(h.clock.now_ms(), 3500);
}

// A reply keeps one character fewer than a modem answer, 198 against 199. The screen must agree
// with what was kept: the x that was sent, 198 characters of reply, then a blank cell.
TEST(ReadNetworkReply, Burst300KeepsTheFirst198AndEchoesThem) {
  Remote h;
  std::string burst;
  for (int n = 0; n < 300; ++n) burst.push_back(static_cast<char>('a' + n % 26));
  h.line->deliver(burst, 10);
  EXPECT_EQ(h.door().modem().read_network_reply("x"), burst.substr(0, 198));
  std::string screen;
  for (int y = 1; y <= 25; ++y) screen += h.screen.row_text(y);
  EXPECT_EQ(screen.substr(0, 1 + 198), "x" + burst.substr(0, 198));
  EXPECT_EQ(screen[199], ' ');
}

TEST(ReadNetworkReply, BytesAreStoredAsReceived) {
  Remote h;
  // The literal is in two parts because a hex escape takes in the hex digits that follow, and the
  // a would become part of it. The length of 6 is given because the text would otherwise stop at
  // the NUL.
  h.line->deliver(std::string("\r\n\xFF"
                              "a\0b",
                              6),
                  1);  // after the line is sent: what came before it is dropped
  const std::string_view reply = h.door().modem().read_network_reply("");
  EXPECT_EQ(std::string(reply), std::string("\r\n\xFF"
                                            "a\0b",
                                            6))
      << "the reply is all of it, past the NUL";
}

// Turning the local echo off hides what is sent, not what comes back. The line still gets the
// password in full, and the reply starts at the first column because nothing was shown before it.
TEST(ReadNetworkReply, PasswordIsNotShownButTheReplyIs) {
  Remote h;
  h.door().caller_now().set_local_echo(false);
  h.line->deliver("CONNECT", 50);
  h.door().modem().read_network_reply("SECRET\r\n");
  EXPECT_EQ(h.line->sent(), "SECRET\r\n");
  EXPECT_EQ(h.screen.row_text(1).substr(0, 8), "CONNECT ");
}

// The echo hides the outdial password by the rule the log uses: whole occurrences in any
// letter case, and its beginning at the end of the reply; letters of other words stay.
TEST(ReadNetworkReply, EchoMasksThePasswordAsTheLogDoes) {
  struct Case {
    const char* secret;
    const char* reply;
    const char* shown;
  };
  for (const Case& c : {Case{"E", "e INVALID PASSWORD", "* INVALID PASSWORD"},
                        Case{"E", "DISCONNECTED 00:01:05 @", "DISCONNECTED 00:01:05 @"},
                        Case{"SECRET", "=secret SECRETS SECRET", "=****** SECRETS ******"},
                        Case{"SECRET", "ILCHI SEC", "ILCHI ***"}}) {
    Remote h;
    set_text(h.setup().config.pcp_pass, c.secret);
    h.door().caller_now().set_local_echo(false);
    const std::string reply = c.reply;
    // One byte every 100 ms, well inside the 3.5 seconds that would end the reply. The echo thus
    // meets SECRET before it can know whether an S follows, and has to come out the same as if it
    // had seen the whole text.
    for (std::size_t i = 0; i < reply.size(); ++i)
      h.line->deliver(reply.substr(i, 1), 100 * static_cast<std::int64_t>(i + 1));
    h.door().modem().read_network_reply("X\r\n");
    EXPECT_EQ(h.screen.row_text(1).substr(0, reply.size()), c.shown) << c.reply;
    // Runs the same text through mask_secret in one piece, so that the echo and the masking
    // function can't drift apart unnoticed.
    EXPECT_EQ(mask_secret(reply, c.secret), c.shown) << c.reply;
  }
}

// A line whose wait source keeps waking every wait with nothing to read (as a descriptor
// may after a hang-up): the waits still pace themselves and the limits still hold.
class SignallingLine : public SimLine, public ScheduledSource {
 public:
  using SimLine::SimLine;
  // Reports an event due at this very moment whenever asked, so a wait that relied on events alone
  // to move the clock would stand still.
  std::optional<std::int64_t> next_event_ms() const override { return clock_now(); }
  // Must be set before the line is handed to the door: next_event_ms() calls it unchecked, and an
  // empty std::function throws.
  std::function<std::int64_t()> clock_now;
};

TEST(Waits, LineThatKeepsSignallingDoesNotSpin) {
  Remote h;
  auto noisy = std::make_unique<SignallingLine>(h.clock);
  noisy->clock_now = [&] { return h.clock.now_ms(); };
  h.door().use_line(std::move(noisy));
  EXPECT_EQ(h.call([&] { h.door().modem().read_modem_answer(); }), 0);
  EXPECT_GE(h.clock.now_ms(), 60000);
  // One millisecond of leeway for waits that move on in small steps; anything later would mean the
  // sixty-second limit had slipped.
  EXPECT_LE(h.clock.now_ms(), 60001);
  EXPECT_EQ(h.dir.read("door.log"), "Command time out, waiting for input\r\n");
}

// --- purge_in

TEST(PurgeIn, WaitsAQuarterSecondThenDiscards) {
  Remote h;
  // Comes in during the pause, when the purge has already been asked for. It must be discarded
  // too, which works because the waiting is done first and the discarding after.
  h.line->deliver("late", 200);
  h.door().caller_now().purge_input();
  EXPECT_EQ(h.clock.now_ms(), 250);
  EXPECT_FALSE(h.line->data_waiting());
}

}  // namespace
}  // namespace rv::test
