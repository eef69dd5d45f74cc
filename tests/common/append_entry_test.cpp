// Appending one entry to a shared text file: whole or not at all, never glued to another.
#include "common/append_entry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "harness/temp_dir.h"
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
    const AppendResult r = append_entry(dir / "cb.log", "entry\r\n", "\r\n", ops);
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

  FaultyFileOps full;
  full.faults = {{FileCall::write, 0, 0, 10}};  // every write takes ten bytes only
  EXPECT_EQ(append_entry(log, "Carrier dropped properly.\r\n", "\r\n", full).error, ENOSPC);
  EXPECT_EQ(append_entry(log, "Password failure.\r\n", "\r\n", full).error, ENOSPC);

  FaultyFileOps cut_refused;
  cut_refused.faults = {{FileCall::write, 1, 0, 10}, {FileCall::truncate, 0, EPERM}};
  EXPECT_TRUE(append_entry(log, "Carrier dropped properly.\r\n", "\r\n", cut_refused).torn);

  EXPECT_TRUE(append_entry(log, "Validation successful, access upgraded.\r\n", "\r\n").ok());
  EXPECT_TRUE(append_entry(log, "Password failure.\r\n", "\r\n").ok());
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
  EXPECT_TRUE(append_entry(dir / "cb.log", "entry\r\n", "\r\n", ops).ok());
  EXPECT_EQ(ops.calls(FileCall::write), 1);
  std::vector<std::string> order;
  for (const std::string& call : ops.journal)
    if (call == "lock" || call.rfind("write", 0) == 0 || call == "unlock" || call == "close")
      order.push_back(call);
  EXPECT_EQ(order, (std::vector<std::string>{"lock", "write 7", "unlock", "close"}));
}

}  // namespace
}  // namespace rv
