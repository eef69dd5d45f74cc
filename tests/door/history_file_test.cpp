// The history file's append: a piece of a line left at the file's end (an earlier write cut
// short) is ended first when the writer holds the lock; without the lock the end may be
// another writer's entry still being written, and is left as it is.
#include "door/history/history_file.h"

#include <gtest/gtest.h>

#include "harness/temp_dir.h"
#include "sim/virtual_clock.h"

namespace rv::test {
namespace {

TEST(HistoryFile, EndsAPieceOfALineOnlyUnderTheLock) {
  for (const bool locked : {true, false}) {
    TempDir dir;
    dir.write("RELLAVOX.HIS", "RVH1|a whole line\nRVH1|a piece");
    VirtualClock clock(0);
    HistoryFile file;
    ASSERT_TRUE(file.open(dir / "RELLAVOX.HIS", HistoryFile::Mode::append));
    if (locked) {
      ASSERT_TRUE(file.lock(HistoryFile::Lock::exclusive, clock, 100));
    }
    ASSERT_TRUE(file.append("RVH1|the entry\n"));
    file.close();
    EXPECT_EQ(dir.read("RELLAVOX.HIS"), locked ? "RVH1|a whole line\nRVH1|a piece\nRVH1|the entry\n"
                                               : "RVH1|a whole line\nRVH1|a pieceRVH1|the entry\n");
  }
}

}  // namespace
}  // namespace rv::test
