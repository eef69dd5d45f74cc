// The field entry editor on the screen model with a scripted keyboard: overtype, the
// extended keys, the line-end rule and the word wrap, masked drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/support/editor_harness.h"

namespace rv::test {
namespace {

using namespace keys;

constexpr int kX = 11, kY = 5;  // the field's first cell (screen = window coordinates here)

struct Outcome {
  std::string buffer;  // entry_text[0 .. entry_length], NUL shown as '|'
  int changed;
  Key ending;
  std::string cells;  // the field's rectangle on the screen, rows joined by '\n'
};

std::vector<Key> chars(std::string_view s) {
  std::vector<Key> out;
  for (char c : s) out.push_back(Key::ch(static_cast<std::uint8_t>(c)));
  return out;
}

std::vector<Key> cat(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Fills the screen with dots (to see cells left alone), prepares entry_text the way the form
// does (clear_entry_text, then the value), shows it and edits it with the given keys.
Outcome run(EditorHarness& h, std::string_view value, int line_length, int entry_length,
            const std::vector<Key>& keys, bool masked = false) {
  h.screen.puttext(1, 1, 80, 25, std::vector<Cell>(80 * 25, Cell{'.', 0x07}));
  Editor& e = h.ed;
  e.pos_x = kX, e.pos_y = kY;
  e.line_length = line_length, e.entry_length = entry_length;
  e.changed = 0;
  e.masked = masked;
  e.clear_entry_text(entry_length);
  std::memcpy(e.entry_text.data(), value.data(), value.size());
  e.entry_text[value.size()] = '\0';
  e.recall_entry();
  for (Key k : keys) h.kb.press(k);
  e.edit_entry();
  EXPECT_EQ(h.kb.pending(), 0u) << "keys left over: the entry ended early";
  Outcome o;
  for (int i = 0; i <= entry_length; ++i)
    o.buffer.push_back(e.entry_text[i] ? e.entry_text[i] : '|');
  o.changed = e.changed;
  o.ending = e.key_extended ? Key::ext(static_cast<std::uint8_t>(e.key_type))
                            : Key::ch(static_cast<std::uint8_t>(e.key_type));
  int lines = (entry_length + line_length - 1) / line_length;
  o.cells = h.screen.text(kX, kY, kX + line_length - 1, kY + lines - 1);
  return o;
}

TEST(FieldEditorTest, EdgeCases) {
  struct Case {
    const char* name;
    std::string value;
    int line_length, entry_length;
    std::vector<Key> keys;
    Outcome want;
  };
  const std::vector<Case> cases = {
      {"empty value, Enter first: nothing taken",
       "",
       10,
       10,
       {Enter},
       {"|        ||", 0, Enter, ".........."}},
      {"ATZ, X then Enter overtypes",
       "ATZ",
       10,
       10,
       {Key::ch('X'), Enter},
       {"XTZ|     ||", 1, Enter, "XTZ......."}},
      {"ATZ, A T space Enter keeps what follows",
       "ATZ",
       10,
       10,
       cat(chars("AT "), {Enter}),
       {"AT |     ||", 1, Enter, "AT ......."}},
      {"length 2 ends when full, ending key is the character",
       "",
       2,
       2,
       chars("12"),
       {"12|", 1, Key::ch('2'), "12"}},
      {"a ';' filling the field is a character, not F1",
       "",
       2,
       2,
       chars("1;"),
       {"1;|", 1, Key::ch(';'), "1;"}},
      {"PgDn first: changed, buffer unchanged",
       "ATZ",
       10,
       10,
       {PgDn},
       {"ATZ|     ||", 1, PgDn, "ATZ......."}},
      {"typing then ESC: not taken, still on screen",
       "ATZ",
       10,
       10,
       {Key::ch('Q'), Esc},
       {"QTZ|     ||", 0, Esc, "QTZ......."}},
      {"typing then F1: not taken, still on screen",
       "ATZ",
       10,
       10,
       {Key::ch('Q'), F1},
       {"QTZ|     ||", 0, F1, "QTZ......."}},
      {"Right stops on the end of the text",
       "AB",
       10,
       10,
       {Right, Right, Right, Right, Key::ch('X'), Enter},
       {"ABX      ||", 1, Enter, "ABX......."}},
      {"Right over the last cell ends with that character",
       "AB",
       2,
       2,
       {Right, Right},
       {"AB|", 1, Key::ch('B'), "AB"}},
      {"Left and Backspace at the first cell do nothing",
       "AB",
       10,
       10,
       {Left, Bs, Key::ch('X'), Enter},
       {"XB|      ||", 1, Enter, "XB........"}},
      {"Backspace after A B blanks the B and stays there",
       "",
       10,
       10,
       {Key::ch('A'), Key::ch('B'), Bs, Key::ch('C'), Enter},
       {"AC       ||", 1, Enter, "AC........"}},
      {"Left redraws unchanged and steps back",
       "ABC",
       10,
       10,
       {Right, Right, Left, Key::ch('x'), Enter},
       {"AxC|     ||", 1, Enter, "AxC......."}},
      {"Up in a one-line field does nothing",
       "AB",
       10,
       10,
       {Up, Key::ch('Z'), Enter},
       {"ZB|      ||", 1, Enter, "ZB........"}},
      {"Down in a one-line field ends the entry",
       "AB",
       10,
       10,
       {Down},
       {"AB|      ||", 1, Down, "AB........"}},
      {"Home, End, PgUp, F2 end the entry",
       "AB",
       10,
       10,
       {Key::ch('x'), Home},
       {"xB|      ||", 1, Home, "xB........"}},
      {"other extended keys do nothing",
       "AB",
       10,
       10,
       {F5, Del, Key::ch('y'), End},
       {"yB|      ||", 1, End, "yB........"}},
      {"a value longer than the field is shown and kept only up to its length",
       "ABCDEFGH",
       5,
       5,
       {Enter},
       {"ABCDE|", 0, Enter, "ABCDE"}},
      {"code 255 is stored like any character",
       "",
       3,
       3,
       {Key::ch(255), Key::ch('A'), Enter},
       {"\xff"
        "A||",
        1, Enter,
        "\xff"
        "A."}},
      {"control characters are stored and drawn in place",
       "",
       4,
       4,
       {Key::ch(10), Key::ch(7), Key::ch('Z'), Enter},
       {"\n\aZ||", 1, Enter, "\n\aZ."}},
      {"eleven characters wrap the word into the second line",
       "",
       10,
       20,
       cat(chars("HELLO WORLD"), {Enter}),
       {"HELLO     WORLD    ||", 1, Enter, "HELLO     \nWORLD....."}},
      {"a space at the line end goes on at the next line",
       "",
       5,
       10,
       cat(chars("ABCD EF"), {Enter}),
       {"ABCD EF  ||", 1, Enter, "ABCD \nEF..."}},
      {"a full line without a space goes on at the next line",
       "",
       5,
       10,
       cat(chars("ABCDEFG"), {Enter}),
       {"ABCDEFG  ||", 1, Enter, "ABCDE\nFG..."}},
      {"the wrap stops at the field's length",
       "",
       10,
       13,
       chars("A BCDEFGHI"),
       {"A    EFGHIBCD|", 1, Key::ch('I'), "A    EFGHI\nBCD......."}},
      {"Enter moves to the next line, and from the last line ends",
       "ABCDEFGH",
       4,
       8,
       {Enter, Key::ch('x'), Enter},
       {"ABCDxFGH|", 0, Enter, "ABCD\nxFGH"}},
      {"Left wraps back to the line above; Up and Down move between lines",
       "ABCDEFGH",
       4,
       8,
       {Down, Left, Key::ch('3'), Key::ch('1'), Up, Key::ch('2'), Down, Down},
       {"A2C31FGH|", 1, Down, "A2C3\n1FGH"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorHarness h;
    Outcome got = run(h, c.value, c.line_length, c.entry_length, c.keys);
    EXPECT_EQ(got.buffer, c.want.buffer);
    EXPECT_EQ(got.changed, c.want.changed);
    EXPECT_EQ(got.ending, c.want.ending);
    EXPECT_EQ(got.cells, c.want.cells);
  }
}

TEST(FieldEditorTest, WordWrapCarriesTheWordWhenTheTenthCharacterFillsTheLine) {
  EditorHarness h;
  // The screen right after the third L, before the D is typed.
  h.kb.type("HELLO WORL").probe([&h] {
    EXPECT_EQ(h.screen.text(kX, kY, kX + 9, kY + 1), "HELLO     \nWORL......");
    EXPECT_EQ(h.ed.e_pos, 14);
    EXPECT_EQ(h.screen.cursor_x(), kX + 4);
    EXPECT_EQ(h.screen.cursor_y(), kY + 1);
  });
  Outcome o = run(h, "", 10, 20, {Key::ch('D'), Enter});
  EXPECT_EQ(o.cells, "HELLO     \nWORLD.....");
}

TEST(FieldEditorTest, EveryEndingKeyOfTheFirstTableEndsTheEntry) {
  for (Key k : {F2, F3, Key::ext(scan::F4), Home, PgUp, End, PgDn}) {
    SCOPED_TRACE(int{k.code});
    EditorHarness h;
    Outcome o = run(h, "AB", 10, 10, {Key::ch('x'), k});
    EXPECT_EQ(o.ending, k);
    EXPECT_EQ(o.changed, 1);
    EXPECT_EQ(o.buffer, "xB|      ||");
  }
}

TEST(FieldEditorTest, MaskedFieldNeverShowsItsCharacters) {
  EditorHarness h;
  Outcome o =
      run(h, "SECRET", 13, 13, {Key::ch('p'), Key::ch('w'), Bs, Left, Right, Key::ch('q'), Enter},
          /*masked=*/true);
  EXPECT_EQ(o.buffer.substr(0, 6), "pqCRET");
  EXPECT_EQ(o.cells, "******.......");
  for (char c : std::string_view("SECRETpwq"))
    EXPECT_EQ(h.screen.text(1, 1, 80, 25).find(c), std::string::npos) << c;
}

TEST(FieldEditorTest, ShowingAValueLeavesCellsBehindItAndTheEndingKeyAlone) {
  EditorHarness h;
  h.screen.puttext(1, 1, 80, 25, std::vector<Cell>(80 * 25, Cell{'.', 0x07}));
  Editor& e = h.ed;
  e.key_type = scan::PgUp;
  e.key_extended = true;
  e.fground = 14, e.bground = 6;
  e.pos_x = kX, e.pos_y = kY, e.line_length = e.entry_length = 6;
  e.clear_entry_text(6);
  std::memcpy(e.entry_text.data(), "AB\bC", 5);  // a stored backspace is shown, not obeyed
  e.recall_entry();
  EXPECT_EQ(h.screen.text(kX, kY, kX + 5, kY), "AB\bC..");
  EXPECT_EQ(h.screen.cell(kX, kY).attr, 0x6E);
  EXPECT_EQ(h.screen.cell(kX + 4, kY).attr, 0x07);
  EXPECT_EQ(std::string_view(e.entry_text.data(), 4), "AB\bC");
  EXPECT_TRUE(e.ended_by_scan(scan::PgUp));
}

TEST(FieldEditorTest, ClearAndStrip) {
  EditorHarness h;
  Editor& e = h.ed;
  e.clear_entry_text(4);
  EXPECT_EQ(std::string(e.entry_text.data(), 4), std::string("   \0", 4));
  e.clear_entry_text(1000);  // bounded by the buffer
  EXPECT_EQ(e.entry_text[298], ' ');
  EXPECT_EQ(e.entry_text[299], '\0');
  for (auto [text, want] : {std::pair{"AT Z", "AT"}, {"A\nB", "A"}, {"A\rB", "A\rB"}, {"", ""}}) {
    e.clear_entry_text(20);
    std::strcpy(e.entry_text.data(), text);
    e.strip_entry_text();
    EXPECT_STREQ(e.entry_text.data(), want);
  }
}

}  // namespace
}  // namespace rv::test
