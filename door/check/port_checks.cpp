// The COM port's device, looked at without opening it: there, a serial device, open to the
// door's account for reading and writing (or the usual fix), with hardware behind it, not
// the system console, not held open by a getty or another program, and not locked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "common/device_access.h"
#include "common/uucp_lock.h"
#include "door/check/check_context.h"
#include "door/check/port_users.h"

namespace rv::check {

namespace {

// The kernel's serial driver lists every ttyS port it could have, with type 0 for a port
// that has no UART behind it; opening such a port fails.
bool serial_port_without_hardware(const std::filesystem::path& sys_root,
                                  const std::string& device) {
  const std::string name = std::filesystem::path(device).filename().string();
  if (name.rfind("ttyS", 0) != 0) return false;
  std::ifstream type(sys_root / "class" / "tty" / name / "type");
  int value = -1;
  return type >> value && value == 0;
}

// "process 812 (agetty)", "processes 812 (agetty) and 900 (minicom)", at most three named.
std::string processes(const std::vector<PortHolder>& holders) {
  constexpr std::size_t kNamed = 3;
  std::string text = holders.size() == 1 ? "process " : "processes ";
  for (std::size_t i = 0; i < holders.size() && i < kNamed; ++i) {
    if (i > 0) text += i + 1 == holders.size() ? " and " : ", ";
    text += std::to_string(holders[i].pid) + " (" + holders[i].name + ")";
  }
  if (holders.size() > kNamed) {
    // Formatted whole: the compiler would store a short literal's letters as immediate
    // operands, and " mor" in the program's bytes reads as a misspelling to lintian.
    char rest[40];
    std::snprintf(rest, sizeof rest, " and %zu more", holders.size() - kNamed);
    text += rest;
  }
  return text;
}

}  // namespace

void check_port(Context& c, const std::filesystem::path& cfg, int port) {
  check_device(c, cfg, c.setup.port_device(port), "COM Port " + std::to_string(port));
}

void check_device(Context& c, const std::filesystem::path& cfg, const PortDevice& d,
                  const std::string& com) {
  std::string lead = com + " is " + d.device;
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
  // The run opens only a terminal device; /dev/null, /dev/zero and the like open but are
  // no serial port.
  if (const std::optional<std::string> kind = device_class(c.setup.sys_root, st.st_rdev);
      kind && *kind != "tty") {
    c.problem(cfg, lead + ", which is no serial device (the kernel's class of it is " + *kind +
                       "): a run ends at once with exit status 5, \"not a serial device\"" +
                       advice);
    return;
  }
  if (::faccessat(AT_FDCWD, d.device.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
    const int why = errno;  // before the lookups of the owner's and group's names
    const DeviceAccess access = device_access(st);
    const std::string fix = why == EACCES ? device_access_fix(access) : "";
    c.problem(cfg, lead +
                       ", which this account cannot open for reading and writing: " + reason(why) +
                       " (" + owner_and_mode(access) + ")" + (fix.empty() ? "" : "; " + fix));
    return;
  }
  if (serial_port_without_hardware(c.setup.sys_root, d.device)) {
    c.problem(cfg, lead +
                       ", which has no serial port hardware behind it (the kernel reports no "
                       "UART there)" +
                       advice);
    return;
  }
  std::error_code ec;
  const std::string name = std::filesystem::canonical(d.device, ec).filename().string();
  bool in_use = false;
  if (is_console(c.setup.proc_root, c.setup.sys_root, st.st_rdev, ec ? "" : name)) {
    in_use = true;
    c.problem(cfg, com + ": " + d.device +
                       " is the system console: the kernel writes its messages there (and a "
                       "login prompt may be on it), which would reach the modem as commands; "
                       "give the door another port, or move the console off this one (the "
                       "console= setting on the kernel's command line)");
  }
  std::vector<long> ignore = process_and_ancestors(c.setup.proc_root, c.setup.door_parent);
  ignore.push_back(static_cast<long>(::getpid()));
  std::vector<PortHolder> holders =
      port_holders(c.setup.proc_root, st.st_rdev, ignore, pty_index(st.st_rdev));
  std::vector<PortHolder> far_end;
  std::erase_if(holders, [&](const PortHolder& h) {
    if (h.far_end) far_end.push_back(h);
    return h.far_end;
  });
  if (!far_end.empty())
    c.note(cfg, com + ": " + d.device + " is a pseudo-terminal served by " + processes(far_end) +
                    ", the program at its far end that the door talks to as its modem");
  if (!holders.empty()) {
    in_use = true;
    const bool getty =
        std::any_of(holders.begin(), holders.end(), [](const PortHolder& h) { return h.getty(); });
    c.problem(cfg, com + ": " + d.device + " is held open by " + processes(holders) +
                       (getty ? ": a getty answers calls on this port with a login prompt and "
                                "would take the caller from the door; stop it on this port (on "
                                "systemd: sudo systemctl disable --now serial-getty@" +
                                    name + ".service)"
                              : ": another program is using the port, and the door would talk "
                                "to the modem at the same time; end it before a run"));
  }
  const UucpLock lock = read_uucp_lock(c.setup.lock_dir, d.device);
  const std::string said = uucp_lock_report(lock, d.device, c.setup.door_parent);
  if (said.empty()) {
    if (!in_use)
      c.note(cfg, lead + ": there, and this account may open it for reading and writing");
    return;
  }
  // Another program on the modem spoils a run; a stale lock only stops those that honour it.
  c.add(lock.state == UucpLock::State::held ? CheckLevel::problem : CheckLevel::warning, cfg,
        com + ": " + said);
}

}  // namespace rv::check
