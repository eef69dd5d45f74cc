// The configuration form: layout and colours, the field order, number, text and switch
// fields, the immediate write when PC Pursuit goes off, F2 and the F1 save, checked
// against the bytes of the written file.
#include <gtest/gtest.h>

#include <string>

#include "editor/form_layout.h"
#include "editor/support/editor_harness.h"

namespace rv::test {
namespace {

using namespace keys;

DoorConfig sample() {
  DoorConfig c;
  set_text(c.val_flag[0], "X-?x");
  set_text(c.val_flag[3], "????????");
  c.val_sec = 100;
  set_text(c.init_string, "AT Z");
  set_text(c.dial_string, "ATDT");
  set_text(c.hang_string, "+++XYZ");
  set_text(c.special_string, "AT&N3");
  set_text(c.ld_string, "ATDT1");
  set_text(c.off_string, "ATH1");
  c.port = 1;
  set_text(c.log_file, "C:\\LOG FILE");
  c.log_file[20] = 'k';
  return c;
}

// Screen cell of a place in the form area.
int sx(int x) {
  return x + 4;
}
int sy(int y) {
  return y + 1;
}

struct FormRun {
  EditorHarness h;
  explicit FormRun(const DoorConfig& c) { h.write_config(c); }
  DoorConfig saved() { return h.file_config(); }
};

// Enter on fields 1 to n-1 (none of them opening the pop-up), so field n is next.
void go_to(ProbeKeyboard& kb, int n) {
  for (int i = 1; i < n; ++i) kb.press(Enter);
}

TEST(FormTest, FrameLabelsAndValuesAtTheirPlaces) {
  FormRun r(sample());
  r.h.kb.probe([&] {
    auto& h = r.h;
    EXPECT_EQ(h.at(5, 1, 11), "Version 1.0");
    EXPECT_EQ(h.at(35, 1, 8), "RELLAVOX");
    EXPECT_EQ(h.at(24, 25, 34), " ESC to ABORT  F1 to SAVE and EXIT");
    EXPECT_EQ(h.screen.cell(1, 1).attr, 0x1E);
    EXPECT_EQ(h.screen.cell(80, 25).attr, 0x1E);
    EXPECT_EQ(h.screen.cell(4, 2).attr, 0x1E);  // four columns of frame on the left
    EXPECT_EQ(h.screen.cell(5, 2).attr, 0x0F);  // the form area, black
    EXPECT_EQ(h.screen.cell(75, 24).attr, 0x0F);
    EXPECT_EQ(h.screen.cell(76, 24).attr, 0x1E);  // five on the right
    for (const auto& l : form::kLabels) {
      EXPECT_EQ(h.at(sx(l.x), sy(l.y), static_cast<int>(l.text.size())), l.text);
      EXPECT_EQ(h.screen.cell(sx(l.x), sy(l.y)).attr, 0x0F);
    }
    EXPECT_EQ(h.at(sx(25), sy(2), 2), "1 ");
    EXPECT_EQ(h.at(sx(25), sy(5), 3), "100");
    EXPECT_EQ(h.at(sx(10), sy(7), 12), "C:\\LOG FILE ");
    EXPECT_EQ(h.at(sx(15), sy(9), 5), "X-?x ");
    EXPECT_EQ(h.at(sx(51), sy(9), 8), "????????");
    EXPECT_EQ(h.at(sx(5), sy(12), 4), "AT Z");
    EXPECT_EQ(h.at(sx(5), sy(14), 6), "+++XYZ");
    EXPECT_EQ(h.at(sx(5), sy(20), 5), "AT&N3");
    EXPECT_EQ(h.screen.cell(sx(5), sy(12)).attr, 0x6E);  // values yellow on brown
    EXPECT_EQ(h.screen.cell(sx(9), sy(12)).attr, 0x0F);  // cells behind a value untouched
    // Editing starts at field 1 with the cursor on its first cell.
    EXPECT_EQ(h.screen.cursor_x(), sx(25));
    EXPECT_EQ(h.screen.cursor_y(), sy(2));
  });
  r.h.kb.press(Esc);
  EXPECT_EQ(r.h.ed.run(), 0);
}

TEST(FormTest, SwitchValueOutsideZeroAndOneShowsAsUnknownAndIsKeptByEnter) {
  DoorConfig c = sample();
  c.ld = 7;
  c.dupe = -3;
  FormRun r(c);
  r.h.kb.probe([&] {
    EXPECT_EQ(r.h.at(sx(25), sy(3), 3), "???");
    EXPECT_EQ(r.h.at(sx(25), sy(6), 3), "???");
  });
  r.h.kb.press({Enter, Enter, Enter, Enter, Space, F1});  // keep ld, flip dupe once
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(r.saved().ld, 7);
  EXPECT_EQ(r.saved().dupe, 0);
}

TEST(FormTest, F1InTheMiddleOfAFieldKeepsThatFieldAndSavesTheOthers) {
  FormRun r(sample());
  auto& kb = r.h.kb;
  kb.type("3").press(Enter);   // 1 port
  kb.press({Space, Enter});    // 2 Allow LD flipped
  kb.press(Enter);             // 3 PC Pursuit stays NO
  kb.type("42").press(Enter);  // 4 level: "42" over "100" reads 420
  kb.press(Space).press(F1);   // 5 dupe flipped and left with F1
  EXPECT_EQ(r.h.ed.run(), 0);
  DoorConfig want = sample();
  want.port = 3;
  want.ld = 1;
  want.val_sec = 420;
  want.dupe = 1;
  set_text(want.in_dial, "            ");  // PC Pursuit left at NO: twelve spaces
  set_text(want.pcp_account, "            ");
  set_text(want.pcp_pass, "            ");
  set_text(want.log_file, "C:\\LOG");  // F1 cuts the log path at its first space
  EXPECT_EQ(r.h.file(), bytes_of(want));
}

TEST(FormTest, F1WhileTypingATextKeepsItsOldValue) {
  FormRun r(sample());
  go_to(r.h.kb, 6);
  r.h.kb.type("D:\\NEW").press(F1);
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(text_of(r.saved().log_file), "C:\\LOG");
  EXPECT_EQ(r.saved().log_file[7], 'F');  // the rest of the field as it was
  EXPECT_EQ(r.saved().log_file[20], 'k');
}

TEST(FormTest, NumberFields) {
  struct Case {
    const char* name;
    int field;
    std::int16_t start;
    std::vector<Key> keys;
    std::int16_t want;
  };
  auto ch = [](char c) { return Key::ch(static_cast<std::uint8_t>(c)); };
  const std::vector<Case> cases = {
      {"100, then 2 5 Enter: the third digit stays", 4, 100, {ch('2'), ch('5'), Enter}, 250},
      {"100, then 2 5 space: ends at the space", 4, 100, {ch('2'), ch('5'), Space, Enter}, 25},
      {"1 0 0 0: only three characters count",
       4,
       7,
       {ch('1'), ch('0'), ch('0'), ch('0'), Enter},
       100},
      {"Enter at once keeps the value", 4, 100, {Enter}, 100},
      {"PgDn at once takes the shown value again", 4, 123, {PgDn}, 123},
      {"a minus sign is taken", 4, 5, {ch('-'), ch('9'), Space, Enter}, -9},
      {"letters give 0", 4, 5, {ch('x'), Enter}, 0},
      {"COM port 1, then 2 Enter", 1, 1, {ch('2'), Enter}, 2},
      {"COM port 1, then 1 2 fills the field: 12, no range check", 1, 1, {ch('1'), ch('2')}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorConfig cfg = sample();
    std::int16_t& field = c.field == 1 ? cfg.port : cfg.val_sec;
    field = c.start;
    FormRun r(cfg);
    go_to(r.h.kb, c.field);
    for (Key k : c.keys) r.h.kb.press(k);
    // The field after it is next: a number field's screen shows what was typed.
    r.h.kb.probe([&] { EXPECT_EQ(r.h.ed.select, c.field + 1); });
    r.h.kb.press(F1);
    EXPECT_EQ(r.h.ed.run(), 0);
    EXPECT_EQ(c.field == 1 ? r.saved().port : r.saved().val_sec, c.want);
  }
}

TEST(FormTest, TextFieldLeftAtOnce) {
  {  // Enter keeps the stored text exactly, space and all
    FormRun r(sample());
    go_to(r.h.kb, 11);
    r.h.kb.press({Enter, F1});
    EXPECT_EQ(r.h.ed.run(), 0);
    EXPECT_EQ(text_of(r.saved().init_string), "AT Z");
  }
  {  // PgDn takes it again, cut at its first space
    FormRun r(sample());
    go_to(r.h.kb, 11);
    r.h.kb.press({PgDn, F1});
    EXPECT_EQ(r.h.ed.run(), 0);
    EXPECT_EQ(text_of(r.saved().init_string), "AT");
    EXPECT_EQ(r.saved().init_string[3], 'Z');  // bytes behind the NUL stay
  }
}

TEST(FormTest, TypedTextIsCutAtItsFirstSpaceAndShownAgain) {
  FormRun r(sample());
  go_to(r.h.kb, 12);
  r.h.kb.type("ATH ").press(Enter);
  r.h.kb.probe([&] { EXPECT_EQ(r.h.at(sx(5), sy(14), 6), "ATH YZ"); });
  r.h.kb.press(F1);
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(text_of(r.saved().hang_string), "ATH");
}

TEST(FormTest, FlagMasksTakeAnyEightCharacters) {
  FormRun r(sample());
  go_to(r.h.kb, 8);
  r.h.kb.type("X-?x;<IQ");  // fills field 8; the characters are not keys
  r.h.kb.probe([&] { EXPECT_EQ(r.h.ed.select, 9); });
  r.h.kb.press(F1);
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(text_of(r.saved().val_flag[1]), "X-?x;<IQ");
}

TEST(FormTest, FieldOrderPgUpAndWrapAround) {
  FormRun r(sample());
  auto& kb = r.h.kb;
  auto at_field = [&](int n) {
    kb.probe([&r, n] {
      EXPECT_EQ(r.h.ed.select, n);
      const form::Field& f = form::field(n);
      EXPECT_EQ(r.h.screen.cursor_x(), sx(f.x)) << "field " << n;
      EXPECT_EQ(r.h.screen.cursor_y(), sy(f.y)) << "field " << n;
    });
  };
  at_field(1);
  kb.press(PgUp);
  at_field(16);
  kb.press(PgUp);
  at_field(15);
  kb.press(PgDn);
  at_field(16);
  kb.press(Enter);
  at_field(1);
  for (int n = 2; n <= 16; ++n) {
    kb.press(n - 1 == 4 || n - 1 == 7 ? Down : Enter);  // any ending key moves on
    at_field(n);
  }
  kb.press(Key::ch('I'));  // a typed I is no PgUp: it fills nothing, the field goes on
  kb.press(PgUp);
  at_field(15);
  kb.press(Esc);
  EXPECT_EQ(r.h.ed.run(), 0);
}

TEST(FormTest, SwitchKeys) {
  struct Case {
    Key key;
    bool flips;
  };
  const std::vector<Case> cases = {
      {Space, true},        {Key::ch('Y'), true}, {Key::ch('N'), true}, {Left, true},
      {Right, true},        {Up, true},           {Down, true},         {Home, true},
      {End, true},          {F2, true},           {F3, true},           {Key::ch(';'), true},
      {Key::ch('I'), true}, {Key::ch('Q'), true}, {Key::ch('<'), true}, {Enter, false},
      {PgDn, false},        {PgUp, false},        {F1, false},          {Esc, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.key.code} << (c.key.is_extended() ? " ext" : ""));
    FormRun r(sample());
    r.h.kb.press({Enter, c.key});
    if (c.flips) {
      r.h.kb.probe([&] { EXPECT_EQ(r.h.at(sx(25), sy(3), 3), "YES"); });
      r.h.kb.press(F1);
    } else if (!(c.key == F1 || c.key == Esc)) {
      r.h.kb.press(F1);
    }
    EXPECT_EQ(r.h.ed.run(), 0);
    EXPECT_EQ(r.h.ed.config1.ld, c.flips ? 1 : 0);
  }
}

TEST(FormTest, SwitchFlipsBackAndForth) {
  FormRun r(sample());
  r.h.kb.press({Enter, Space, Space, Space, Enter, F1});
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(r.saved().ld, 1);
}

TEST(FormTest, F2TakesTheFieldAndDrawsTheFormAnew) {
  FormRun r(sample());
  go_to(r.h.kb, 12);
  r.h.kb.type("ATH ").press(F2);
  r.h.kb.probe([&] {
    EXPECT_EQ(r.h.ed.select, 1);
    EXPECT_EQ(r.h.at(sx(5), sy(14), 6), "ATH   ");  // drawn anew from the working copy
    EXPECT_EQ(r.h.screen.cell(sx(8), sy(14)).attr, 0x0F);
    EXPECT_EQ(r.h.screen.cursor_y(), sy(2));
    EXPECT_EQ(r.h.file(), bytes_of(sample()));  // nothing written
  });
  r.h.kb.press(Esc);
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(text_of(r.h.ed.config1.hang_string), "ATH");
  EXPECT_EQ(r.h.file(), bytes_of(sample()));
}

DoorConfig with_pcp() {
  DoorConfig c = sample();
  c.pcp = 1;
  set_text(c.in_dial, "5551234");
  set_text(c.pcp_account, "ACCT77");
  set_text(c.pcp_pass, "SECRET1");
  c.pcp_pass[13] = 'e';
  return c;
}

TEST(FormTest, PcPursuitSwitchedOffWritesAtOnceWithTwelveSpaceTexts) {
  FormRun r(with_pcp());
  r.h.count_writes();
  DoorConfig want = with_pcp();
  want.pcp = 0;
  set_text(want.in_dial, "            ");
  set_text(want.pcp_account, "            ");
  set_text(want.pcp_pass, "            ");
  want.port = 4;
  r.h.kb.type("4").press(Enter).press(Enter).press(Space).press(Enter);
  r.h.kb.probe([&] {
    EXPECT_EQ(r.h.writes, 1);
    EXPECT_EQ(r.h.file(), bytes_of(want));  // log path as it was, uncut
    EXPECT_EQ(r.h.ed.select, 4);
  });
  // Back to the switch: on and off again writes nothing more.
  r.h.kb.press({PgUp, Space, Space, Enter});
  r.h.kb.probe([&] { EXPECT_EQ(r.h.writes, 1); });
  r.h.kb.press(Esc);
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(r.h.writes, 1);
  EXPECT_EQ(r.h.file(), bytes_of(want));
  EXPECT_EQ(EditorHarness::text_of_cells(r.h.clock.pauses.back().screen, 27, 13, 29),
            "NEW DATA NOT SAVED... EXITING");
}

TEST(FormTest, PcPursuitOffWriteThatFailsIsShownAndTriedAgainNextTime) {
  FormRun r(with_pcp());
  r.h.count_writes();
  r.h.fail_reason = "cannot write x: Input/output error";
  r.h.kb.press({Enter, Enter, Space, Enter});
  r.h.kb.probe([&] {
    EXPECT_EQ(r.h.at(5, 24, 45), "NOT SAVED: cannot write x: Input/output error");
    EXPECT_EQ(r.h.file(), bytes_of(with_pcp()));
    r.h.fail_reason.clear();
  });
  r.h.kb.press({PgUp, Enter});  // switch left at NO again: the write is tried again
  r.h.kb.probe([&] {
    EXPECT_EQ(r.h.writes, 2);
    EXPECT_EQ(r.h.file_config().pcp, 0);
    EXPECT_EQ(r.h.at(5, 24, 10), "          ");  // the notice is gone
  });
  r.h.kb.press(Esc);
  EXPECT_EQ(r.h.ed.run(), 0);
}

TEST(FormTest, PcPursuitLeftAtYesOpensThePopupWhateverTheKey) {
  for (Key k : {Enter, PgDn, Esc, F1}) {
    SCOPED_TRACE(int{k.code});
    FormRun r(with_pcp());
    r.h.count_writes();
    r.h.kb.press({Enter, Enter, k});
    r.h.kb.probe([&] {
      EXPECT_EQ(r.h.at(25 + 7, 7 + 1, 15), "PC Pursuit Data");
      EXPECT_EQ(r.h.screen.cursor_y(), 7 + 5);  // at the box's first field
    });
    r.h.kb.press(Esc);  // closes the box
    r.h.kb.probe([&] {
      EXPECT_EQ(r.h.ed.select, 4);
      EXPECT_EQ(r.h.writes, 0);
    });
    r.h.kb.press(Esc);
    EXPECT_EQ(r.h.ed.run(), 0);
    EXPECT_EQ(r.h.file(), bytes_of(with_pcp()));
  }
}

}  // namespace
}  // namespace rv::test
