// The PC Pursuit pop-up: the box over the form, its three fields and their order, the
// masked password, and the screen put back cell for cell.
#include <gtest/gtest.h>

#include <string>

#include "editor/support/editor_harness.h"

namespace rv::test {
namespace {

using namespace keys;

DoorConfig with_pcp() {
  DoorConfig c;
  c.port = 1;
  c.pcp = 1;
  set_text(c.init_string, "ATZ");
  set_text(c.in_dial, "5551234");
  set_text(c.pcp_account, "ACCT77");
  set_text(c.pcp_pass, "SECRET1");
  return c;
}

// Screen row of a box row; screen column of a box column.
int bx(int x) {
  return x + 24;
}
int by(int y) {
  return y + 6;
}

struct PopupRun {
  EditorHarness h;
  PopupRun() {
    h.write_config(with_pcp());
    h.count_writes();
  }
  // Fields 1 and 2 with Enter; the switch waits for its key (showing YES).
  void to_switch() { h.kb.press({Enter, Enter}); }
  void open() {
    to_switch();
    h.kb.press(Enter);
  }
  // Which field of the box waits for a key, by the cursor's row.
  void expect_box_field(int n) {
    h.kb.probe([this, n] {
      EXPECT_EQ(h.screen.cursor_y(), by(3 + 3 * n)) << "box field " << n;
      EXPECT_EQ(h.screen.cursor_x(), bx(2));
    });
  }
  void expect_form_field(int n) {
    h.kb.probe([this, n] { EXPECT_EQ(h.ed.select, n); });
  }
};

TEST(PcpPopupTest, BoxLayoutAndColours) {
  PopupRun r;
  r.open();
  r.h.kb.probe([&] {
    auto& h = r.h;
    EXPECT_EQ(h.at(bx(8), by(2), 15), "PC Pursuit Data");
    EXPECT_EQ(h.at(bx(2), by(5), 23), "Local PC Pursuit INDIAL");
    EXPECT_EQ(h.at(bx(2), by(8), 25), "PC Pursuit Account Number");
    EXPECT_EQ(h.at(bx(2), by(11), 19), "PC Pursuit Password");
    EXPECT_EQ(h.at(bx(2), by(6), 8), "5551234 ");
    EXPECT_EQ(h.at(bx(2), by(9), 7), "ACCT77 ");
    EXPECT_EQ(h.at(bx(2), by(12), 8), "******* ");
    EXPECT_EQ(h.screen.cell(bx(8), by(2)).attr, 0x1F);  // white on blue
    EXPECT_EQ(h.screen.cell(bx(2), by(6)).attr, 0x1E);  // values yellow on blue
    EXPECT_EQ(h.screen.cell(25, 7).attr, 0x1F);         // the box's corners
    EXPECT_EQ(h.screen.cell(55, 19).attr, 0x1F);
    EXPECT_EQ(h.screen.cell(56, 19).attr, 0x0F);  // the form beside it
  });
  r.h.kb.press({Esc, Esc});
  EXPECT_EQ(r.h.ed.run(), 0);
}

TEST(PcpPopupTest, EscAtOnceRestoresTheScreenCellForCell) {
  PopupRun r;
  std::vector<Cell> before;
  r.to_switch();
  r.h.kb.probe([&] { before = r.h.cells(); });
  r.h.kb.press({Enter, Esc});
  r.h.kb.probe([&] {
    EXPECT_EQ(r.h.ed.select, 4);
    EXPECT_TRUE(r.h.cells() == before);
  });
  r.h.kb.press(Esc);
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(r.h.ed.config1, with_pcp());
  EXPECT_EQ(r.h.writes, 0);
}

TEST(PcpPopupTest, PasswordIsNeverReadableOnScreen) {
  PopupRun r;
  r.open();
  auto no_password = [&](std::string_view secret) {
    r.h.kb.probe([&r, secret] {
      std::string all = r.h.screen.text(1, 1, 80, 25);
      EXPECT_EQ(all.find(secret), std::string::npos);
      EXPECT_EQ(r.h.at(bx(2), by(12), 13).find_first_not_of("* "), std::string::npos);
    });
  };
  no_password("SECRET1");
  r.h.kb.press(PgUp);  // field 1 to field 3
  r.expect_box_field(3);
  r.h.kb.type("NEWPW");
  no_password("NEWPW");
  r.h.kb.press({Space, Enter});  // the space ends the value; the box closes after field 3
  r.expect_form_field(4);
  r.h.kb.press(F1);
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(text_of(r.h.file_config().pcp_pass), "NEWPW");
}

TEST(PcpPopupTest, FieldOrderInsideTheBox) {
  PopupRun r;
  r.open();
  r.expect_box_field(1);
  r.h.kb.press(PgUp);
  r.expect_box_field(3);
  r.h.kb.press(Key::ext(scan::Home));  // any other ending key after field 3 closes the box
  r.expect_form_field(4);
  r.h.kb.press({PgUp, Enter});  // back to the switch, YES again: the box opens anew
  r.expect_box_field(1);
  r.h.kb.press(Down);
  r.expect_box_field(2);
  r.h.kb.press(PgUp);
  r.expect_box_field(1);
  r.h.kb.press(Enter);
  r.expect_box_field(2);
  r.h.kb.press(Enter);
  r.expect_box_field(3);
  r.h.kb.press(PgUp);  // closes from field 3 like Enter
  r.expect_form_field(4);
  r.h.kb.press(F1);
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(r.h.file_config(), with_pcp());  // Enter and PgUp changed nothing
}

TEST(PcpPopupTest, ThirteenCharactersFillTheAccessNumber) {
  PopupRun r;
  r.open();
  r.h.kb.type("1234567890123");
  r.expect_box_field(2);
  r.h.kb.press({Esc, F1});
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(text_of(r.h.file_config().in_dial), "1234567890123");
}

TEST(PcpPopupTest, F1InsideClosesWithoutSavingAndTheFormGoesOn) {
  PopupRun r;
  r.open();
  r.h.kb.press(Enter).type("NEWACCT").press(F1);  // typed text abandoned by F1
  r.expect_form_field(4);
  r.h.kb.probe([&] { EXPECT_EQ(r.h.writes, 0); });
  r.h.kb.press(Esc);
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(r.h.ed.config1, with_pcp());
  EXPECT_EQ(r.h.writes, 0);
}

TEST(PcpPopupTest, F2InsideTakesTheFieldAndClosesWithoutRedraw) {
  PopupRun r;
  r.open();
  r.h.kb.press(Enter).type("NEWACCT").press(Key::ext(scan::F2));
  r.expect_form_field(4);
  r.h.kb.press(F1);
  EXPECT_EQ(r.h.ed.run(), 0);
  EXPECT_EQ(text_of(r.h.file_config().pcp_account), "NEWACCT");
}

TEST(PcpPopupTest, AfterPcPursuitWentOffTheFieldsHoldTwelveSpaces) {
  PopupRun r;
  r.to_switch();
  r.h.kb.press({Space, Enter});        // off: written at once
  r.h.kb.press({PgUp, Space, Enter});  // on again: the box opens
  r.h.kb.probe([&] {
    EXPECT_EQ(r.h.ed.config1.in_dial[11], ' ');
    EXPECT_EQ(r.h.at(bx(2), by(12), 12), std::string(12, '*'));
  });
  r.h.kb.type("5559876").press({Enter, Enter, Enter});
  r.expect_form_field(4);
  r.h.kb.press(F1);
  EXPECT_EQ(r.h.ed.run(), 0);
  DoorConfig saved = r.h.file_config();
  EXPECT_EQ(saved.pcp, 1);
  EXPECT_EQ(text_of(saved.in_dial), "5559876");
  EXPECT_EQ(text_of(saved.pcp_account), "            ");
  EXPECT_EQ(r.h.writes, 2);
}

}  // namespace
}  // namespace rv::test
