// The texts the terminal leaves around its curses screen: the last screen as plain text,
// and the too-small notice wrapped at word boundaries.
#include "common/protocol/terminal_notes.h"

#include <gtest/gtest.h>

namespace rv::test {
namespace {

TEST(ScreenAsText, RowsFromFirstToLastShownTrailingBlanksCut) {
  Screen s;
  s.gotoxy(1, 3);
  s.put("USERS.BBS file not found, Aborting....");
  s.gotoxy(5, 5);
  s.put("x");
  EXPECT_EQ(screen_as_text(s, true), "USERS.BBS file not found, Aborting....\n\n    x\n");
}

TEST(ScreenAsText, BlankScreenGivesNothing) {
  Screen s;
  EXPECT_EQ(screen_as_text(s, true), "");
}

TEST(ScreenAsText, GlyphsAsUtf8OrQuestionMarksWithoutIt) {
  Screen s;
  s.put("\xC9\xCD\xBB");  // box corners and line of code page 437
  EXPECT_EQ(screen_as_text(s, true), "\u2554\u2550\u2557\n");
  EXPECT_EQ(screen_as_text(s, false), "???\n");
}

TEST(WrapWords, NeverBreaksAWordThatFitsALine) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"needs a terminal of 80 x 25", 12, {"needs a", "terminal of", "80 x 25"}},
      {"needs a terminal", 16, {"needs a terminal"}},
      {"  spaced   out  ", 6, {"spaced", "out"}},
      {"resize-window", 5, {"resiz", "e-win", "dow"}},  // longer than a line: cut
      {"a b", 0, {}},
      {"", 10, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_words(c.text, c.width), c.lines) << c.text;
}

TEST(TooSmallNotice, SaysTheSizeHowToGetEightyByTwentyFiveAndTheHint) {
  for (int cols : {20, 40, 79, 200}) {
    auto lines = too_small_notice(cols, 24, "ESC leaves.");
    std::string all;
    for (const std::string& l : lines) {
      EXPECT_LE(static_cast<int>(l.size()), cols);
      all += l + " ";
    }
    EXPECT_NE(all.find("this one is " + std::to_string(cols) + " x 24."), std::string::npos);
    EXPECT_NE(all.find("resize-window -x 80 -y 25"), std::string::npos) << all;
    EXPECT_NE(all.find("\\e[8;25;80t"), std::string::npos);
    EXPECT_TRUE(all.ends_with(" ESC leaves. ")) << all;
  }
}

}  // namespace
}  // namespace rv::test
