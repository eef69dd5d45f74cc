// rellavox --check: reads in a node directory everything a run would read and says, one
// line each, what would make a run fail or misbehave, naming the setting as rellset shows
// it and the file with its path. It writes nothing, creates nothing and never opens the
// serial port (the modem check, modem_check.h, is the one that does).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/uucp_lock.h"
#include "door/terms/door_options.h"

namespace rv {

// problem: a run would not go through, or would do nothing useful; warning: a run goes
// through but not as the sysop probably means; note: worth knowing, nothing wrong.
enum class CheckLevel { problem, warning, note };

struct CheckLine {
  CheckLevel level;
  std::string text;  // "PATH: what is found and what it does to a run"
  bool operator==(const CheckLine&) const = default;
};

// The device of COM port n and where that came from.
struct PortDevice {
  std::string device;    // a device path, or rfc2217://HOST:PORT
  std::string variable;  // the environment variable that names it (RELLAVOX_COMn)
  bool from_environment = false;
};

struct NodeCheckSetup {
  std::filesystem::path dir = ".";
  std::function<PortDevice(int port)> port_device;
  // Where UUCP lock files (LCK..ttyS0) live, and the process that started the door (the
  // BBS): a lock it holds is expected, any other process's lock is not.
  std::filesystem::path lock_dir = kUucpLockDir;
  long door_parent = 0;
  // Where the system tells of its processes, consoles and devices; tests use fixture trees.
  std::filesystem::path proc_root = "/proc";
  std::filesystem::path sys_root = "/sys";
  // The run's own options that decide its host files (-D, --user-base, --on-validated,
  // --moduser-dat) and the BBS's environment (SBBSNODE, SBBSCTRL, SBBSDATA).
  DoorOptions run_options;
};

struct NodeCheckReport {
  std::vector<CheckLine> lines;
  std::optional<DoorConfig> config;           // when RELLAVOX.CFG could be read
  std::optional<std::uint16_t> caller_speed;  // when EXITINFO.BBS is there
};

NodeCheckReport check_node(const NodeCheckSetup& setup);

// "problem: ...", "warning: ...", "note: ..."; with `colour`, "problem:" in bold red and
// "warning:" in bold yellow (ANSI colour sequences, for a terminal).
std::string check_line_text(const CheckLine& line, bool colour = false);
// The last line: how many problems and warnings, and whether a run would go through.
std::string check_summary(const std::filesystem::path& dir, const std::vector<CheckLine>& lines);
// 0 when no line is a problem, 1 otherwise.
int check_exit_status(const std::vector<CheckLine>& lines);

}  // namespace rv
