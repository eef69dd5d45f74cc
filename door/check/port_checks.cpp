// The COM port's device, looked at without opening it: there, a character device, open to
// the door's account for reading and writing, a serial port with hardware behind it, and
// not locked by another program.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "common/uucp_lock.h"
#include "door/check/check_context.h"

namespace rv::check {

namespace {

std::string owner_of(const struct stat& st) {
  std::string user = std::to_string(st.st_uid), grp = std::to_string(st.st_gid);
  if (const passwd* pw = ::getpwuid(st.st_uid)) user = pw->pw_name;
  if (const struct group* gr = ::getgrgid(st.st_gid)) grp = gr->gr_name;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return user + ":" + grp + ", mode " + mode;
}

// The kernel's serial driver lists every ttyS port it could have, with type 0 for a port
// that has no UART behind it; opening such a port fails.
bool serial_port_without_hardware(const std::string& device) {
  const std::string name = std::filesystem::path(device).filename().string();
  if (name.rfind("ttyS", 0) != 0) return false;
  std::ifstream type("/sys/class/tty/" + name + "/type");
  int value = -1;
  return type >> value && value == 0;
}

}  // namespace

void check_port(Context& c, const std::filesystem::path& cfg, int port) {
  const PortDevice d = c.setup.port_device(port);
  std::string lead = "COM Port " + std::to_string(port) + " is " + d.device;
  lead += d.from_environment ? " (from " + d.variable + ")"
                             : " (the default: " + d.variable + " is not set)";
  const std::string advice =
      d.from_environment ? ""
                         : "; set " + d.variable +
                               " to the modem's device in the BBS's environment, for example " +
                               d.variable + "=/dev/ttyUSB0";
  if (d.device.rfind("rfc2217://", 0) == 0) {
    c.note(cfg, lead + ": a network serial port, tried only by rellavox --check --modem");
    return;
  }
  struct stat st {};
  if (::stat(d.device.c_str(), &st) != 0) {
    c.problem(cfg, lead + ", which is missing: " + reason(errno) + advice);
    return;
  }
  if (!S_ISCHR(st.st_mode)) {
    c.problem(cfg, lead + ", which is not a character device" + advice);
    return;
  }
  if (::faccessat(AT_FDCWD, d.device.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
    c.problem(cfg, lead + ", which this account cannot open for reading and writing: " +
                       reason(errno) + " (" + owner_of(st) + ")");
    return;
  }
  if (serial_port_without_hardware(d.device)) {
    c.problem(cfg, lead +
                       ", which has no serial port hardware behind it (the kernel reports no "
                       "UART there)" +
                       advice);
    return;
  }
  const UucpLock lock = read_uucp_lock(c.setup.lock_dir, d.device);
  const std::string said = uucp_lock_report(lock, d.device, c.setup.door_parent);
  if (said.empty()) {
    c.note(cfg, lead + ": there, and this account may open it for reading and writing");
    return;
  }
  // Another program on the modem spoils a run; a stale lock only stops those that honour it.
  c.add(lock.state == UucpLock::State::held ? CheckLevel::problem : CheckLevel::warning, cfg,
        "COM Port " + std::to_string(port) + ": " + said);
}

}  // namespace rv::check
