// The door's output: bytes to the caller and the local screen, the colour prefix, the
// transmit time-out and a lost carrier.
#include <gtest/gtest.h>

#include <map>

#include "harness/door_harness.h"
#include "support/case_name.h"

namespace rv::test {
namespace {

struct Remote : RemoteCaller {
  std::optional<int> send(const char* text, const char* prefix = "") {
    door().caller_now().set_colour_prefix(prefix);
    return call([&] { door().caller_now().send(text); });
  }
};

TEST(SendText, PlainCallerGetsTextOnlyAndTheScreenEchoesIt) {
  Remote h;
  EXPECT_EQ(h.send("Hello\r\n", "\033[1m\033[31m\033[40m"), std::nullopt);
  EXPECT_EQ(h.line->sent(), "Hello\r\n");
  EXPECT_EQ(h.screen.row_text(1).substr(0, 6), "Hello ");
  EXPECT_EQ(h.screen.attribute(), 0x07);  // prefix dropped: colours unchanged
  EXPECT_EQ(h.send("!"), std::nullopt);
  EXPECT_EQ(h.line->sent(), "Hello\r\n!") << "the prefix is used once";
}

TEST(SendText, AnsiCallerGetsThePrefixWhichIsNotEchoed) {
  Remote h;
  h.setup().caller.ansi = true;
  EXPECT_EQ(h.send("Hi", "\033[1m\033[34m\033[40m"), std::nullopt);
  EXPECT_EQ(h.line->sent(), "\033[1m\033[34m\033[40mHi");
  EXPECT_EQ(h.screen.row_text(1).substr(0, 3), "Hi ");
  EXPECT_EQ(h.screen.cell(1, 1).attr, 0x09);  // light blue on black
  EXPECT_EQ(h.send("!"), std::nullopt);
  EXPECT_EQ(h.line->sent(), "\033[1m\033[34m\033[40mHi!") << "the prefix is used once";
}

TEST(SendText, EmptyLineSendsNothing) {
  Remote h;
  EXPECT_EQ(h.send(""), std::nullopt);
  EXPECT_EQ(h.line->sent(), "");
}

TEST(SendText, NoDisplaySendsWithoutEcho) {
  Remote h;
  h.door().caller_now().set_local_echo(false);
  EXPECT_EQ(h.send("secret\r\n"), std::nullopt);
  EXPECT_EQ(h.line->sent(), "secret\r\n");
  EXPECT_EQ(h.screen.row_text(1), std::string(80, ' '));
}

TEST(SendText, LocalCallerOnlySeesTheScreen) {
  Remote h;
  h.setup().caller.baud = 0;
  h.setup().caller.ansi = true;
  h.line->set_carrier_at(false);
  h.line->stall_transmit(std::nullopt);
  EXPECT_EQ(h.send("local", "\033[1m\033[32m\033[40m"), std::nullopt);
  EXPECT_EQ(h.line->sent(), "");
  EXPECT_EQ(h.screen.row_text(1).substr(0, 5), "local");
  EXPECT_EQ(h.screen.cell(1, 1).attr, 0x0A);  // the mirror still colours the screen
  EXPECT_EQ(h.clock.now_ms(), 0);
  EXPECT_FALSE(h.dir.exists("door.log"));
}

TEST(SendByte, TransmitTimeOutAfterSixtySecondsIsLogged) {
  Remote h;
  h.line->stall_transmit(std::nullopt);
  EXPECT_EQ(h.send("AB"), 0);
  EXPECT_EQ(h.clock.now_ms(), 60000);
  EXPECT_EQ(h.line->sent(), "");
  EXPECT_EQ(h.dir.read("door.log"), "Transmit TIMEOUT\r\n");
  EXPECT_EQ(h.screen.row_text(1).substr(0, 2), "A ");  // nothing more on the screen
}

TEST(SendByte, RoomJustBeforeTheLimitSends) {
  Remote h;
  h.line->stall_transmit(59999);
  EXPECT_EQ(h.send("AB"), std::nullopt);
  EXPECT_EQ(h.line->sent(), "AB");
  EXPECT_EQ(h.clock.now_ms(), 59999);
  EXPECT_FALSE(h.dir.exists("door.log"));
}

TEST(SendByte, CarrierLostEndsTheRunAfterTheFirstByte) {
  Remote h;
  h.line->set_carrier_at(false);
  EXPECT_EQ(h.send("ABC"), 0);
  EXPECT_EQ(h.line->sent(), "A");
  EXPECT_EQ(h.dir.read("door.log"), "Carrier dropped during transmit cycle.\r\n");
}

TEST(SendByte, CarrierLostMidLine) {
  Remote h;
  h.line->set_carrier_at(false, 5);
  h.line->stall_transmit(3);  // the first byte waits 3 ms, the rest go at once
  EXPECT_EQ(h.send("ABC"), std::nullopt);
  EXPECT_EQ(h.line->sent(), "ABC");
  h.line->stall_transmit(10);
  EXPECT_EQ(h.send("DEF"), 0);
  EXPECT_EQ(h.line->sent(), "ABCD");
}

// Text the line gathered and had not handed over when the carrier is found lost never
// reaches the modem, which is in command mode by then ("at the number above." would be a
// command there), not even when the line closes.
TEST(SendByte, TextNotYetHandedOverIsDroppedWhenTheCarrierIsLost) {
  struct Recorder : LinePeer {
    void on_byte(LinePort&, std::uint8_t byte) override { got.push_back(static_cast<char>(byte)); }
    std::string got;
  } modem;
  Remote h;
  h.line->set_peer(&modem);
  h.line->set_gathering(true);
  EXPECT_EQ(h.send("Calling 555-1234\r\n"), std::nullopt);
  h.line->set_carrier_at(false);  // the loss is seen while the door goes on sending
  EXPECT_EQ(h.send("at the number above.\n\r"), 0);
  h.line->hand_over();  // the line closes
  EXPECT_EQ(modem.got, "");
  EXPECT_EQ(h.line->dropped_unsent(), std::string("Calling 555-1234\r\na").size());
  EXPECT_EQ(h.dir.read("door.log"), "Carrier dropped during transmit cycle.\r\n");

  Remote up;  // with the carrier up, what was gathered goes out at the next wait
  up.line->set_peer(&modem);
  up.line->set_gathering(true);
  modem.got.clear();
  EXPECT_EQ(up.send("at the number above.\n\r"), std::nullopt);
  up.clock.delay_ms(1);
  EXPECT_EQ(modem.got, "at the number above.\n\r");
}

TEST(SendByte, CarrierLostInCallbackModeIsTolerated) {
  Remote h;
  h.setup().calling_back = true;
  h.line->set_carrier_at(false);
  EXPECT_EQ(h.send("ATDT5551234\r"), std::nullopt);
  EXPECT_EQ(h.line->sent(), "ATDT5551234\r");
  EXPECT_FALSE(h.dir.exists("door.log"));
}

// The local colour mirror of the prefix.
struct MirrorCase {
  const char* prefix;
  std::int16_t fore_before, back_before;
  std::int16_t fore, back;
  int screen_fg, screen_bg;
};
void PrintTo(const MirrorCase& c, std::ostream* os) {
  *os << printable(c.prefix) << " from " << c.fore_before;
}

class AnsiMirror : public ::testing::TestWithParam<MirrorCase> {};
TEST_P(AnsiMirror, SetsTheLocalColours) {
  const MirrorCase& c = GetParam();
  Remote h;
  h.setup().caller.ansi = true;
  // The colours before, as earlier prefixes leave them.
  const std::map<int, const char*> to_before = {
      {7, ""}, {14, "\033[33m"}, {6, "\033[33m\033[0m"}, {3, "\033[36m\033[0m"}};
  ASSERT_EQ(c.back_before, 0);
  h.send("", to_before.at(c.fore_before));
  ASSERT_EQ(h.door().caller_now().foreground_colour(), c.fore_before);
  h.send("", c.prefix);
  EXPECT_EQ(h.door().caller_now().foreground_colour(), c.fore);
  EXPECT_EQ(h.door().caller_now().background_colour(), c.back);
  EXPECT_EQ(h.screen.foreground(), c.screen_fg);
  EXPECT_EQ(h.screen.background(), c.screen_bg);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiMirror,
    ::testing::Values(
        MirrorCase{"\033[1m\033[34m\033[40m", 7, 0, 9, -8, 9, 0},
        MirrorCase{"\033[0m", 14, 0, 6, 0, 6, 0}, MirrorCase{"\033[0m", 6, 0, 6, 0, 6, 0},
        MirrorCase{"\033[1m", 14, 0, 14, 0, 14, 0}, MirrorCase{"\033[1m", 3, 0, 11, 0, 11, 0},
        MirrorCase{"\033[1m\033[30m\033[40m", 7, 0, 0, -8, 0, 0},
        MirrorCase{"\033[1m\033[31m\033[40m", 7, 0, 12, -8, 12, 0},
        MirrorCase{"\033[1m\033[33m\033[40m", 7, 0, 14, -8, 14, 0},
        MirrorCase{"\033[1m\033[37m\033[40m", 7, 0, 15, -8, 15, 0},
        MirrorCase{"\033[44m", 7, 0, 7, 1, 7, 1}, MirrorCase{"\033[47m", 7, 0, 7, 7, 7, 7},
        MirrorCase{"\033[46m", 7, 0, 7, 3, 7, 3},
        // Not a prefix, or codes outside the table: nothing changes.
        MirrorCase{"x\033[31m", 7, 0, 7, 0, 7, 0}, MirrorCase{"\033[38m\033[49m", 7, 0, 7, 0, 7, 0},
        MirrorCase{"\033[", 7, 0, 7, 0, 7, 0}, MirrorCase{"\033[m", 7, 0, 7, 0, 7, 0}),
    PrintedName());

}  // namespace
}  // namespace rv::test
