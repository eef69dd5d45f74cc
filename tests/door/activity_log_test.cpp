// The activity log: DOS lines appended whole, paths relative and absolute, a log that
// cannot be written, and a FIFO as the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "harness/door_harness.h"
#include "support/faulty_file_ops.h"

namespace rv::test {
namespace {

void log_line(Door& d, const char* text) {
  d.log_text("%s", text);
}

TEST(UpdateLog, AppendsOneDosLinePerEntryAfterExistingContent) {
  DoorHarness h;
  set_text(h.setup().config.log_file, "CALLBACK.LOG");
  h.dir.write("CALLBACK.LOG", "earlier entry\r\n");
  log_line(h.door(), "Password Error Try #1");
  log_line(h.door(), "Password failure.");
  EXPECT_EQ(h.dir.read("CALLBACK.LOG"),
            "earlier entry\r\nPassword Error Try #1\r\nPassword failure.\r\n");
}

TEST(UpdateLog, EntryEndingInLineFeedLeavesAnEmptyLine) {
  DoorHarness h;
  set_text(h.setup().config.log_file, "cb.log");
  log_line(h.door(), "No carrier present on callback.\n");
  log_line(h.door(), "");
  EXPECT_EQ(h.dir.read("cb.log"), "No carrier present on callback.\r\n\r\n\r\n");
}

TEST(UpdateLog, LongEntryWithManyLineFeedsIsWrittenWhole) {
  DoorHarness h;
  set_text(h.setup().config.log_file, "cb.log");
  log_line(h.door(), std::string(199, '\n').c_str());
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += "\r\n";
  EXPECT_EQ(h.dir.read("cb.log"), expected);
}

class NoLogPath : public ::testing::TestWithParam<const char*> {};
TEST_P(NoLogPath, NothingIsCreated) {
  DoorHarness h;
  set_text(h.setup().config.log_file, GetParam());
  log_line(h.door(), "Password failure.");
  EXPECT_TRUE(h.dir.entries().empty());
  EXPECT_EQ(h.screen.row_text(1), std::string(80, ' '));
}
INSTANTIATE_TEST_SUITE_P(Paths, NoLogPath, ::testing::Values(" CALLBACK.LOG", "\rx", ""),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           const std::string path = param_info.param;
                           if (path.empty()) return std::string("Empty");
                           return std::string(path[0] == ' ' ? "LeadingSpace" : "ControlByte");
                         });

TEST(UpdateLog, RelativePathIsInsideTheNodeDirectory) {
  DoorHarness h;
  std::filesystem::create_directory(h.dir / "logs");
  set_text(h.setup().config.log_file, "logs/door.log");
  log_line(h.door(), "Carrier dropped properly.");
  EXPECT_EQ(h.dir.read("logs/door.log"), "Carrier dropped properly.\r\n");
}

TEST(UpdateLog, AbsolutePathIsUsedAsGiven) {
  DoorHarness h;
  TempDir elsewhere;
  set_text(h.setup().config.log_file, (elsewhere / "all.log").c_str());
  log_line(h.door(), "Transmit TIMEOUT");
  EXPECT_EQ(elsewhere.read("all.log"), "Transmit TIMEOUT\r\n");
}

TEST(UpdateLog, FullWidthPathWithoutTerminator) {
  DoorHarness h;
  std::string name(80, 'L');
  std::copy(name.begin(), name.end(), h.setup().config.log_file.begin());
  log_line(h.door(), "x");
  EXPECT_EQ(h.dir.read(name), "x\r\n");
}

TEST(UpdateLog, UnwritableLogIsReportedOnceAndTheRunGoesOn) {
  DoorHarness h;
  set_text(h.setup().config.log_file, "missing-dir/door.log");
  log_line(h.door(), "first");
  log_line(h.door(), "second");
  std::string screen;  // rows joined as the text wrapped
  for (int y = 1; y <= 25; ++y) screen += h.screen.row_text(y);
  EXPECT_NE(screen.find("missing-dir/door.log"), std::string::npos);
  EXPECT_NE(screen.find("No such file or directory"), std::string::npos);
  EXPECT_EQ(screen.find("Cannot write"), screen.rfind("Cannot write"));  // once only
  EXPECT_FALSE(h.dir.exists("missing-dir"));
}

// A disk that fills up while the door logs: the entry the disk took only part of is not
// left behind, the sysop is told once, and the entries after it are whole on their lines.
TEST(UpdateLog, EntryTheDiskTakesOnlyPartOfIsNotLeftBehind) {
  DoorHarness h;
  set_text(h.setup().config.log_file, "cb.log");
  h.dir.write("cb.log", "earlier entry\r\n");
  FaultyFileOps ops;
  ops.shorten(FileCall::write, 10);
  h.setup().files = &ops;
  log_line(h.door(), "Carrier dropped properly.");
  log_line(h.door(), "Validation successful, access upgraded.");
  EXPECT_EQ(h.dir.read("cb.log"), "earlier entry\r\nValidation successful, access upgraded.\r\n");
  std::string screen;
  for (int y = 1; y <= 25; ++y) screen += h.screen.row_text(y);
  EXPECT_NE(screen.find("Cannot write the activity log"), std::string::npos);
  EXPECT_NE(screen.find("No space left on device"), std::string::npos);
  EXPECT_EQ(screen.find("Cannot write"), screen.rfind("Cannot write"));
}

// A FIFO as the log (a sysop's logging program reads it): the entries go to its reader; with
// no program reading it they are not recorded, and the local screen says so once, rather
// than the entries vanishing into the FIFO as if written.
TEST(UpdateLog, AFifoLogReachesItsReaderOrIsToldUnread) {
  // Nobody reads it, or it is a socket (which no open takes): told once, as what it is.
  for (const bool socket : {false, true}) {
    DoorHarness h;
    set_text(h.setup().config.log_file, "door.log");
    const std::filesystem::path log = h.dir / "door.log";
    ASSERT_EQ(::mknod(log.c_str(), (socket ? S_IFSOCK : S_IFIFO) | 0600, 0), 0);
    log_line(h.door(), "first");
    log_line(h.door(), "second");
    std::string screen;
    for (int y = 1; y <= 25; ++y) screen += h.screen.row_text(y);
    EXPECT_NE(screen.find("Cannot write the activity log " + log.string() + ": " +
                          (socket ? "Is a socket, not a regular file"
                                  : "Is a FIFO that no program is reading")),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Cannot write"), screen.rfind("Cannot write"));
  }

  DoorHarness h;
  set_text(h.setup().config.log_file, "door.log");
  const std::filesystem::path fifo = h.dir / "door.log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  log_line(h.door(), "Carrier dropped properly.");
  log_line(h.door(), "Validation successful, access upgraded.");
  char got[200] = {};
  const ssize_t n = ::read(reader, got, sizeof got - 1);
  ::close(reader);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0),
            "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n");
}

}  // namespace
}  // namespace rv::test
