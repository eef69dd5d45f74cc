// The phone network: numbers by their digits, what dialing them meets, the record of dials.
#include "sim/phone_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/modem_test_kit.h"

namespace rv {
namespace {

// Punctuation, blanks and letters drop out before the lookup, so "T555,1234" is 5551234. The
// remaining digits must match in full: 15551234 is not listed and nobody answers, but the dial is
// still recorded.
TEST(PhoneNetwork, NumbersAreTheirDigits) {
  test::RecordingParty ada;
  PhoneNetwork phone;
  phone.add("555-1234", Answer::after_rings(2, ada));
  for (const char* dialed : {"5551234", "555-1234", "(555) 12-34", "T555,1234"}) {
    Answer a = phone.dial(dialed);
    EXPECT_EQ(a.plan.kind, DialPlan::Kind::answers) << dialed;
    EXPECT_EQ(a.plan.rings, 2);
    EXPECT_EQ(a.party, &ada);
  }
  EXPECT_EQ(phone.dial("1-555-1234").plan.kind, DialPlan::Kind::no_answer)
      << "another number: nobody there";
  EXPECT_EQ(phone.dialed(),
            (std::vector<std::string>{"5551234", "5551234", "5551234", "5551234", "15551234"}));
}

// Whatever prefix the door puts in front, a number ending in the party's digits reaches her;
// the directory still comes first, and other numbers still ring for ever.
TEST(PhoneNetwork, AnyNumberEndingInThePartysDigitsReachesHer) {
  test::RecordingParty ada, indial;
  PhoneNetwork phone;
  phone.add("555-0000", Answer::after_rings(1, indial));
  phone.answer_any_ending_in("217-555-1234", Answer::after_rings(2, ada));
  // "9,1-217-555-1234" becomes 912175551234, which ends in the party's ten digits; 5551234 has
  // only seven and cannot.
  for (const char* dialed : {"9,1-217-555-1234", "12175551234", "2175551234"})
    EXPECT_EQ(phone.dial(dialed).party, &ada) << dialed;
  EXPECT_EQ(phone.dial("555-1234").plan.kind, DialPlan::Kind::no_answer) << "too few digits";
  EXPECT_EQ(phone.dial("555-0000").party, &indial);
  EXPECT_EQ(phone.dial("1-217-555-1235").plan.kind, DialPlan::Kind::no_answer);
  phone.answer_any_ending_in("", Answer::busy());
  // Each number ends in the empty string, so an ending without digits matches 42 as well.
  EXPECT_EQ(phone.dial("42").plan.kind, DialPlan::Kind::busy) << "no digits: any number";
  EXPECT_NE(phone.describe().find("any number ending in anything: busy"), std::string::npos);
}

TEST(PhoneNetwork, AddingAgainChangesTheNumberAndNoDialToneCoversAll) {
  test::RecordingParty ada;
  PhoneNetwork phone;
  phone.add("555-2222", Answer::after_rings(1, ada));
  // Both spellings have the same digits, so this replaces ada's entry instead of adding a second
  // one.
  phone.add("5552222", Answer::busy());
  EXPECT_EQ(phone.dial("555-2222").plan.kind, DialPlan::Kind::busy);
  phone.add("555-3333", Answer::no_dial_tone());
  EXPECT_EQ(phone.dial("555-3333").plan.kind, DialPlan::Kind::no_dial_tone);
  phone.set_dial_tone(false);
  // Without a dial tone the directory does not count: the number listed as busy now meets no dial
  // tone.
  EXPECT_EQ(phone.dial("555-2222").plan.kind, DialPlan::Kind::no_dial_tone);
  phone.set_dial_tone(true);
  EXPECT_TRUE(phone.remove("555-2222"));
  // Once removed, the number behaves like one that was never listed.
  EXPECT_EQ(phone.dial("555-2222").plan.kind, DialPlan::Kind::no_answer);
  EXPECT_NE(phone.describe().find("5553333: no dial tone"), std::string::npos) << phone.describe();
}

}  // namespace
}  // namespace rv
