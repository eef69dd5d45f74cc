#include <gtest/gtest.h>

#include "support/bbs_files.h"
#include "support/case_name.h"
#include "harness/door_harness.h"

namespace rv::test {
namespace {

struct SplitCase {
  const char* typed;
  const char* digits;
  const char* area_code;
  const char* prefix;
  const char* suffix;
  int good;
  int area, pref, suff;  // -1: left as it was
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << printable(c.typed);
}

constexpr int kKept = -1;
constexpr std::int16_t kSentinel = 4321;

class GetPhone : public ::testing::TestWithParam<SplitCase> {};

TEST_P(GetPhone, SplitsAsTheWorkedExamples) {
  const SplitCase& c = GetParam();
  DoorHarness h;
  Door& d = h.door;
  for (int n : {0, 1}) {
    auto i = static_cast<std::size_t>(n);
    d.area[i] = d.pref[i] = d.suff[i] = kSentinel;
    set_text(d.phone[i], c.typed);
    d.j = n;
    d.get_phone();
    EXPECT_EQ(text_of(d.phone[i]), c.digits);
    EXPECT_EQ(text_of(d.area_code[i]), c.area_code);
    EXPECT_EQ(text_of(d.prefix[i]), c.prefix);
    EXPECT_EQ(text_of(d.suffix[i]), c.suffix);
    EXPECT_EQ(d.good_phone[i], c.good);
    EXPECT_EQ(d.area[i], c.area == kKept ? kSentinel : c.area);
    EXPECT_EQ(d.pref[i], c.pref == kKept ? kSentinel : c.pref);
    EXPECT_EQ(d.suff[i], c.suff == kKept ? kSentinel : c.suff);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, GetPhone,
    ::testing::Values(
        SplitCase{"(415) 555-1234", "4155551234", "415", "555", "1234", 1, 415, 555, 1234},
        SplitCase{"555-1234", "5551234", "", "555", "1234", 1, 0, 555, 1234},
        SplitCase{"1-415-555-1234", "14155551234", "415", "555", "1234", 1, 415, 555, 1234},
        SplitCase{"45-555-1234", "455551234", "", "555", "1234", 1, 0, 555, 1234},
        SplitCase{"415-055-0012", "4150550012", "415", "055", "0012", 1, 415, 55, 12},
        SplitCase{"555-123", "555123", "", "", "", 0, kKept, kKept, kKept},
        SplitCase{"555-CALL", "555", "", "", "", 0, kKept, kKept, kKept},
        SplitCase{"\xB3"
                  "5551234\xFF",
                  "5551234", "", "555", "1234", 1, 0, 555, 1234},
        SplitCase{"9999999999999999999", "9999999999999999999", "999", "999", "9999", 1, 999, 999,
                  9999}),
    PrintedName());

// The caller's numbers go through load_phone while the drop file is read.
TEST(LoadPhone, FillsTheCallersArraysOnlyForUsableNumbers) {
  DoorHarness h;
  DropFile f;
  f.user.home_phone = "415-055-0012";
  f.user.data_phone = "555-CALL";
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door.extract();
  Door& d = h.door;
  EXPECT_EQ(text_of(d.user_phone[0]), "415-055-0012");
  EXPECT_EQ(text_of(d.user_phone[1]), "555-CALL");
  EXPECT_EQ(d.u_good[0], 1);
  EXPECT_EQ(d.u_area[0], 415);
  EXPECT_EQ(d.u_pref[0], 55);
  EXPECT_EQ(d.u_suff[0], 12);
  EXPECT_EQ(text_of(d.ac_u[0]), "415");
  EXPECT_EQ(text_of(d.u_prefix[0]), "055");
  EXPECT_EQ(text_of(d.u_suffix[0]), "0012");
  EXPECT_EQ(d.u_good[1], 0);
  EXPECT_EQ(d.u_area[1], 0);
  EXPECT_EQ(text_of(d.u_prefix[1]), "");
  EXPECT_EQ(text_of(d.u_suffix[1]), "");
}

TEST(LoadPhone, ShortTextIsNotSplit) {
  DoorHarness h;
  DropFile f;
  f.user.home_phone = "";
  f.user.data_phone = "5551234";  // exactly seven digits
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door.extract();
  Door& d = h.door;
  EXPECT_EQ(d.u_good[0], 0);
  EXPECT_EQ(text_of(d.phone[0]), "");  // left as typed: not split
  EXPECT_EQ(d.u_good[1], 1);
  EXPECT_EQ(d.u_area[1], 0);
  EXPECT_EQ(text_of(d.ac_u[1]), "");
  EXPECT_EQ(d.u_pref[1], 555);
}

TEST(LoadPhone, SixCharactersWithPunctuationAreNotSplit) {
  DoorHarness h;
  DropFile f;
  f.user.home_phone = "5-5512";   // six characters
  f.user.data_phone = "555-123";  // seven characters, six digits: split, not usable
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door.extract();
  EXPECT_EQ(text_of(h.door.phone[0]), "5-5512");
  EXPECT_EQ(text_of(h.door.phone[1]), "555123");
  EXPECT_EQ(h.door.u_good[0], 0);
  EXPECT_EQ(h.door.u_good[1], 0);
}

}  // namespace
}  // namespace rv::test
