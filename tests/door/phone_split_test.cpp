// Splitting a typed number into its pieces, and the caller's numbers read from the drop
// file.
#include "door/caller/phone_split.h"

#include <gtest/gtest.h>

#include "harness/door_harness.h"
#include "support/bbs_files.h"
#include "support/case_name.h"

namespace rv::test {
namespace {

// One row of the table: the text as typed, then what the split should give as text and as numbers.
// The text pieces keep leading zeros that the numbers lose, so "0012" goes with 12.
struct SplitCase {
  const char* typed;
  const char* digits;
  const char* area_code;
  const char* prefix;
  const char* suffix;
  // True once there are at least seven digits, enough for a prefix and a suffix; the area code may
  // still be empty.
  bool good;
  // 0 stands for a piece that is absent, so it can't be told from a piece typed as zeros without
  // looking at the text.
  int area, pref, suff;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase. It goes through printable because one row holds bytes outside ASCII.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << printable(c.typed);
}

class SplitNumber : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitNumber, SplitsAsTheWorkedExamples) {
  const SplitCase& c = GetParam();
  const Number n = split_number(c.typed);
  EXPECT_EQ(text_of(n.typed), c.typed);
  EXPECT_EQ(text_of(n.digits), c.digits);
  EXPECT_EQ(text_of(n.area_code), c.area_code);
  EXPECT_EQ(text_of(n.prefix), c.prefix);
  EXPECT_EQ(text_of(n.suffix), c.suffix);
  EXPECT_EQ(n.good, c.good);
  EXPECT_EQ(n.area, c.area);
  EXPECT_EQ(n.pref, c.pref);
  EXPECT_EQ(n.suff, c.suff);
}

// Pieces are taken from the right: four digits, then three, then three more if they are there.
// "45-555-1234" has only two digits left over, so its area code is empty rather than "45". The
// literal with \xB3 is in two parts because a hex escape would otherwise swallow the digits after
// it.
INSTANTIATE_TEST_SUITE_P(
    Examples, SplitNumber,
    ::testing::Values(
        SplitCase{"(415) 555-1234", "4155551234", "415", "555", "1234", true, 415, 555, 1234},
        SplitCase{"555-1234", "5551234", "", "555", "1234", true, 0, 555, 1234},
        SplitCase{"1-415-555-1234", "14155551234", "415", "555", "1234", true, 415, 555, 1234},
        SplitCase{"45-555-1234", "455551234", "", "555", "1234", true, 0, 555, 1234},
        SplitCase{"415-055-0012", "4150550012", "415", "055", "0012", true, 415, 55, 12},
        SplitCase{"555-123", "555123", "", "", "", false, 0, 0, 0},
        SplitCase{"555-CALL", "555", "", "", "", false, 0, 0, 0},
        SplitCase{"\xB3"
                  "5551234\xFF",
                  "5551234", "", "555", "1234", true, 0, 555, 1234},
        SplitCase{"9999999999999999999", "9999999999999999999", "999", "999", "9999", true, 999,
                  999, 9999}),
    PrintedName());

// The typed text has 20 characters and the last 9 is cut before the split. The 15 digits left end
// in 512 345 6789, so the pieces differ from the 415 555 1234 at the front.
TEST(SplitNumber, KeepsNineteenCharactersAsTheRunDoes) {
  const Number n = split_number("415-555-1234-5678-99");
  EXPECT_EQ(text_of(n.typed), "415-555-1234-5678-9");
  EXPECT_EQ(text_of(n.digits), "415555123456789");
  EXPECT_EQ(text_of(n.area_code), "512");
  EXPECT_EQ(text_of(n.prefix), "345");
  EXPECT_EQ(text_of(n.suffix), "6789");
}

// Ten digits, or eleven beginning with 1, is the most the door dials; a longer number
// keeps its pieces (the duplicate check compares them) but is not one to call.
TEST(SplitNumber, MoreDigitsThanTheDoorDialsIsNotCallable) {
  struct Case {
    const char* typed;
    bool too_long;
  };
  for (const Case& c :
       {Case{"442079460958", true}, Case{"+44 20 7946 0958", true}, Case{"0-415-555-1234", true},
        Case{"415-555-1234 x22", true}, Case{"1-415-555-1234", false},
        Case{"(415) 555-1234", false}, Case{"45-555-1234", false}, Case{"555-1234", false}}) {
    const Number n = split_number(c.typed);
    // Being too long doesn't clear good; the two are separate conditions, and callable depends on
    // both.
    EXPECT_TRUE(n.good) << c.typed;
    EXPECT_EQ(n.too_long, c.too_long) << c.typed;
    EXPECT_EQ(n.callable(), !c.too_long) << c.typed;
  }
  // Counted from the right, 442079460958 gives 0958, 946 and 207, and the leading 44 falls in no
  // piece.
  const Number n = split_number("442079460958");
  EXPECT_EQ(text_of(n.area_code), "207");
  EXPECT_EQ(text_of(n.prefix), "946");
  EXPECT_EQ(text_of(n.suffix), "0958");
  // The loop holds only good numbers, so this covers the other refusal: six digits are too few.
  EXPECT_FALSE(split_number("555-123").callable());
}

// The caller's numbers go through load_phone while the drop file is read.
TEST(LoadPhone, SplitsBothNumbersAndKeepsThemAsTyped) {
  DoorHarness h;
  DropFile f;
  f.user.home_phone = "415-055-0012";
  f.user.data_phone = "555-CALL";
  // The drop file must be in the harness's folder before read_drop_file runs.
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door().read_drop_file();
  const Number& home = h.door().caller().numbers[0];
  const Number& data = h.door().caller().numbers[1];
  EXPECT_EQ(text_of(home.typed), "415-055-0012");
  EXPECT_EQ(text_of(data.typed), "555-CALL");
  EXPECT_TRUE(home.good);
  EXPECT_EQ(home.area, 415);
  EXPECT_EQ(home.pref, 55);
  EXPECT_EQ(home.suff, 12);
  EXPECT_EQ(text_of(home.area_code), "415");
  EXPECT_EQ(text_of(home.prefix), "055");
  EXPECT_EQ(text_of(home.suffix), "0012");
  // "555-CALL" has eight characters but only three digits, since letters aren't turned into keypad
  // digits.
  EXPECT_FALSE(data.good);
  EXPECT_EQ(data.area, 0);
  EXPECT_EQ(text_of(data.prefix), "");
  EXPECT_EQ(text_of(data.suffix), "");
}

// Covers the lower edge: no digits at all, and exactly seven, which suffice without an area code.
TEST(LoadPhone, EmptyNumberIsNotUsableAndSevenDigitsAre) {
  DoorHarness h;
  DropFile f;
  f.user.home_phone = "";
  f.user.data_phone = "5551234";  // exactly seven digits
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door().read_drop_file();
  const Number& home = h.door().caller().numbers[0];
  const Number& data = h.door().caller().numbers[1];
  EXPECT_FALSE(home.good);
  EXPECT_EQ(text_of(home.typed), "");
  EXPECT_TRUE(data.good);
  EXPECT_EQ(data.area, 0);
  EXPECT_EQ(text_of(data.area_code), "");
  EXPECT_EQ(data.pref, 555);
}

// Digits count, not characters: "5-5512" has five and "555-123" has six, both short of seven.
TEST(LoadPhone, SixDigitsWithPunctuationAreNotUsable) {
  DoorHarness h;
  DropFile f;
  f.user.home_phone = "5-5512";   // six characters
  f.user.data_phone = "555-123";  // seven characters, six digits
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door().read_drop_file();
  EXPECT_EQ(text_of(h.door().caller().numbers[0].typed), "5-5512");
  EXPECT_EQ(text_of(h.door().caller().numbers[1].typed), "555-123");
  EXPECT_FALSE(h.door().caller().numbers[0].good);
  EXPECT_FALSE(h.door().caller().numbers[1].good);
}

}  // namespace
}  // namespace rv::test
