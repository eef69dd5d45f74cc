// Reading UUCP lock files: both ways programs write the process number, a lock of a process
// that is gone, and a file that holds none.
#include "common/uucp_lock.h"

#include <gtest/gtest.h>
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

}  // namespace
}  // namespace rv
