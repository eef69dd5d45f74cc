// The device's class, the console and the processes on a port, read from /proc and /sys.
#include "door/check/port_users.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace rv::check {

namespace {

namespace fs = std::filesystem;

std::string numbers(dev_t device) {
  return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// The first 4 KB of a small file, or nothing.
std::string head_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char buf[4096];
  in.read(buf, sizeof buf);
  return std::string(buf, static_cast<std::size_t>(in.gcount()));
}

// The first line of a small file (within its first 4 KB), or nothing.
std::string first_line(const fs::path& p) {
  const std::string text = head_of(p);
  return text.substr(0, text.find('\n'));
}

// The fields after the command name of /proc/PID/stat ("S 1 1234 1234 34817 ..."): the
// name is in parentheses and may hold spaces and parentheses itself.
std::vector<std::string> stat_fields(const fs::path& proc, long pid) {
  const std::string line = first_line(proc / std::to_string(pid) / "stat");
  const std::size_t close = line.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream rest(line.substr(close + 1));
  for (std::string f; fields.size() < 8 && rest >> f;) fields.push_back(f);
  return fields;
}

std::optional<long> number(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  long v = 0;
  std::size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -v : v;
}

// The controlling terminal of /proc/PID/stat's seventh field, as the kernel packs it.
bool has_terminal(const std::vector<std::string>& fields, dev_t device) {
  if (fields.size() < 5) return false;
  const std::optional<long> tty = number(fields[4]);
  if (!tty || *tty <= 0) return false;
  const auto t = static_cast<unsigned long>(*tty);
  const unsigned long maj = (t >> 8) & 0xfff, min = (t & 0xff) | ((t >> 12) & 0xfff00);
  return maj == major(device) && min == minor(device);
}

// The kernel's numbers of the pseudo-terminal master multiplexer (/dev/ptmx, and
// /dev/pts/ptmx beside it): every master's descriptor names this device.
constexpr unsigned kPtmxMajor = 5, kPtmxMinor = 2;
// The slaves of pseudo-terminals: one major number, the index as the minor number.
constexpr unsigned kPtySlaveMajor = 136;

// Whether fdinfo's "tty-index:" line names pseudo-terminal `index`.
bool names_pty(const fs::path& fdinfo, int index) {
  std::istringstream info(head_of(fdinfo));
  for (std::string line; std::getline(info, line);) {
    if (!line.starts_with("tty-index:")) continue;
    std::string value = line.substr(10);
    value.erase(0, value.find_first_not_of(" \t"));
    return number(value) == index;
  }
  return false;
}

struct Held {
  bool device = false;  // the device itself
  bool master = false;  // the master of its pseudo-terminal
};

Held held_by(const fs::path& process, dev_t device, std::optional<int> pty) {
  Held held;
  std::error_code ec;
  fs::directory_iterator it(process / "fd", ec), end;
  for (int n = 0; !ec && it != end && n < kMostDescriptorsPerProcess; it.increment(ec), ++n) {
    struct stat st {};
    if (::stat(it->path().c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    if (st.st_rdev == device) held.device = true;
    if (pty && major(st.st_rdev) == kPtmxMajor && minor(st.st_rdev) == kPtmxMinor &&
        names_pty(process / "fdinfo" / it->path().filename(), *pty))
      held.master = true;
  }
  return held;
}

}  // namespace

std::optional<std::string> device_class(const fs::path& sys_root, dev_t device) {
  std::error_code ec;
  const fs::path subsystem =
      fs::canonical(sys_root / "dev" / "char" / numbers(device) / "subsystem", ec);
  if (ec) return std::nullopt;
  return subsystem.filename().string();
}

bool is_console(const fs::path& proc_root, const fs::path& sys_root, dev_t device,
                const std::string& file_name) {
  // "ttyS0                -W- (EC p a)    4:64": the numbers come last.
  std::ifstream consoles(proc_root / "consoles");
  const std::string wanted = numbers(device);
  for (std::string line; std::getline(consoles, line);) {
    const std::size_t last = line.find_last_of(" \t");
    if (line.substr(last == std::string::npos ? 0 : last + 1) == wanted) return true;
  }
  std::istringstream active(first_line(sys_root / "class" / "tty" / "console" / "active"));
  for (std::string name; active >> name;)
    if (name == file_name) return true;
  return false;
}

std::optional<int> pty_index(dev_t device) {
  if (major(device) != kPtySlaveMajor) return std::nullopt;
  return static_cast<int>(minor(device));
}

std::vector<PortHolder> port_holders(const fs::path& proc_root, dev_t device,
                                     const std::vector<long>& ignore, std::optional<int> pty) {
  std::vector<PortHolder> holders;
  std::error_code ec;
  fs::directory_iterator it(proc_root, ec), end;
  for (int n = 0; !ec && it != end && n < kMostProcessesScanned; it.increment(ec), ++n) {
    const std::optional<long> pid = number(it->path().filename().string());
    if (!pid || *pid <= 0) continue;
    if (std::find(ignore.begin(), ignore.end(), *pid) != ignore.end()) continue;
    const Held held = held_by(it->path(), device, pty);
    if (!held.master && !held.device && !has_terminal(stat_fields(proc_root, *pid), device))
      continue;
    holders.push_back({*pid, first_line(it->path() / "comm"), held.master});
  }
  std::sort(holders.begin(), holders.end(),
            [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
  return holders;
}

std::vector<long> process_and_ancestors(const fs::path& proc_root, long from) {
  std::vector<long> chain;
  // Up to the system's first process, which starts everything and holds no port.
  for (long pid = from; pid > 1 && chain.size() < 64;) {
    if (std::find(chain.begin(), chain.end(), pid) != chain.end()) break;
    chain.push_back(pid);
    const std::vector<std::string> fields = stat_fields(proc_root, pid);
    const std::optional<long> parent = fields.size() > 1 ? number(fields[1]) : std::nullopt;
    if (!parent) break;
    pid = *parent;
  }
  return chain;
}

}  // namespace rv::check
