// The settings of RELLAVOX.CFG, each named as rellset's form shows it: the COM port, the
// modem strings, what a validation gives, PC Pursuit, and the activity log's path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "common/fixed_text.h"
#include "door/check/check_context.h"

namespace rv::check {

namespace {

// A modem takes no line that does not begin with AT: such a line gets no answer at all, and
// a run that sends it has already hung the caller up.
constexpr std::string_view kNoAnswer =
    "the modem answers no line without AT, so a run would hang the caller up and end 60 s "
    "later with \"Command time out, waiting for input\"";

bool begins_with_at(std::string_view s) {
  return s.size() >= 2 && ascii_upper(s[0]) == 'A' && ascii_upper(s[1]) == 'T';
}

void modem_string(Context& c, const std::filesystem::path& cfg, std::string_view label,
                  std::string_view value) {
  if (value.empty()) {
    c.problem(cfg, std::string(label) + " is empty: " + std::string(kNoAnswer));
  } else if (!begins_with_at(value)) {
    c.problem(cfg, std::string(label) + " \"" + std::string(value) +
                       "\" does not begin with AT: " + std::string(kNoAnswer));
  }
}

// A string that is sent only sometimes: wrong only when it is there and does not begin with
// AT (empty is a choice).
void optional_modem_string(Context& c, const std::filesystem::path& cfg, std::string_view label,
                           std::string_view value) {
  if (!value.empty() && value[0] != '\n' && !begins_with_at(value))
    c.problem(cfg, std::string(label) + " \"" + std::string(value) +
                       "\" does not begin with AT: " + std::string(kNoAnswer));
}

void switch_value(Context& c, const std::filesystem::path& cfg, std::string_view label,
                  std::int16_t value) {
  if (value != 0 && value != 1)
    c.warning(cfg, std::string(label) + " holds " + std::to_string(value) +
                       ", neither YES nor NO (rellset shows ?\?\?): the door takes it as neither");
}

// A mask changes a flag only where it holds X, x or -.
bool mask_changes_something(std::span<const char> group) {
  for (std::size_t k = 0; k < 8 && k < group.size(); ++k)
    if (group[k] == 'X' || group[k] == 'x' || group[k] == '-') return true;
  return false;
}

}  // namespace

void check_settings(Context& c, const std::filesystem::path& cfg, const DoorConfig& config) {
  if (config.port < 1 || config.port > 4)
    c.problem(cfg, "COM Port is " + std::to_string(config.port) +
                       ": it must be 1 to 4, and a run stops before it opens any port");

  modem_string(c, cfg, "Initialization String", text_of(config.init_string));
  optional_modem_string(c, cfg, "2400 Baud String", text_of(config.special_string));
  modem_string(c, cfg, "Off Hook String", text_of(config.off_string));
  modem_string(c, cfg, "Hangup String", text_of(config.hang_string));
  modem_string(c, cfg, "Dialing Prefix", text_of(config.dial_string));
  optional_modem_string(c, cfg, "Long Distance Prefix", text_of(config.ld_string));

  bool masks_change = false;
  for (const auto& group : config.val_flag)
    masks_change = masks_change || mask_changes_something(group);
  const bool level_raises = config.val_sec > 0;
  if (!level_raises && !masks_change) {
    c.problem(cfg, "Validated SEC Level is " + std::to_string(config.val_sec) +
                       " and Flag A to Flag D hold no X or -: a validation upgrades nobody");
  } else if (!level_raises) {
    c.warning(cfg, "Validated SEC Level is " + std::to_string(config.val_sec) +
                       ": a validation raises nobody's level, only the flags change");
  }

  switch_value(c, cfg, "Allow LD?", config.ld);
  switch_value(c, cfg, "Allow PC Pursuit?", config.pcp);
  if (config.pcp == 1) {
    const char* why = ": a PC Pursuit callback cannot log in to the network";
    if (text_of(config.in_dial).empty())
      c.problem(cfg, std::string("Local PC Pursuit INDIAL is empty") + why);
    if (text_of(config.pcp_account).empty())
      c.problem(cfg, std::string("PC Pursuit Account Number is empty") + why);
    if (text_of(config.pcp_pass).empty())
      c.problem(cfg, std::string("PC Pursuit Password is empty") + why);
  }
}

// The log is opened for appending (and created) at each entry: its folder must take a new
// file, or the file there must take more. A log of another kind than a regular file is
// used as it is, never waited on: what a run does with it is said. Nothing is opened here.
void check_log(Context& c, const std::filesystem::path& cfg, const DoorConfig& config) {
  const std::string_view text = text_of(config.log_file);
  if (text.empty() || text[0] == ' ' || text[0] == '\r') {
    c.note(cfg, "Log is off: no activity is recorded");
    return;
  }
  const std::filesystem::path path = c.setup.dir / std::filesystem::path(std::string(text));
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      c.problem(path, "Log names a folder, not a file: no activity would be recorded");
    } else if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      c.problem(path,
                "the Log cannot be written: " + reason(errno) + ": no activity would be recorded");
    } else if (S_ISFIFO(st.st_mode)) {
      c.warning(path,
                "Log names a FIFO, not a regular file: a run writes each entry into it for "
                "the program reading it, and records nothing while no program reads it (the "
                "local screen says so once)");
    } else if (S_ISSOCK(st.st_mode)) {
      c.problem(path,
                "Log names a socket, not a regular file: a run cannot open it, so no "
                "activity would be recorded");
    } else if (!S_ISREG(st.st_mode)) {
      c.note(path,
             "Log names a device, not a regular file: a run writes each entry to the "
             "device, and one the device does not take at once is not recorded");
    }
    return;
  }
  if (::stat(folder.c_str(), &st) != 0) {
    c.problem(path, "the Log's folder " + shown_path(folder) + " is missing: " + reason(errno) +
                        ": no activity would be recorded");
  } else if (!S_ISDIR(st.st_mode)) {
    c.problem(path, "the Log's folder " + shown_path(folder) +
                        " is not a folder: no activity would be recorded");
  } else if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    c.problem(path, "the Log's folder " + shown_path(folder) +
                        " takes no new file: " + reason(errno) + ": no activity would be recorded");
  }
}

}  // namespace rv::check
