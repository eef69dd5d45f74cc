// The ends of a run that could not do its job: a file that is there but cannot be used, a
// COM port outside 1 to 4, a port that cannot be opened. Each has its own exit code and,
// where the configuration names a log, a log line with the reason; a file that is simply
// not there keeps the plain end (exit code 0, no log line).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "harness/door_harness.h"
#include "support/bbs_files.h"
#include "support/case_name.h"
#include "support/faulty_file_ops.h"

namespace rv::test {
namespace {

struct StartCase {
  const char* name;
  std::function<void(RemoteCaller&)> prepare;
  std::function<void(Door&)> routine;
  int code;
  EndReason why;
  std::string log;  // the activity log afterwards
  // Faults of the door's file calls (reads that fail), when the case needs them.
  std::function<void(FaultyFileOps&)> faults = nullptr;
};
void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

void config_with_log(RemoteCaller& h, std::int16_t port) {
  DoorConfig c = DoorHarness::basic_config();
  c.port = port;
  set_text(c.log_file, "door.log");
  h.write_config(c);
}

// A name that leads to itself: there, and no program can open it (whoever runs the test).
void self_link(RemoteCaller& h, const char* name) {
  std::filesystem::create_symlink(name, h.dir / name);
}

// A FIFO of that name, which nobody writes to: a read of it would wait for ever.
void fifo(RemoteCaller& h, const char* name) {
  ASSERT_EQ(::mkfifo((h.dir / name).c_str(), 0600), 0);
}

// A socket's file of that name, and a device in its place (a link to /dev/null): neither is
// opened, and each is named in words.
void socket_file(RemoteCaller& h, const char* name) {
  ASSERT_EQ(::mknod((h.dir / name).c_str(), S_IFSOCK | 0600, 0), 0);
}
void device(RemoteCaller& h, const char* name) {
  std::filesystem::create_symlink("/dev/null", h.dir / name);
}

// The file's reads fail with an I/O error once it is open.
std::function<void(FaultyFileOps&)> read_fails(const char* name) {
  return [name](FaultyFileOps& ops) { ops.only_for(name).fail(FileCall::read, 0, EIO); };
}

void run(Door& d) {
  d.run();
  throw *d.ended();
}

const StartCase kCases[] = {
    {"config_missing", nullptr, run, 0, EndReason::no_config, ""},
    {"config_self_link", [](RemoteCaller& h) { self_link(h, "RELLAVOX.CFG"); }, run, 3,
     EndReason::config_unreadable, ""},
    {"config_a_directory",
     [](RemoteCaller& h) { std::filesystem::create_directory(h.dir / "RELLAVOX.CFG"); }, run, 3,
     EndReason::config_unreadable, ""},
    {"port_zero", [](RemoteCaller& h) { config_with_log(h, 0); }, run, 4, EndReason::bad_port,
     "Door could not start: COM Port 0 in RELLAVOX.CFG is not 1 to 4\r\n"},
    {"drop_file_missing", nullptr, [](Door& d) { d.read_drop_file(); }, 0, EndReason::no_drop_file,
     ""},
    {"drop_file_self_link", [](RemoteCaller& h) { self_link(h, "EXITINFO.BBS"); },
     [](Door& d) { d.read_drop_file(); }, 6, EndReason::drop_file_unusable,
     "Door could not start: EXITINFO.BBS cannot be opened for reading and writing: Too many "
     "levels of symbolic links\r\n"},
    {"drop_file_a_directory",
     [](RemoteCaller& h) { std::filesystem::create_directory(h.dir / "EXITINFO.BBS"); },
     [](Door& d) { d.read_drop_file(); }, 6, EndReason::drop_file_unusable,
     "Door could not start: EXITINFO.BBS cannot be opened for reading and writing: Is a "
     "directory\r\n"},
    {"local_list_missing", nullptr, [](Door& d) { d.judge_local_numbers(); }, 0,
     EndReason::no_local_list, ""},
    {"local_list_self_link", [](RemoteCaller& h) { self_link(h, "LOCAL.LST"); },
     [](Door& d) { d.judge_local_numbers(); }, 7, EndReason::local_list_unreadable,
     "Door could not judge the numbers: LOCAL.LST cannot be read: Too many levels of symbolic "
     "links\r\n"},
    // Files that open but cannot be read, and files that are no regular files: never
    // waited on, never read as empty.
    {"config_a_fifo", [](RemoteCaller& h) { fifo(h, "RELLAVOX.CFG"); }, run, 3,
     EndReason::config_unreadable, ""},
    {"config_read_fails", [](RemoteCaller& h) { config_with_log(h, 1); }, run, 3,
     EndReason::config_unreadable, "", read_fails("RELLAVOX.CFG")},
    {"drop_file_a_fifo", [](RemoteCaller& h) { fifo(h, "EXITINFO.BBS"); },
     [](Door& d) { d.read_drop_file(); }, 6, EndReason::drop_file_unusable,
     "Door could not start: EXITINFO.BBS cannot be opened for reading and writing: Is a FIFO, "
     "not a regular file\r\n"},
    {"drop_file_a_device", [](RemoteCaller& h) { device(h, "EXITINFO.BBS"); },
     [](Door& d) { d.read_drop_file(); }, 6, EndReason::drop_file_unusable,
     "Door could not start: EXITINFO.BBS cannot be opened for reading and writing: Is a device, "
     "not a regular file\r\n"},
    {"drop_file_read_fails",
     [](RemoteCaller& h) { h.dir.write("EXITINFO.BBS", drop_file_bytes(DropFile{})); },
     [](Door& d) { d.read_drop_file(); }, 6, EndReason::drop_file_unusable,
     "Door could not start: EXITINFO.BBS cannot be read: Input/output error\r\n",
     read_fails("EXITINFO.BBS")},
    {"user_file_a_fifo", [](RemoteCaller& h) { fifo(h, "USERS.BBS"); },
     [](Door& d) { d.dup_check(); }, 2, EndReason::no_user_file, ""},
    {"user_file_read_fails",
     [](RemoteCaller& h) {
       h.dir.write("USERS.BBS",
                   users_bbs({UserRecord{"Ada Lovelace", "", "217-555-1234", "", 0, {}, 10}}));
     },
     [](Door& d) { d.dup_check(); }, 2, EndReason::no_user_file, "", read_fails("USERS.BBS")},
    {"local_list_a_fifo", [](RemoteCaller& h) { fifo(h, "LOCAL.LST"); },
     [](Door& d) { d.judge_local_numbers(); }, 7, EndReason::local_list_unreadable,
     "Door could not judge the numbers: LOCAL.LST cannot be read: Is a FIFO, not a regular "
     "file\r\n"},
    {"local_list_a_socket", [](RemoteCaller& h) { socket_file(h, "LOCAL.LST"); },
     [](Door& d) { d.judge_local_numbers(); }, 7, EndReason::local_list_unreadable,
     "Door could not judge the numbers: LOCAL.LST cannot be read: Is a socket, not a regular "
     "file\r\n"},
    {"local_list_read_fails", [](RemoteCaller& h) { h.dir.write("LOCAL.LST", "217\r\n555\r\n"); },
     [](Door& d) { d.judge_local_numbers(); }, 7, EndReason::local_list_unreadable,
     "Door could not judge the numbers: LOCAL.LST cannot be read: Input/output error\r\n",
     read_fails("LOCAL.LST")},
};

class StartFailure : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartFailure, HasItsExitCodeAndLogLine) {
  const StartCase& c = GetParam();
  RemoteCaller h;
  if (c.prepare) c.prepare(h);
  FaultyFileOps ops;
  if (c.faults) c.faults(ops);
  h.setup().files = &ops;
  const std::optional<RunEnd> end = end_of([&] { c.routine(h.door()); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, c.code);
  EXPECT_EQ(end->why, c.why) << to_string(end->why);
  EXPECT_EQ(h.log(), c.log);
  EXPECT_EQ(ops.open_descriptors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, StartFailure, ::testing::ValuesIn(kCases), PrintedName());

TEST(StartFailure, APortThatCannotBeOpenedEndsWithFiveAndALogLine) {
  DoorHarness h;
  DoorConfig c = DoorHarness::basic_config();
  set_text(c.log_file, "door.log");
  h.write_config(c);
  Door door(h.platform_without_port());
  EXPECT_EQ(door.run(), 5);
  EXPECT_EQ(door.ended()->why, EndReason::line_not_opened);
  EXPECT_EQ(h.out.text,
            "\033[2J\n\rCannot open COM1 device /dev/ttyS0: No such file or directory\n\r");
  EXPECT_EQ(h.dir.read("door.log"),
            "Door could not start: Cannot open COM1 device /dev/ttyS0: No such file or "
            "directory\r\n");
}

}  // namespace
}  // namespace rv::test
