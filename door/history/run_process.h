// Which process wrote a run's lines, so that a reader on the same machine can tell that the
// run is over: the machine's boot, the process-number space (a container has its own), the
// process number and the process's start time since the boot (a number used again by a
// later process has another start time). The run's identifier carries them after its
// older form, "START-PID-N", which readers of earlier versions keep treating as a name:
//   1798052700-4242-1 boot=6f1c2b3e-8c1d-4c55-9d1e-0b7a44d6e1f2 pidns=4026531836 started=8812345
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/file_ops.h"

namespace rv {

struct ProcessIdentity {
  std::string boot;           // /proc/sys/kernel/random/boot_id
  std::uint64_t pid_ns = 0;   // inode of /proc/self/ns/pid
  std::int64_t pid = 0;       // the process number
  std::uint64_t started = 0;  // field 22 of /proc/PID/stat: clock ticks after the boot
};

// A run's identifier: its start time, process number and its count in this process, then
// the process's identity when it could be told.
std::string format_run_id(std::int64_t start, std::int64_t pid, int run_in_process,
                          const std::optional<ProcessIdentity>& process);
// The identity an identifier names; nullopt for the older form or anything else.
std::optional<ProcessIdentity> run_process(std::string_view run_id);

// The start time and state letter of a /proc/PID/stat line (the command name in
// parentheses may hold anything, spaces and parentheses included); nullopt when it is
// not one.
struct ProcessStat {
  char state = '?';
  std::uint64_t started = 0;
};
std::optional<ProcessStat> parse_process_stat(std::string_view stat);

enum class ProcessState {
  running,  // that very process is still there
  over,     // it has ended: its number is free, taken by another process, or a zombie's
  unknown,  // another machine, boot or process-number space, or nothing to tell by
};

// The processes of this machine as the history's readers ask about them.
class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // This process; nullopt when it cannot be told (no /proc).
  virtual std::optional<ProcessIdentity> self() = 0;
  virtual ProcessState state(const ProcessIdentity& process) = 0;
  // The count of the run a process begins now among the runs it has begun through this
  // table: 1 for the first. The system's table counts every run of the process, so no two
  // runs of one process share an identifier; a test's own table counts its runs alone.
  int next_run_in_process() { return ++runs_begun_; }

 private:
  int runs_begun_ = 0;
};

// The real one: /proc read through the file seam, and kill(pid, 0) for whether a process
// number is in use (a process of another account may be hidden from /proc).
class ProcProcessTable final : public ProcessTable {
 public:
  explicit ProcProcessTable(FileOps& ops = system_file_ops(), std::filesystem::path proc = "/proc");
  std::optional<ProcessIdentity> self() override;
  ProcessState state(const ProcessIdentity& process) override;

 private:
  FileOps* ops_;
  std::filesystem::path proc_;
  std::optional<std::optional<ProcessIdentity>> self_;  // told once: it never changes
};

ProcessTable& system_process_table();

}  // namespace rv
