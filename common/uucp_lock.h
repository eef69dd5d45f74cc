// UUCP lock files (/var/lock/LCK..ttyS0): programs that share a serial device put their
// process number in such a file while they use the device. The door only reads them: it
// never creates, changes or removes one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/file_ops.h"

namespace rv {

// Where Linux programs keep them (the Filesystem Hierarchy Standard's /var/lock, a link to
// /run/lock on Debian).
inline constexpr const char* kUucpLockDir = "/var/lock";

struct UucpLock {
  enum class State {
    none,   // no lock file for the device
    held,   // a running process holds it
    stale,  // the process it names is gone, or could never be there
    unreadable,
  };
  State state = State::none;
  std::filesystem::path file;
  long pid = 0;
  std::string holder;  // the holder's program name, when the system tells it
  std::string why;     // unreadable: the reason
};

// The lock file's name for a device path: LCK.. and the device's last path component
// (/dev/ttyUSB0 -> LCK..ttyUSB0).
std::string uucp_lock_name(const std::string& device);

// Reads the lock of `device` in `lock_dir`. The process number is stored as ten ASCII
// characters and a line feed (HDB UUCP, as most Linux programs write it) or as a 4-byte
// binary number (older programs).
// A lock file that is no regular file, or names a process number no process can have
// (0, a negative one, one past the system's highest), is never taken as held.
UucpLock read_uucp_lock(const std::filesystem::path& lock_dir, const std::string& device,
                        FileOps& ops = system_file_ops());

// One sentence for the sysop about a lock held by someone other than `door_parent` (the
// process that started the door), or a stale or unreadable one; empty when there is no lock
// or the door's parent holds it.
std::string uucp_lock_report(const UucpLock& lock, const std::string& device, long door_parent);

}  // namespace rv
