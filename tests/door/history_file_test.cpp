// The history file's append: a piece of a line left at the file's end (an earlier write cut
// short) is ended first when the writer holds the lock; without the lock the end may be
// another writer's entry still being written, and is left as it is. Its reads: one that
// fails is told as a failure with its errno, never taken for a shorter file.
#include "door/history/history_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "harness/temp_dir.h"
#include "sim/virtual_clock.h"
#include "support/faulty_file_ops.h"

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

TEST(HistoryFile, AFailedReadIsToldNotTakenForAShorterFile) {
  constexpr const char* kLines = "RVH1|first\nRVH1|second\n";
  enum class Read { tail, at, size };
  struct Case {
    const char* name;
    Read read;
    FileCall call;
    int nth;  // counted on the history's own calls; the open makes one fstat
    int error;
  };
  for (const Case& c : std::vector<Case>{
           {"tail: the read", Read::tail, FileCall::read, 1, EIO},
           {"tail: the read after one block", Read::tail, FileCall::read, 2, EIO},
           {"tail: the size", Read::tail, FileCall::fstat, 2, EOVERFLOW},
           {"tail: the seek", Read::tail, FileCall::seek, 1, EINVAL},
           {"at: the read", Read::at, FileCall::read, 1, EIO},
           {"at: the seek", Read::at, FileCall::seek, 1, EINVAL},
           {"size", Read::size, FileCall::fstat, 2, EIO},
       }) {
    TempDir dir;
    dir.write("RELLAVOX.HIS", kLines);
    FaultyFileOps ops;
    // Reads come in pieces of four bytes, so a second read is met inside the file.
    ops.only_for("RELLAVOX.HIS").fail(c.call, c.nth, c.error).shorten(FileCall::read, 4, 1);
    HistoryFile file(ops);
    ASSERT_TRUE(file.open(dir / "RELLAVOX.HIS", HistoryFile::Mode::read)) << c.name;
    EXPECT_EQ(file.read_error(), 0) << c.name;
    char into[64] = {};
    switch (c.read) {
      case Read::tail:
        EXPECT_EQ(file.read_tail(1000), "") << c.name;
        break;
      case Read::at:
        EXPECT_EQ(file.read_at(0, into, 10), 0u) << c.name;
        break;
      case Read::size:
        EXPECT_EQ(file.size(), 0u) << c.name;
        break;
    }
    EXPECT_EQ(file.read_error(), c.error) << c.name;
  }

  // Without a fault, reads in pieces still get everything, and nothing is told.
  TempDir dir;
  dir.write("RELLAVOX.HIS", kLines);
  FaultyFileOps ops;
  ops.shorten(FileCall::read, 4, 0);
  HistoryFile file(ops);
  ASSERT_TRUE(file.open(dir / "RELLAVOX.HIS", HistoryFile::Mode::read));
  EXPECT_EQ(file.read_tail(1000), kLines);
  char into[11] = {};
  EXPECT_EQ(file.read_at(5, into, 10), 10u);
  EXPECT_EQ(std::string(into), "first\nRVH1");
  EXPECT_EQ(file.size(), 23u);
  EXPECT_EQ(file.read_error(), 0);
}

}  // namespace
}  // namespace rv::test
