// Classifying the caller's numbers with LOCAL.LST.
#include <gtest/gtest.h>

#include <string>

#include "harness/door_harness.h"
#include "support/case_name.h"
#include "support/faulty_file_ops.h"

namespace rv::test {
namespace {

// The two values of a number the list is checked against.
struct AreaExchange {
  // An area of 0 is a number given without an area code. In the table such a number comes out
  // local or toll, whatever area code the list opens with.
  std::int16_t area;
  // Compared as a number, not as text, so 55 here is the same exchange as 055.
  std::int16_t pref;
};

// Expected when the number has an area code of its own that differs from the list's, such as 408
// against a list opening with 415; a listed exchange does not change that.
constexpr NumberClass kLongDistance = NumberClass::long_distance;
// Expected when the area code is absent or equal to the list's but no exchange line matches.
constexpr NumberClass kToll = NumberClass::home_area_toll;
constexpr NumberClass kLocal = NumberClass::local;

// One list checked against two numbers in a single call: home goes into numbers[0] and data into
// numbers[1], and the wanted classes follow the same order.
struct LocalListCase {
  const char* what;
  std::string list;
  AreaExchange home, data;
  NumberClass want_home, want_data;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LocalListCase; without it a failure would print the struct's raw bytes.
void PrintTo(const LocalListCase& c, std::ostream* os) {
  *os << c.what;
}

class LocalListTest : public ::testing::TestWithParam<LocalListCase> {};

TEST_P(LocalListTest, ClassesBothNumbers) {
  const auto& c = GetParam();
  DoorHarness h;
  // The list must be on disk before the judging call, because a missing one ends the run, as the
  // last test here shows.
  h.dir.write("LOCAL.LST", c.list);
  h.setup().caller.numbers[0].area = c.home.area;
  h.setup().caller.numbers[0].pref = c.home.pref;
  h.setup().caller.numbers[1].area = c.data.area;
  h.setup().caller.numbers[1].pref = c.data.pref;
  // No value means the call came back normally; a run that ends inside it would give its exit code
  // instead.
  EXPECT_EQ(h.call([&] { h.door().judge_local_numbers(); }), std::nullopt);
  EXPECT_EQ(h.door().verdicts().number_class[0], c.want_home) << c.what;
  EXPECT_EQ(h.door().verdicts().number_class[1], c.want_data) << c.what;
}

// Fills exactly one piece and begins with a letter, so that piece is skipped and a match in its
// row can come only from the text behind it.
const std::string k79(79, 'x');

// The first line starting with a digit gives the area code and later ones give exchanges, each
// converted from at most three characters: 4155551234 gives 415, and 5-5 gives 5. In the long
// digit row, 555 and 76 nines make 79 characters, so the first piece yields 555 and the next
// starts at 777. The Ctrl-Z row splits its literal because 777 would otherwise be taken as more
// hex digits of the escape.
INSTANTIATE_TEST_SUITE_P(
    Lists, LocalListTest,
    ::testing::Values(
        LocalListCase{"7-digit number with a listed exchange is local",
                      "415\n555\n",
                      {0, 555},
                      {0, 556},
                      kLocal,
                      kToll},
        LocalListCase{"other area code stays long distance even when the exchange is listed",
                      "415\n555\n",
                      {408, 555},
                      {415, 555},
                      kLongDistance,
                      kLocal},
        LocalListCase{"home area code, unlisted exchange: toll",
                      "415\n555\n",
                      {415, 777},
                      {0, 777},
                      kToll,
                      kToll},
        LocalListCase{"headings before the area-code line are skipped",
                      "Local list\r\n-- BBS --\r\n415\r\n555\r\n",
                      {415, 555},
                      {0, 415},
                      kLocal,
                      kToll},
        LocalListCase{
            "CR LF line ends", "415\r\n555\r\n777\r\n", {0, 777}, {415, 555}, kLocal, kLocal},
        LocalListCase{"only the first three characters count",
                      "4155551234\n5551234\n",
                      {415, 555},
                      {0, 0},
                      kLocal,
                      kToll},
        LocalListCase{
            "a line of 55 matches the exchange 055", "415\n55\n", {0, 55}, {0, 555}, kLocal, kToll},
        LocalListCase{
            "conversion stops at a non-digit", "415\n5-5\n", {0, 5}, {0, 55}, kLocal, kToll},
        LocalListCase{"a line with a space in front is skipped",
                      "415\n 555\n",
                      {0, 555},
                      {0, 556},
                      kToll,
                      kToll},
        LocalListCase{"letters and punctuation in front are skipped",
                      "415\nx555\n-555\n",
                      {0, 555},
                      {0, 555},
                      kToll,
                      kToll},
        LocalListCase{"the last exchange without a line end is not taken",
                      "415\n555\n777",
                      {0, 555},
                      {0, 777},
                      kLocal,
                      kToll},
        LocalListCase{"the area-code line counts without a line end",
                      "415",
                      {415, 555},
                      {408, 555},
                      kToll,
                      kLongDistance},
        LocalListCase{"no line starting with a digit: local area code 0",
                      "none\nhere\n",
                      {415, 555},
                      {0, 555},
                      kLongDistance,
                      kToll},
        LocalListCase{"empty list", "", {0, 555}, {415, 555}, kToll, kLongDistance},
        LocalListCase{"area code 000 leaves only numbers without area code",
                      "000\n555\n",
                      {0, 555},
                      {415, 555},
                      kLocal,
                      kLongDistance},
        // A 79-character piece is one line; what follows on the same line is the next
        // piece, and counts as an exchange line when it starts with a digit.
        LocalListCase{"long line read in pieces of 79 characters",
                      "415\n" + k79 + "555 rest of line\n",
                      {0, 555},
                      {0, 777},
                      kLocal,
                      kToll},
        LocalListCase{"a long digit line gives one exchange per piece",
                      "415\n" + std::string("555") + std::string(76, '9') + "777\n",
                      {0, 555},
                      {0, 777},
                      kLocal,
                      kLocal},
        LocalListCase{"exactly 79 characters then a line end: the empty rest is skipped",
                      "415\n555" + std::string(76, ' ') + "\n777\n",
                      {0, 555},
                      {0, 777},
                      kLocal,
                      kLocal},
        LocalListCase{"a Ctrl-Z ends the file",
                      "415\n555\n\x1a"
                      "777\n",
                      {0, 555},
                      {0, 777},
                      kLocal,
                      kToll},
        LocalListCase{
            "both numbers the same exchange", "415\n555\n", {0, 555}, {415, 555}, kLocal, kLocal}),
    PrintedName());

TEST(LocalList, StopsReadingOnceBothNumbersAreLocal) {
  // What lies behind the point where both numbers are local is never looked at: here a
  // second area-code-like line that would otherwise be read as one more exchange, in the
  // file's second block, whose read fails.
  DoorHarness h;
  // Makes going too far visible: the first read succeeds and holds all three short lines, while a
  // second one would fail.
  FaultyFileOps second_block_fails;
  second_block_fails.fail(FileCall::read, 2);
  h.setup().files = &second_block_fails;
  h.dir.write("LOCAL.LST", "415\n555\n777\n" + std::string(100000, '9') + "\n");
  // The area of this number is not set, so the test relies on the harness starting it with one
  // that counts as home for 415. It turns local at the second line of the list, the other number
  // at the third.
  h.setup().caller.numbers[0].pref = 555;
  h.setup().caller.numbers[1].area = 415;
  h.setup().caller.numbers[1].pref = 777;
  EXPECT_EQ(h.call([&] { h.door().judge_local_numbers(); }), std::nullopt);
  EXPECT_EQ(h.door().verdicts().number_class[0], kLocal);
  EXPECT_EQ(h.door().verdicts().number_class[1], kLocal);
}

// The other tests write the name in capitals; on a case-sensitive file system, opening that exact
// name would miss this file.
TEST(LocalList, FoundWhateverTheCaseOfItsName) {
  DoorHarness h;
  h.dir.write("local.lst", "415\n555\n");
  h.setup().caller.numbers[0].pref = 555;
  // Exchange 1 is not in the list, so this number never turns local and cannot end the reading
  // early.
  h.setup().caller.numbers[1].pref = 1;
  EXPECT_EQ(h.call([&] { h.door().judge_local_numbers(); }), std::nullopt);
  EXPECT_EQ(h.door().verdicts().number_class[0], kLocal);
}

// No list is written into the directory. The 0 is the exit code of a run that ended inside the
// call, unlike the empty result a normal return gives.
TEST(LocalList, MissingListEndsTheRunWithCodeZeroOnStandardOutput) {
  DoorHarness h;
  EXPECT_EQ(h.call([&] { h.door().judge_local_numbers(); }), 0);
  EXPECT_EQ(h.out.text, "\n\nLOCAL.LST file not found, Aborting....\n");
  // The message is for standard output alone; the caller's line must stay untouched.
  EXPECT_EQ(h.line->sent(), "");
}

}  // namespace
}  // namespace rv::test
