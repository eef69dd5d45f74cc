// The sysop's status bar: each field at its place, the widest values, control bytes in a
// name, and output scrolling above it.
#include <gtest/gtest.h>

#include "harness/door_harness.h"

namespace rv::test {
namespace {

struct Bar : DoorHarness {
  Bar() {
    setup().caller.baud = 2400;
    setup().caller.log_hour = 20;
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

TEST(Sysop, FieldsAtTheirPositions) {
  Bar b;
  b.clock.advance(15 * 60 * 1000);  // 20:15: 45 minutes left
  b.door().draw_status_bar();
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

TEST(Sysop, LaterFieldsOverwriteTheTailOfLongerOnes) {
  Bar b;
  set_text(b.setup().caller.name, std::string(39, 'N'));
  set_text(b.setup().caller.city, std::string(39, 'C'));
  b.door().draw_status_bar();
  EXPECT_EQ(b.at(1, 25, 19), std::string(19, 'N'));
  EXPECT_EQ(b.at(20, 25, 20), std::string(20, 'C'));  // the city, cut by "Data:"
  EXPECT_EQ(b.at(40, 25, 6), "Data: ");
}

TEST(Sysop, LevelAbove32767IsShownNegative) {
  Bar b;
  b.setup().caller.level = 40000;
  b.door().draw_status_bar();
  EXPECT_EQ(b.at(1, 24, 13), "Level -25536 ");
}

TEST(Sysop, WidestValuesStayOnTheirRows) {
  Bar b;
  b.setup().caller.baud = -32768;
  b.setup().caller.log_hour = 0;  // 20:00 with a limit ending at 01:00: far in the past
  b.door().draw_status_bar();
  EXPECT_EQ(b.at(69, 24, 12), "Baud: -32768");
  EXPECT_EQ(b.at(69, 25, 6), "Time: ");
  EXPECT_EQ(b.at(1, 24, 8), "Level 20");  // nothing scrolled
  EXPECT_EQ(b.at(1, 25, 12), "Ada Lovelace");
}

TEST(Sysop, ControlBytesInANameAreShownNotObeyed) {
  Bar b;
  set_text(b.setup().caller.name, "A\nB\rC\b");
  b.door().draw_status_bar();
  EXPECT_EQ(b.at(1, 25, 6), "A\nB\rC\b");
  EXPECT_EQ(b.at(1, 24, 8), "Level 20");
}

TEST(Sysop, LaterOutputScrollsAboveTheBar) {
  Bar b;
  b.screen.put("top line");
  b.door().draw_status_bar();
  EXPECT_EQ(b.screen.win_top(), 1);
  EXPECT_EQ(b.screen.win_bottom(), 23);
  EXPECT_EQ(b.screen.cursor_x(), 1);
  EXPECT_EQ(b.screen.cursor_y(), 23);
  EXPECT_EQ(b.screen.attribute(), 0x07);
  b.screen.put("line A\r\nline B\r\n");
  EXPECT_EQ(b.at(1, 21, 6), "line A");
  EXPECT_EQ(b.at(1, 22, 6), "line B");
  EXPECT_EQ(b.at(1, 24, 8), "Level 20");
  EXPECT_EQ(b.screen.cell(1, 23).attr, 0x07);
}

TEST(Sysop, LocalCallerShowsSpeedZeroAnd35Minutes) {
  Bar b;
  b.setup().caller.baud = 0;
  b.door().draw_status_bar();
  EXPECT_EQ(b.at(69, 24, 8), "Baud: 0 ");
  EXPECT_EQ(b.at(69, 25, 9), "Time: 35 ");
}

}  // namespace
}  // namespace rv::test
