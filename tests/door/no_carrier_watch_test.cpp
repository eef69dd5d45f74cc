// The modem's NO CARRIER line among the caller's keys: found whole, never from a caller's
// text that only begins like it, and every held byte given back as a key in order.
#include "door/line/no_carrier_watch.h"

#include <gtest/gtest.h>

#include <string>

namespace rv {
namespace {

TEST(NoCarrierWatch, FindsTheModemsLineAndGivesBackEverythingElse) {
  struct Case {
    const char* bytes;
    bool lost;
    const char* keys;  // once the hold is over
  };
  for (const Case& c : {
           Case{"\r\nNO CARRIER\r\n", true, ""}, Case{"AB\r\nNO CARRIER\r", true, "AB"},
           Case{"NO CARRIER\r", false, "NO CARRIER\r"},  // not on a line of its own
           Case{"\rNOCA\r", false, "\rNOCA\r"},
           Case{"\r\nNO CARRIERS\r\n", false, "\r\nNO CARRIERS\r\n"},
           Case{"\r\r\r\r\r\r", false, "\r\r\r\r\r\r"},
           Case{"\rNO", false, "\rNO"},  // held, then given back when the time is up
       }) {
    NoCarrierWatch watch;
    bool lost = false;
    for (const char* b = c.bytes; *b && !lost; ++b)
      lost = watch.feed(static_cast<std::uint8_t>(*b), 0);
    EXPECT_EQ(lost, c.lost) << c.bytes;
    EXPECT_TRUE(!watch.deadline() || *watch.deadline() == NoCarrierWatch::kHoldMs) << c.bytes;
    watch.expire(NoCarrierWatch::kHoldMs);
    std::string keys;
    while (watch.has_key()) keys.push_back(static_cast<char>(watch.take_key()));
    EXPECT_EQ(keys, c.lost ? std::string(c.bytes).substr(0, keys.size()) : c.keys) << c.bytes;
    if (!c.lost) {
      EXPECT_FALSE(watch.deadline()) << c.bytes;
    }
  }
}

TEST(NoCarrierWatch, AKeyAfterALineEndWaitsOnlyUntilTheHoldEnds) {
  NoCarrierWatch watch;
  watch.feed('\r', 1000);
  EXPECT_FALSE(watch.has_key());
  ASSERT_TRUE(watch.deadline());
  EXPECT_EQ(*watch.deadline(), 1000 + NoCarrierWatch::kHoldMs);
  watch.expire(1000 + NoCarrierWatch::kHoldMs - 1);
  EXPECT_FALSE(watch.has_key());
  watch.expire(1000 + NoCarrierWatch::kHoldMs);
  ASSERT_TRUE(watch.has_key());
  EXPECT_EQ(watch.take_key(), '\r');
}

}  // namespace
}  // namespace rv
