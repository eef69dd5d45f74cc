// Reading a serial device's UUCP lock file: which process holds the device, and the
// sentence that tells the sysop.
#include "common/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "common/node_dir.h"

namespace rv {

namespace {

constexpr std::size_t kMaxLockBytes = 64;
// No Linux process number is higher (the kernel's ceiling for pid_max, 2^22).
constexpr long kHighestPid = 4L * 1024 * 1024;

std::optional<long> binary_pid(const std::string& bytes) {
  std::int32_t binary = 0;
  std::memcpy(&binary, bytes.data(), 4);
  return binary;
}

std::optional<long> parse_pid(const std::string& bytes) {
  // Four bytes holding a NUL are the binary form: no text lock holds a NUL, and every
  // process number fits in three bytes, so its fourth is NUL. Read as text first, the bytes
  // of a number such as 2613 ("5\n\0\0") would pass for the process number 5.
  if (bytes.size() == 4 && bytes.find('\0') != std::string::npos) return binary_pid(bytes);
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] == ' ') ++i;
  long pid = 0;
  std::size_t digits = 0;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && digits < 10) {
    pid = pid * 10 + (bytes[i] - '0');
    ++i;
    ++digits;
  }
  if (digits > 0 && (i == bytes.size() || bytes[i] == '\n' || bytes[i] == ' ')) return pid;
  if (bytes.size() == 4) return binary_pid(bytes);
  return std::nullopt;
}

std::string program_of(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::string uucp_lock_name(const std::string& device) {
  return "LCK.." + std::filesystem::path(device).filename().string();
}

UucpLock read_uucp_lock(const std::filesystem::path& lock_dir, const std::string& device,
                        FileOps& ops) {
  UucpLock lock;
  lock.file = lock_dir / uucp_lock_name(device);
  if (!is_there(lock.file)) return lock;
  // Any account may put a file in the shared lock folder: one that is no regular file (a
  // FIFO, which would block the read for ever) is not read.
  const int fd = open_regular(ops, lock.file.c_str(), O_RDONLY);
  if (fd < 0) {
    lock.state = UucpLock::State::unreadable;
    lock.why = error_text(errno);
    return lock;
  }
  std::string bytes(kMaxLockBytes, '\0');
  const ssize_t got = read_fully(ops, fd, bytes.data(), bytes.size());
  const int error_number = errno;
  ops.close(fd);
  if (got < 0) {
    lock.state = UucpLock::State::unreadable;
    lock.why = error_text(error_number);
    return lock;
  }
  bytes.resize(static_cast<std::size_t>(got));
  const std::optional<long> pid = parse_pid(bytes);
  if (!pid) {
    lock.state = UucpLock::State::unreadable;
    lock.why = "it holds no process number";
    return lock;
  }
  lock.pid = *pid;
  // A number no process can have is never passed to kill(): 0, or 4294967296 cut to 0,
  // asks about the door's own process group, and -1, or 4294967295 cut to it, about every
  // process the door may signal; both would answer as if the process were there.
  if (*pid <= 0 || *pid > kHighestPid) {
    lock.state = UucpLock::State::stale;
    return lock;
  }
  // A process of another user answers EPERM: it is there all the same.
  const bool alive = ::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM;
  lock.state = alive ? UucpLock::State::held : UucpLock::State::stale;
  if (alive) lock.holder = program_of(*pid);
  return lock;
}

std::string uucp_lock_report(const UucpLock& lock, const std::string& device, long door_parent) {
  const std::string file = lock.file.string();
  switch (lock.state) {
    case UucpLock::State::none:
      return {};
    case UucpLock::State::held: {
      if (lock.pid == door_parent) return {};
      std::string who = "process " + std::to_string(lock.pid);
      if (!lock.holder.empty()) who += " (" + lock.holder + ")";
      return device + " is locked by " + who + ", not by the program that started the door (" +
             file +
             "): another program is using the modem, and the door would talk to it "
             "at the same time";
    }
    case UucpLock::State::stale:
      return device + " has a stale lock " + file + " of process " + std::to_string(lock.pid) +
             ", which is gone: programs that honour UUCP locks refuse the device until it is "
             "removed";
    case UucpLock::State::unreadable:
      return device + " has a lock " + file + " that cannot be read: " + lock.why;
  }
  return {};
}

}  // namespace rv
