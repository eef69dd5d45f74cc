// The sysop's status bar: each field at its place, the widest values, the caller's speed as
// each drop file gives it, control bytes in a name, and output scrolling above it.
#include <gtest/gtest.h>

#include "door/sim/host_files.h"
#include "harness/door_harness.h"
#include "support/bbs_files.h"

namespace rv::test {
namespace {

// Draws the two bar rows, 24 and 25, and reads them back from the local screen's cells. Bar
// supplies a caller and at(), which takes columns counted from 1; a test changes that caller
// through setup() before it first calls door(), then draws. The drop file test uses a plain
// harness instead: it writes the file's bytes, lets read_drop_file() fill in the caller, and
// checks both the stored speed and the field drawn from it.
struct Bar : DoorHarness {
  Bar() {
    setup().caller.baud = 2400;
    setup().caller.log_hour = 20;
    // One hour from log-on, not one o'clock: 20 + 1 puts the end at 21:00, which leaves 45 minutes
    // at 20:15.
    setup().caller.limit_hour = 1;
    set_text(setup().caller.name, "Ada Lovelace");
    set_text(setup().caller.city, "London");
    set_text(setup().caller.numbers[0].typed, "415-555-1234");
    set_text(setup().caller.numbers[1].typed, "555-9876");
    setup().caller.level = 20;
  }
  std::string at(int x, int y, std::size_t n) const {
    return screen.row_text(y).substr(static_cast<std::size_t>(x - 1), n);
  }
};

TEST(StatusBar, FieldsAtTheirPositions) {
  Bar b;
  b.clock.advance(15 * 60 * 1000);  // 20:15: 45 minutes left
  b.door().draw_status_bar();
  // The space after the value is part of the check: without it Level 200 would pass too.
  EXPECT_EQ(b.at(1, 24, 9), "Level 20 ");
  EXPECT_EQ(b.at(40, 24, 19), "Home: 415-555-1234 ");
  EXPECT_EQ(b.at(69, 24, 11), "Baud: 2400 ");
  EXPECT_EQ(b.at(1, 25, 13), "Ada Lovelace ");
  EXPECT_EQ(b.at(20, 25, 7), "London ");
  EXPECT_EQ(b.at(40, 25, 15), "Data: 555-9876 ");
  EXPECT_EQ(b.at(69, 25, 9), "Time: 45 ");
  for (int y : {24, 25})
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(b.screen.cell(x, y).attr, 0x70) << x << "," << y;
}

TEST(StatusBar, LaterFieldsOverwriteTheTailOfLongerOnes) {
  Bar b;
  set_text(b.setup().caller.name, std::string(39, 'N'));
  set_text(b.setup().caller.city, std::string(39, 'C'));
  b.door().draw_status_bar();
  // 39 letters from column 1 would reach column 39, but the city starts at column 20, so 19 are
  // left.
  EXPECT_EQ(b.at(1, 25, 19), std::string(19, 'N'));
  EXPECT_EQ(b.at(20, 25, 20), std::string(20, 'C'));  // the city, cut by "Data:"
  EXPECT_EQ(b.at(40, 25, 6), "Data: ");
}

TEST(StatusBar, LevelAbove32767IsShownNegative) {
  Bar b;
  b.setup().caller.level = 40000;
  b.door().draw_status_bar();
  // 40000 - 65536 = -25536, the same 16 bits read as signed.
  EXPECT_EQ(b.at(1, 24, 13), "Level -25536 ");
}

TEST(StatusBar, WidestValuesStayOnTheirRows) {
  Bar b;
  b.setup().caller.baud = kMostCallerBaud;
  b.setup().caller.log_hour = 0;  // 20:00 with a limit ending at 01:00: far in the past
  b.door().draw_status_bar();
  // The label's 6 cells and 6 digits fill columns 69 to 80, so a seventh digit would run off the
  // row.
  EXPECT_EQ(b.at(69, 24, 12), "Baud: 999999");
  EXPECT_EQ(b.at(69, 25, 6), "Time: ");
  EXPECT_EQ(b.at(1, 24, 8), "Level 20");  // nothing scrolled
  EXPECT_EQ(b.at(1, 25, 12), "Ada Lovelace");
}

// The speed as the drop file gives it, however wide: never wrapped negative or to 0 (which
// would make a caller on a COM port a local one), and cut to the field only above 999999.
TEST(StatusBar, SpeedFromEachDropFile) {
  // The speed is a 16-bit word here, so 65535 is the highest case; read as signed, 38400 would be
  // -27136.
  const auto exitinfo = [](std::uint16_t word) {
    DropFile f;
    f.baud = word;
    const std::vector<std::uint8_t> b = drop_file_bytes(f);
    return std::string(b.begin(), b.end());
  };
  // The speed is passed as text, so a case can hold a number too large for 64 bits.
  const auto door_sys = [](const char* speed) {
    sim::DoorSys d;
    d.speed = speed;
    return sim::door_sys(d);
  };
  const auto door32_sys = [](const char* speed) {
    sim::Door32Sys d;
    d.speed = speed;
    return sim::door32_sys(d);
  };
  const auto dorinfo = [](const char* speed) {
    sim::DorInfo d;
    d.speed = speed;
    return sim::dorinfo_def(d);
  };
  const auto chain_txt = [](const char* speed) {
    sim::ChainTxt c;
    c.speed = speed;
    return sim::chain_txt(c);
  };
  struct Case {
    const char* file;
    std::string bytes;
    std::uint32_t baud;
    const char* shown;  // the field's 12 cells, to the screen's edge
  };
  const Case cases[] = {
      {"EXITINFO.BBS", exitinfo(38400), 38400, "Baud: 38400 "},  // Synchronet's word
      {"EXITINFO.BBS", exitinfo(65535), 65535, "Baud: 65535 "},
      {"EXITINFO.BBS", exitinfo(2400), 2400, "Baud: 2400  "},
      {"DOOR.SYS", door_sys("57600"), 57600, "Baud: 57600 "},
      {"DOOR.SYS", door_sys("65536"), 65536, "Baud: 65536 "},
      {"DOOR.SYS", door_sys("99999999999999999999"), kMostCallerBaud, "Baud: 999999"},
      {"DOOR32.SYS", door32_sys("115200"), 115200, "Baud: 115200"},
      {"DOOR32.SYS", door32_sys("1000000"), kMostCallerBaud, "Baud: 999999"},
      {"DORINFO1.DEF", dorinfo("38400 BAUD,N,8,1"), 38400, "Baud: 38400 "},
      {"DORINFO1.DEF", dorinfo("65536 BAUD,N,8,1"), 65536, "Baud: 65536 "},
      {"CHAIN.TXT", chain_txt("65536"), 65536, "Baud: 65536 "},
      {"CHAIN.TXT", chain_txt("921600"), 921600, "Baud: 921600"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so no earlier case's drop file is there to be read.
    DoorHarness h;
    h.dir.write(c.file, c.bytes);
    ASSERT_EQ(h.call([&] { h.door().read_drop_file(); }), std::nullopt) << c.file;
    EXPECT_EQ(h.door().caller().baud, c.baud) << c.file << " " << c.shown;
    h.door().draw_status_bar();
    EXPECT_EQ(h.screen.row_text(24).substr(68, 12), c.shown) << c.file;
  }
}

TEST(StatusBar, ControlBytesInANameAreShownNotObeyed) {
  Bar b;
  set_text(b.setup().caller.name, "A\nB\rC\b");
  b.door().draw_status_bar();
  EXPECT_EQ(b.at(1, 25, 6), "A\nB\rC\b");
  // A newline obeyed on the bottom row would scroll the screen and move this row up.
  EXPECT_EQ(b.at(1, 24, 8), "Level 20");
}

TEST(StatusBar, LaterOutputScrollsAboveTheBar) {
  Bar b;
  b.screen.put("top line");
  b.door().draw_status_bar();
  EXPECT_EQ(b.screen.win_top(), 1);
  EXPECT_EQ(b.screen.win_bottom(), 23);
  EXPECT_EQ(b.screen.cursor_x(), 1);
  EXPECT_EQ(b.screen.cursor_y(), 23);
  EXPECT_EQ(b.screen.attribute(), 0x07);
  // Each line is written on row 23 and its newline scrolls rows 1 to 23 up by one, so line A ends
  // on row 21, line B on row 22, and row 23 is blank.
  b.screen.put("line A\r\nline B\r\n");
  EXPECT_EQ(b.at(1, 21, 6), "line A");
  EXPECT_EQ(b.at(1, 22, 6), "line B");
  EXPECT_EQ(b.at(1, 24, 8), "Level 20");
  EXPECT_EQ(b.screen.cell(1, 23).attr, 0x07);
}

TEST(StatusBar, LocalCallerShowsSpeedZeroAnd35Minutes) {
  Bar b;
  b.setup().caller.baud = 0;
  b.door().draw_status_bar();
  EXPECT_EQ(b.at(69, 24, 8), "Baud: 0 ");
  // At 20:00 the limit of 21:00 would leave 60 minutes; a speed of 0 marks a local caller, who
  // gets 35.
  EXPECT_EQ(b.at(69, 25, 9), "Time: 35 ");
}

}  // namespace
}  // namespace rv::test
