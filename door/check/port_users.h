// What the system says about a COM port's device without opening it: the kernel's class
// of the device (a serial port is in the tty class; /dev/null and /dev/zero are not), whether
// it is the system console, and which processes hold it open or have it as their terminal
// (a getty, a terminal program). On a pseudo-terminal the process holding its master is
// told apart: that is the program at the port's far end (a software modem such as iaxmodem
// or rellavox-modem), the one the door is meant to talk to. Everything is read under a
// /proc and a /sys root that tests replace with a fixture tree; the scan of the processes
// is bounded.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rv::check {

inline constexpr int kMostProcessesScanned = 65536;
inline constexpr int kMostDescriptorsPerProcess = 4096;

// The kernel's class of a character device ("tty", "mem", ...); nullopt when the kernel
// lists no class for it (pseudo-terminals have none).
std::optional<std::string> device_class(const std::filesystem::path& sys_root, dev_t device);

// The device is the system console: in /proc/consoles by its numbers, or named in
// /sys/class/tty/console/active by the device's file name.
bool is_console(const std::filesystem::path& proc_root, const std::filesystem::path& sys_root,
                dev_t device, const std::string& file_name);

// The index of a pseudo-terminal's slave device (5 for /dev/pts/5), from its numbers;
// nullopt for any other device.
std::optional<int> pty_index(dev_t device);

struct PortHolder {
  long pid = 0;
  std::string name;  // the process's command name
  // Holds the master of the pseudo-terminal: the port's far end, not a competing user.
  bool far_end = false;
  bool getty() const { return name.find("getty") != std::string::npos; }
};

// The processes that have the device open, or as their controlling terminal, and, when
// the device is the slave of pseudo-terminal `pty`, those holding its master (a
// descriptor of /dev/ptmx whose fdinfo names that index), marked far_end whatever else
// they hold. Processes in `ignore` (the check itself and those that started it) are left
// out. Descriptors of other accounts' processes may be unreadable: their controlling
// terminal still counts.
std::vector<PortHolder> port_holders(const std::filesystem::path& proc_root, dev_t device,
                                     const std::vector<long>& ignore,
                                     std::optional<int> pty = std::nullopt);

// `from` and the processes above it, by their parents' numbers, up to (not with) process
// 1; at most 64.
std::vector<long> process_and_ancestors(const std::filesystem::path& proc_root, long from);

}  // namespace rv::check
