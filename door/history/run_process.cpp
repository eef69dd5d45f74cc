// A run's process in its identifier, and whether that process is still there.
#include "door/history/run_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

namespace rv {

namespace {

constexpr std::size_t kMostBootId = 64;  // a UUID is 36; more is not one
constexpr std::size_t kMostStat = 4096;  // a stat line is a few hundred bytes

// Nineteen digits stay below 10^19 and an unsigned 64-bit number holds about 1.8 * 10^19, so
// number_of cannot overflow on text that passed here. Empty text is refused, so a missing field
// does not read as 0.
bool all_digits(std::string_view s) {
  if (s.empty() || s.size() > 19) return false;  // fits a 64-bit number
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Checks nothing itself: the text must have passed all_digits first.
std::uint64_t number_of(std::string_view digits) {
  std::uint64_t v = 0;
  for (char c : digits) v = v * 10 + static_cast<std::uint64_t>(c - '0');
  return v;
}

// Applied both when an identifier is written and when it is read back. No space is allowed, so the
// boot stays a single word when run_process splits the identifier.
bool boot_id_text(std::string_view s) {
  if (s.empty() || s.size() > kMostBootId) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-')) return false;
  return true;
}

// Runs of spaces give no empty words. The results are views into `s`, whose bytes must outlive
// them.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < s.size()) {
    const std::size_t space = s.find(' ', at);
    const std::size_t end = space == std::string_view::npos ? s.size() : space;
    if (end > at) out.push_back(s.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

// The identity goes in whole or not at all, since run_process wants exactly four words. The
// process number comes from `pid`, not from process->pid, so both must name the same process for
// the identifier to read back as that one.
std::string format_run_id(std::int64_t start, std::int64_t pid, int run_in_process,
                          const std::optional<ProcessIdentity>& process) {
  std::string id =
      std::to_string(start) + "-" + std::to_string(pid) + "-" + std::to_string(run_in_process);
  if (process && boot_id_text(process->boot))
    id += " boot=" + process->boot + " pidns=" + std::to_string(process->pid_ns) +
          " started=" + std::to_string(process->started);
  return id;
}

std::optional<ProcessIdentity> run_process(std::string_view run_id) {
  const std::vector<std::string_view> w = words(run_id);
  if (w.size() != 4) return std::nullopt;
  // START-PID-N
  const std::size_t first = w[0].find('-'), second = w[0].find('-', first + 1);
  // Without a dash, `first` is npos and first + 1 wraps to 0, so the second search finds nothing
  // either. A third dash ends up in the count, which all_digits then refuses.
  if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
  const std::string_view start = w[0].substr(0, first),
                         pid = w[0].substr(first + 1, second - first - 1),
                         count = w[0].substr(second + 1);
  if (!all_digits(start) || !all_digits(pid) || !all_digits(count)) return std::nullopt;
  if (!w[1].starts_with("boot=") || !w[2].starts_with("pidns=") || !w[3].starts_with("started="))
    return std::nullopt;
  ProcessIdentity p;
  p.boot = std::string(w[1].substr(5));
  const std::string_view ns = w[2].substr(6), started = w[3].substr(8);
  if (!boot_id_text(p.boot) || !all_digits(ns) || !all_digits(started)) return std::nullopt;
  const std::uint64_t pid_value = number_of(pid);
  // Zero is refused because kill(0, ...) addresses the caller's whole process group, not one
  // process.
  if (pid_value == 0 || pid_value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  p.pid = static_cast<std::int64_t>(pid_value);
  p.pid_ns = number_of(ns);
  p.started = number_of(started);
  return p;
}

std::optional<ProcessStat> parse_process_stat(std::string_view stat) {
  // pid (comm) state ppid ... with starttime the 22nd field: the 20th after the name.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  // Cutting at the last parenthesis keeps a name such as "a) b" from shifting the fields: w[0] is
  // field 3, the state, so w[19] is field 22.
  std::vector<std::string_view> w = words(stat.substr(close + 1));
  if (w.size() < 20 || w[0].size() != 1) return std::nullopt;
  // Only spaces split words, so a start time that ends the line still carries its LF.
  std::string_view started = w[19];
  while (!started.empty() && started.back() == '\n') started.remove_suffix(1);
  if (!all_digits(started)) return std::nullopt;
  return ProcessStat{w[0][0], number_of(started)};
}

ProcProcessTable::ProcProcessTable(FileOps& ops, std::filesystem::path proc)
    : ops_(&ops), proc_(std::move(proc)) {}

namespace {

// Up to `most` bytes of a small file; nullopt (errno set) when it cannot be read.
std::optional<std::string> read_small(FileOps& ops, const std::filesystem::path& path,
                                      std::size_t most) {
  const int fd = ops.open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string bytes(most, '\0');
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ops.read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The close may change errno, which the caller is to find as the read left it.
      const int error = errno;
      ops.close(fd);
      if (n < 0) {
        errno = error;
        return std::nullopt;
      }
      break;
    }
    got += static_cast<std::size_t>(n);
    // A full buffer ends the read, and anything the file holds beyond it is dropped without
    // notice.
    if (got == bytes.size()) {
      ops.close(fd);
      break;
    }
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

std::optional<ProcessIdentity> ProcProcessTable::self() {
  if (self_) return *self_;
  // Stores "cannot be told" before the first step, so each early return below leaves that answer
  // in place and later calls do not try again.
  self_.emplace();
  ProcessIdentity p;
  // The two spare bytes leave room for the LF and let an overlong id show: one of 70 characters
  // arrives as 66 and is refused, not cut to a valid 64.
  std::optional<std::string> boot =
      read_small(*ops_, proc_ / "sys/kernel/random/boot_id", kMostBootId + 2);
  if (!boot) return std::nullopt;
  while (!boot->empty() && boot->back() == '\n') boot->pop_back();
  if (!boot_id_text(*boot)) return std::nullopt;
  p.boot = *boot;
  // Opening follows the link to the namespace itself, so fstat gives the namespace's inode and not
  // the link's.
  const int ns = ops_->open((proc_ / "self/ns/pid").c_str(), O_RDONLY | O_NONBLOCK);
  if (ns < 0) return std::nullopt;
  struct stat st {};
  const bool have_ns = ops_->fstat(ns, &st) == 0;
  ops_->close(ns);
  if (!have_ns) return std::nullopt;
  p.pid_ns = static_cast<std::uint64_t>(st.st_ino);
  p.pid = ::getpid();
  const std::optional<std::string> line = read_small(*ops_, proc_ / "self/stat", kMostStat);
  const std::optional<ProcessStat> stat = line ? parse_process_stat(*line) : std::nullopt;
  if (!stat) return std::nullopt;
  p.started = stat->started;
  *self_ = p;
  return p;
}

ProcessState ProcProcessTable::state(const ProcessIdentity& p) {
  const std::optional<ProcessIdentity> me = self();
  // Process numbers and start times compare only within one boot and one number space, so this
  // comes before any look at the number.
  if (!me || p.boot != me->boot || p.pid_ns != me->pid_ns) return ProcessState::unknown;
  if (p.pid <= 0 || p.pid > std::numeric_limits<pid_t>::max()) return ProcessState::unknown;
  if (p.pid == me->pid)
    return p.started == me->started ? ProcessState::running : ProcessState::over;
  const auto pid = static_cast<pid_t>(p.pid);
  // Signal 0 delivers nothing and only checks. Any other failure, such as EPERM, still means the
  // number is in use, so /proc is asked next.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return ProcessState::over;  // nobody has the number
  const std::optional<std::string> line =
      read_small(*ops_, proc_ / std::to_string(p.pid) / "stat", kMostStat);
  // The number is in use, but its process cannot be looked at (hidden from this account,
  // or gone this very moment): nothing to tell by.
  if (!line) return ProcessState::unknown;
  const std::optional<ProcessStat> stat = parse_process_stat(*line);
  if (!stat) return ProcessState::unknown;
  if (stat->started != p.started) return ProcessState::over;  // the number went to another
  // A zombie keeps its number and start time, so it passes both checks above and only the state
  // letter tells.
  if (stat->state == 'Z' || stat->state == 'X') return ProcessState::over;  // ended, unreaped
  return ProcessState::running;
}

ProcessTable& system_process_table() {
  // One table for the whole process, so the run count and the remembered identity are shared by
  // all who call this.
  static ProcProcessTable table;
  return table;
}

}  // namespace rv
