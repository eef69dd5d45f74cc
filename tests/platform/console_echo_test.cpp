// Standard output shown on the screen model and kept as text.
#include "common/protocol/console_echo.h"

#include <gtest/gtest.h>

#include <string>

namespace rv {
namespace {

// Feeds bytes through a ConsoleEcho and checks its two outputs apart: the cells of the screen
// model and the text its callback appends to kept. The members are built in the order they are
// declared, so echo must stay last: its initialiser uses screen, and its callback writes to kept.
// The fixture is new for each test, so a half-read sequence or a moved cursor never carries over.
class ConsoleEchoTest : public ::testing::Test {
 protected:
  Screen screen;
  std::string kept;
  ConsoleEcho echo{screen, [this](std::string_view s) { kept.append(s); }};
};

TEST_F(ConsoleEchoTest, TextLandsAtTheCursorAndIsKeptAsUtf8) {
  screen.gotoxy(5, 3);
  // The LF moves from row 3 to row 4 and the CR to column 1. The screen keeps the raw code page
  // 437 bytes; kept gets them as UTF-8.
  echo.write("\n\rNO CONFIG \x82t\xE1!\n\r");
  EXPECT_EQ(screen.row_text(4).substr(0, 15), std::string("NO CONFIG \x82t\xE1! "));
  EXPECT_EQ(kept,
            "\n\rNO CONFIG ét"
            "ß!\n\r");
}

TEST_F(ConsoleEchoTest, ClearSequenceClearsTheWholeScreenAndKeepsWindowAndColours) {
  screen.put("top line");
  screen.window(10, 5, 40, 10);
  screen.textcolor(14);
  screen.textbackground(1);
  screen.clrscr();
  screen.put("in window");
  echo.write("\033[2J");
  for (int y = 1; y <= Screen::kRows; ++y) {
    EXPECT_EQ(screen.row_text(y), std::string(80, ' ')) << "row " << y;
    EXPECT_EQ(screen.cell(20, y).attr, 0x07) << "row " << y;
  }
  EXPECT_EQ(screen.win_left(), 10);
  EXPECT_EQ(screen.win_bottom(), 10);
  EXPECT_EQ(screen.foreground(), 14);
  EXPECT_EQ(screen.background(), 1);
  EXPECT_EQ(kept, "");
}

TEST_F(ConsoleEchoTest, OtherSequencesAreNeitherDrawnNorKept) {
  // ESC [2;2J also ends in J but must not clear, or "abcd" would be gone from row 1.
  echo.write("a\033[1;33mb\033[Hc\033[?25ld\033[2;2Je\033(Bf");
  EXPECT_EQ(screen.row_text(1).substr(0, 7), "abcdef ");
  EXPECT_EQ(kept, "abcdef");
}

TEST_F(ConsoleEchoTest, SequenceSplitOverWrites) {
  echo.write("x\033");
  echo.write("[");
  echo.write("2");
  echo.write("Jy");
  EXPECT_EQ(screen.row_text(1).substr(0, 3), "y  ");
  EXPECT_EQ(kept, "xy");
}

TEST_F(ConsoleEchoTest, ControlBytesActOnTheScreenOnly) {
  echo.write(
      "ab\x07\x08"
      "c");
  EXPECT_EQ(screen.beeps(), 1);
  EXPECT_EQ(screen.row_text(1).substr(0, 3), "ac ");
  EXPECT_EQ(kept, "abc");
}

TEST_F(ConsoleEchoTest, HugeParameterStaysBounded) {
  echo.write("\033[" + std::string(5000, '9') + "Jz");
  EXPECT_EQ(kept, "z");
}

}  // namespace
}  // namespace rv
