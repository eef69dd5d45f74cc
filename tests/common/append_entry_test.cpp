// Appending one entry to a shared text file: whole or not at all, never glued to another.
#include "common/append_entry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "harness/temp_dir.h"
#include "sim/virtual_clock.h"
#include "support/faulty_file_ops.h"

namespace rv {
namespace {

using test::FaultyFileOps;
using test::FileCall;
using test::FileFault;

struct AppendCase {
  const char* what;
  const char* before;  // nullptr: the file does not exist yet
  std::vector<FileFault> faults;
  const char* after;  // nullptr: still no file
  int error;
  bool torn;
};

TEST(AppendEntry, EntryIsInTheFileWholeOrNotAtAll) {
  const AppendCase cases[] = {
      {"appended after what is there", "a\r\n", {}, "a\r\nentry\r\n", 0, false},
      {"a new file is created", nullptr, {}, "entry\r\n", 0, false},
      {"an empty file", "", {}, "entry\r\n", 0, false},
      {"a file with Unix line ends needs no line end first", "a\n", {}, "a\nentry\r\n", 0, false},
      {"a partial line left by an earlier failure is ended first",
       "a\r\nCarrier dr",
       {},
       "a\r\nCarrier dr\r\nentry\r\n",
       0,
       false},
      {"the disk is full before the first byte",
       "a\r\n",
       {{FileCall::write, 1, ENOSPC}},
       "a\r\n",
       ENOSPC,
       false},
      {"an I/O error", "a\r\n", {{FileCall::write, 1, EIO}}, "a\r\n", EIO, false},
      {"the disk takes part of the entry: it is cut back off",
       "a\r\n",
       {{FileCall::write, 1, 0, 3}},
       "a\r\n",
       ENOSPC,
       false},
      {"the disk takes nothing and says so",
       "a\r\n",
       {{FileCall::write, 1, 0, 0}},
       "a\r\n",
       ENOSPC,
       false},
      {"part taken and the cut refused: the part stays and is said",
       "a\r\n",
       {{FileCall::write, 1, 0, 3}, {FileCall::truncate, 1, EIO}},
       "a\r\nent",
       ENOSPC,
       true},
      {"the size cannot be had: nothing is cut blindly",
       "a\r\n",
       {{FileCall::write, 1, 0, 3}, {FileCall::fstat, 0, EIO}},
       "a\r\nent",
       ENOSPC,
       true},
      {"no file locks on this file system: appended all the same",
       "a\r\n",
       {{FileCall::lock, 0, ENOLCK}},
       "a\r\nentry\r\n",
       0,
       false},
      {"the lock stays taken by a writer at work: its unfinished line is not ended for it",
       "a\r\nCarrier dr",
       {{FileCall::lock, 0, EAGAIN}},
       "a\r\nCarrier drentry\r\n",
       0,
       false},
      {"the file cannot be opened", nullptr, {{FileCall::open, 0, EROFS}}, nullptr, EROFS, false},
      {"a close that fails is a failure",
       "a\r\n",
       {{FileCall::close, 1, EIO}},
       "a\r\nentry\r\n",
       EIO,
       false},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    if (c.before) dir.write("cb.log", c.before);
    FaultyFileOps ops;
    ops.faults = c.faults;
    VirtualClock clock;
    const AppendResult r = append_entry(dir / "cb.log", "entry\r\n", "\r\n", ops, clock);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.ok(), c.error == 0);
    EXPECT_EQ(r.torn, c.torn);
    if (c.after)
      EXPECT_EQ(dir.read("cb.log"), c.after);
    else
      EXPECT_FALSE(dir.exists("cb.log"));
    EXPECT_EQ(ops.open_descriptors(), 0) << "the file is closed on every path";
  }
}

// A disk that fills up and is freed again: the entries that could not be written are
// missing, and each one that was written stands whole on its own line.
TEST(AppendEntry, NoFailureGluesTwoEntries) {
  test::TempDir dir;
  dir.write("cb.log", "earlier\r\n");
  const auto log = dir / "cb.log";
  VirtualClock clock;
  FileOps& real = system_file_ops();

  FaultyFileOps full;
  full.faults = {{FileCall::write, 0, 0, 10}};  // every write takes ten bytes only
  EXPECT_EQ(append_entry(log, "Carrier dropped properly.\r\n", "\r\n", full, clock).error, ENOSPC);
  EXPECT_EQ(append_entry(log, "Password failure.\r\n", "\r\n", full, clock).error, ENOSPC);

  FaultyFileOps cut_refused;
  cut_refused.faults = {{FileCall::write, 1, 0, 10}, {FileCall::truncate, 0, EPERM}};
  EXPECT_TRUE(append_entry(log, "Carrier dropped properly.\r\n", "\r\n", cut_refused, clock).torn);

  EXPECT_TRUE(
      append_entry(log, "Validation successful, access upgraded.\r\n", "\r\n", real, clock).ok());
  EXPECT_TRUE(append_entry(log, "Password failure.\r\n", "\r\n", real, clock).ok());
  EXPECT_EQ(dir.read("cb.log"),
            "earlier\r\n"
            "Carrier dr\r\n"
            "Validation successful, access upgraded.\r\n"
            "Password failure.\r\n");
}

// The entry goes out in one write under the file's lock, which is let go before the close.
TEST(AppendEntry, OneWriteUnderTheLock) {
  test::TempDir dir;
  dir.write("cb.log", "a\r\n");
  FaultyFileOps ops;
  VirtualClock clock;
  EXPECT_TRUE(append_entry(dir / "cb.log", "entry\r\n", "\r\n", ops, clock).ok());
  EXPECT_EQ(ops.calls(FileCall::write), 1);
  std::vector<std::string> order;
  for (const std::string& call : ops.journal)
    if (call == "lock" || call.rfind("write", 0) == 0 || call == "unlock" || call == "close")
      order.push_back(call);
  EXPECT_EQ(order, (std::vector<std::string>{"lock", "write 7", "unlock", "close"}));
}

// Another writer keeping its lock: the entry waits about a second of the clock for it
// (no real time passes on the virtual clock), then goes out all the same.
TEST(AppendEntry, WaitsForAHeldLockOnTheClockThenAppends) {
  test::TempDir dir;
  dir.write("cb.log", "a\r\n");
  FaultyFileOps held;
  held.faults = {{FileCall::lock, 0, EAGAIN}};
  VirtualClock clock;
  EXPECT_TRUE(append_entry(dir / "cb.log", "entry\r\n", "\r\n", held, clock).ok());
  EXPECT_EQ(dir.read("cb.log"), "a\r\nentry\r\n");
  EXPECT_GE(clock.now(), kBriefLockWaitMs);
  EXPECT_LT(clock.now(), kBriefLockWaitMs + 100);
  EXPECT_GT(held.calls(FileCall::lock), 100) << "tried again every few milliseconds";
}

// A FIFO in the file's place: the history is never written into one, and a log that is
// one (a sysop's choice) never holds the door up once its buffer is full.
TEST(AppendEntry, AFifoNeverBlocksTheWrite) {
  test::TempDir dir;
  const auto fifo = dir / "RELLAVOX.HIS";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  VirtualClock clock;
  FileOps& real = system_file_ops();
  EXPECT_EQ(append_entry(fifo, "entry\n", "\n", real, clock, 0660, AppendTo::regular_file).error,
            kErrorIsFifo);
  // A log that is one, with no program reading it: the entry is not taken for written.
  EXPECT_EQ(append_entry(fifo, "entry\r\n", "\r\n", real, clock).error, kErrorFifoUnread);

  // Another program holds the FIFO open and reads nothing: its buffer fills up.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  const std::string block(4096, 'x');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  EXPECT_EQ(append_entry(fifo, "entry\r\n", "\r\n", real, clock).error, EAGAIN);
  ::close(filler);
  ::close(reader);
}

}  // namespace
}  // namespace rv
