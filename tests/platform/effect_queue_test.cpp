// The bounded queue of what the modem and outdial cores ask their drivers to do.
#include "sim/effect_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace rv {
namespace {

// Pushes entries into an EffectQueue and reads them back with take, to pin down when entries merge
// and what the two limits refuse. The flag after an entry lets its bytes join the last entry if
// that has the same kind. A refused push returns false and adds to dropped, and take empties the
// queue so that pushes fit again.
enum class Kind { send, other_send, switch_line };
using Queue = EffectQueue<Kind>;

TEST(EffectQueue, BytesForTheSamePlaceJoinTheLastEntryInOrder) {
  Queue q;
  q.push({Kind::send, "AT"}, true);
  q.push({Kind::send, "Z\r"}, true);
  q.push({Kind::other_send, "x"}, true);
  // The "x" in between ends the first run of send, so "OK" opens a new entry: six pushes give five
  // entries.
  q.push({Kind::send, "OK"}, true);
  q.push({Kind::switch_line, {}, true}, false);
  q.push({Kind::switch_line, {}, false}, false);
  const auto got = q.take();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].bytes, "ATZ\r");
  EXPECT_EQ(got[1].kind, Kind::other_send);
  EXPECT_EQ(got[2].bytes, "OK");
  EXPECT_TRUE(got[3].on);
  EXPECT_FALSE(got[4].on);
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.dropped(), 0u);
}

TEST(EffectQueue, PastItsEntriesNothingMoreIsKeptAndTheDropsAreCounted) {
  Queue q;
  for (std::size_t i = 0; i < Queue::kMaxEntries + 10; ++i) q.push({Kind::switch_line, {}}, false);
  EXPECT_FALSE(q.push({Kind::send, "late"}, true));
  // Ten pushes of the loop and "late" were refused: 10 + 1 = 11.
  EXPECT_EQ(q.dropped(), 11u);
  EXPECT_EQ(q.take().size(), Queue::kMaxEntries);
  EXPECT_TRUE(q.push({Kind::send, "room again"}, true));
}

TEST(EffectQueue, PastItsBytesNothingMoreIsKeptUntilTheDriverTakesThem) {
  Queue q;
  const std::string half(Queue::kMaxBytes / 2, 'a');
  EXPECT_TRUE(q.push({Kind::send, half}, true));
  EXPECT_TRUE(q.push({Kind::send, half}, true));
  EXPECT_FALSE(q.push({Kind::send, "b"}, true));  // one byte over
  EXPECT_EQ(q.dropped(), 1u);
  const auto got = q.take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes.size(), Queue::kMaxBytes);
  EXPECT_TRUE(q.push({Kind::send, half}, true));  // taken: the bytes count from zero
}

}  // namespace
}  // namespace rv
