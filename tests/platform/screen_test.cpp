// The screen model: window, wrap and scroll, colours, control bytes, saved rectangles and
// the observer.
#include "common/platform/screen.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

std::string trimmed(const std::string& s) {
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(Screen, WindowConfinesOutputAndPositionsAreRelative) {
  Screen s;
  s.window(10, 5, 20, 7);
  s.gotoxy(2, 2);
  s.put("ab");
  EXPECT_EQ(s.cell(11, 6).ch, 'a');
  EXPECT_EQ(s.cell(12, 6).ch, 'b');
  EXPECT_EQ(s.where_x(), 4);
  EXPECT_EQ(s.where_y(), 2);
  // Positions outside the window are ignored; so is an impossible window.
  s.gotoxy(12, 1);
  EXPECT_EQ(s.where_x(), 4);
  s.window(30, 1, 20, 5);
  EXPECT_EQ(s.win_left(), 10);
}

TEST(Screen, WrapsAtTheRightEdgeAndScrollsInsideTheWindowOnly) {
  Screen s;
  s.gotoxy(1, 1);
  s.put("outside");
  s.window(5, 3, 9, 4);  // 5 columns, 2 rows
  s.put("12345678");
  EXPECT_EQ(s.text(5, 3, 9, 4), "12345\n678  ");
  s.put("9ABCDE");  // fills row 2, wraps: the window scrolls
  EXPECT_EQ(s.text(5, 3, 9, 4), "6789A\nBCDE ");
  EXPECT_EQ(trimmed(s.row_text(1)), "outside");
  EXPECT_EQ(s.cell(4, 3).ch, ' ');
  EXPECT_EQ(s.cell(10, 3).ch, ' ');
}

TEST(Screen, ControlBytesActAsOnThePcConsole) {
  Screen s;
  s.window(3, 2, 12, 4);
  s.put("abc\b\bX");  // BS moves left without erasing
  EXPECT_EQ(trimmed(s.text(3, 2, 12, 2)), "aXc");
  s.put("\r");  // CR: first column of the window
  EXPECT_EQ(s.where_x(), 1);
  s.put("\b\b");  // BS never passes the window's left edge
  EXPECT_EQ(s.cursor_x(), 3);
  s.gotoxy(4, 1);
  s.put("\n");  // LF: one row down, same column
  EXPECT_EQ(s.where_x(), 4);
  EXPECT_EQ(s.where_y(), 2);
  s.put("\a\a");
  EXPECT_EQ(s.beeps(), 2);
  EXPECT_EQ(s.cell(6, 3).ch, ' ') << "BEL draws nothing";
  s.gotoxy(1, 3);
  s.put("last\n");  // LF on the bottom row scrolls the window
  EXPECT_EQ(trimmed(s.text(3, 3, 12, 3)), "last");
  EXPECT_EQ(s.where_y(), 3);
}

TEST(Screen, ColoursAndClear) {
  Screen s;
  s.textcolor(14);
  s.textbackground(9);  // only the low three bits count: blue
  EXPECT_EQ(s.foreground(), 14);
  EXPECT_EQ(s.background(), 1);
  s.window(1, 24, 80, 25);
  s.clrscr();
  EXPECT_EQ(s.cell(1, 24).attr, 0x1E);
  EXPECT_EQ(s.cell(80, 25).attr, 0x1E);
  EXPECT_EQ(s.cell(1, 23).attr, 0x07) << "clear stays inside the window";
  s.put("\xE1");
  EXPECT_EQ(s.cell(1, 24), (Cell{0xE1, 0x1E}));
  s.textbackground(-8);  // -8 has low bits 0: black
  EXPECT_EQ(s.background(), 0);
}

TEST(Screen, SaveAndRestoreARectangleOverAnyContent) {
  Screen s;
  s.textcolor(15);
  s.textbackground(4);
  for (int y = 1; y <= 25; ++y) {
    s.gotoxy(1, y);
    s.cprintf("row %02d ", y);
  }
  Screen before = s;
  auto saved = s.gettext(1, 1, 80, 25);
  ASSERT_EQ(saved.size(), 2000u);
  s.window(25, 7, 55, 19);
  s.textbackground(1);
  s.clrscr();
  s.put("PC Pursuit Data");
  s.window(1, 1, 80, 25);
  s.puttext(1, 1, 80, 25, saved);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(s.cell(x, y), before.cell(x, y)) << x << "," << y;
  // A smaller rectangle restores only itself.
  auto part = s.gettext(2, 2, 4, 3);
  EXPECT_EQ(part.size(), 6u);
  s.clrscr();
  s.puttext(2, 2, 4, 3, part);
  EXPECT_EQ(s.cell(2, 2), before.cell(2, 2));
  EXPECT_EQ(s.cell(1, 2).ch, ' ');
}

TEST(Screen, ObserverHearsChangesAndBeeps) {
  struct Counter : ScreenObserver {
    int changes = 0, beeps = 0;
    void screen_changed() override { ++changes; }
    void beep() override { ++beeps; }
  } counter;
  Screen s;
  s.set_observer(&counter);
  s.put("x\a");
  s.clrscr();
  EXPECT_EQ(counter.changes, 2);
  EXPECT_EQ(counter.beeps, 1);
}

}  // namespace
}  // namespace rv
