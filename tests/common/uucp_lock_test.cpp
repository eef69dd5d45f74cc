// Reading UUCP lock files: both ways programs write the process number, a lock of a process
// that is gone, and a file that holds none.
#include "common/uucp_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "harness/temp_dir.h"

namespace rv {
namespace {

TEST(UucpLock, NamesTheLockAfterTheDevicesLastComponent) {
  EXPECT_EQ(uucp_lock_name("/dev/ttyUSB0"), "LCK..ttyUSB0");
  EXPECT_EQ(uucp_lock_name("/dev/serial/by-id/usb-modem"), "LCK..usb-modem");
}

TEST(UucpLock, ReadsTheProcessNumberAsTextOrBinary) {
  test::TempDir d;
  const auto self = static_cast<std::int32_t>(::getpid());
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", self);
  d.write("LCK..ttyS0", text);
  std::string binary(4, '\0');
  std::memcpy(binary.data(), &self, 4);
  d.write("LCK..ttyS1", binary);
  for (const char* device : {"/dev/ttyS0", "/dev/ttyS1"}) {
    const UucpLock lock = read_uucp_lock(d.path(), device);
    EXPECT_EQ(lock.state, UucpLock::State::held) << device;
    EXPECT_EQ(lock.pid, self) << device;
    // The program that started the door may hold it; nobody else.
    EXPECT_EQ(uucp_lock_report(lock, device, self), "");
    EXPECT_NE(uucp_lock_report(lock, device, self + 1), "");
  }
}

// The binary form of a number whose low bytes look like text ("5\n" is 2613, "1 " is 8241)
// is still that number, whichever process number the test runs as.
TEST(UucpLock, ABinaryNumberThatBeginsLikeTextIsReadAsBinary) {
  test::TempDir d;
  for (const std::int32_t pid : {2613, 8241, 0x0A3131}) {
    std::string binary(4, '\0');
    std::memcpy(binary.data(), &pid, 4);
    d.write("LCK..ttyS0", binary);
    EXPECT_EQ(read_uucp_lock(d.path(), "/dev/ttyS0").pid, pid) << pid;
  }
}

TEST(UucpLock, TellsAStaleLockANoneAndOneWithoutANumber) {
  test::TempDir d;
  d.write("LCK..ttyS0", "2147483000\n");
  d.write("LCK..ttyS1", "modem\n");
  EXPECT_EQ(read_uucp_lock(d.path(), "/dev/ttyS0").state, UucpLock::State::stale);
  const UucpLock odd = read_uucp_lock(d.path(), "/dev/ttyS1");
  EXPECT_EQ(odd.state, UucpLock::State::unreadable);
  EXPECT_EQ(uucp_lock_report(odd, "/dev/ttyS1", 1),
            "/dev/ttyS1 has a lock " + (d.path() / "LCK..ttyS1").string() +
                " that cannot be read: it holds no process number");
  EXPECT_EQ(read_uucp_lock(d.path(), "/dev/ttyS2").state, UucpLock::State::none);
}

// A process number no process can have is stale, never held: 4294967295 and -1 would
// reach kill() as -1 (every process the door may signal), 4294967296 and 0 as 0 (its own
// group), and kill() answers for those as if the process were there.
TEST(UucpLock, ANumberNoProcessCanHaveIsStale) {
  std::string minus_one(4, '\xFF');
  std::string zero(4, '\0');
  for (const std::string& bytes :
       {std::string("4294967295\n"), std::string("4294967296\n"), std::string("0000000000\n"),
        std::string("9999999999\n"), std::string("   4194305\n"), minus_one, zero}) {
    test::TempDir d;
    d.write("LCK..ttyS0", bytes);
    const UucpLock lock = read_uucp_lock(d.path(), "/dev/ttyS0");
    EXPECT_EQ(lock.state, UucpLock::State::stale) << testing::PrintToString(bytes);
  }
}

// Anyone may put a file in the shared lock folder: a FIFO there is not read (the read would
// wait for ever for a writer) but reported, and a folder of that name too.
TEST(UucpLock, ALockThatIsNoRegularFileIsReportedUnread) {
  test::TempDir d;
  ASSERT_EQ(::mkfifo((d.path() / "LCK..ttyS0").c_str(), 0600), 0);
  std::filesystem::create_directory(d.path() / "LCK..ttyS1");
  const UucpLock fifo = read_uucp_lock(d.path(), "/dev/ttyS0");
  EXPECT_EQ(fifo.state, UucpLock::State::unreadable);
  EXPECT_EQ(uucp_lock_report(fifo, "/dev/ttyS0", 1),
            "/dev/ttyS0 has a lock " + (d.path() / "LCK..ttyS0").string() +
                " that cannot be read: Is a FIFO, not a regular file");
  EXPECT_EQ(read_uucp_lock(d.path(), "/dev/ttyS1").why, "Is a directory");
}

}  // namespace
}  // namespace rv
