// Writing the sample node: every file created new (never over one that is there), all or
// nothing.
#include "door/sim/sample_node.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "common/node_dir.h"

namespace rv::sim {

namespace {

// The configuration may one day hold an outdial password: readable by owner and group
// only, as rellset makes it. The BBS's files as a BBS makes them (less the umask).
mode_t mode_for(const std::string& name) {
  // With a umask of 022 these become 0640 and 0644.
  return name == "RELLAVOX.CFG" ? 0660 : 0666;
}

// Creates the file new and writes it whole; false with the reason otherwise. `created`
// says whether the file is this call's (and so may be removed again).
bool create_new(const std::filesystem::path& path, const std::string& bytes, mode_t mode,
                std::string* why, bool* created) {
  *created = false;
  // O_EXCL makes the check and the creation one step: a file or link that appears after the
  // caller's own check makes this fail instead of being written over.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    *why = "cannot create " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  *created = true;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal before any byte was written is no error; the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    // A count of zero sets no errno, so it is reported as EIO; going on could loop forever.
    if (n <= 0) {
      *why = "cannot write " + path.string() + ": " + std::strerror(n < 0 ? errno : EIO);
      ::close(fd);
      return false;
    }
    // write may take only part of the bytes; the next turn goes on from there.
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close. `created` is already true, so the
  // caller removes the file.
  if (::close(fd) != 0) {
    *why = "cannot write " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string clock_text(int minutes_of_day) {
  // Wraps past midnight: 23:30 plus 60 minutes is 1470, which becomes 30 and prints as 00:30.
  minutes_of_day %= 24 * 60;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes_of_day / 60, minutes_of_day % 60);
  return text;
}

}  // namespace

NodeFiles sample_node(int hour, int minute) {
  NodeFiles n = NodeFiles::sample();
  n.drop.login_time = clock_text(hour * 60 + minute);
  n.drop.filler = false;
  return n;
}

SampleNodeResult write_sample_node(const std::filesystem::path& dir, int hour, int minute) {
  SampleNodeResult result;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    // is_directory follows links, so a link to a directory is accepted above. symlink_status does
    // not follow them: a dangling link or a plain file ends here, with a clearer reason than
    // create_directory would give.
    if (std::filesystem::exists(std::filesystem::symlink_status(dir, ec))) {
      result.error =
          "cannot make the directory " + dir.string() + ": it is there but is no directory";
      return result;
    }
    // Makes the last level only; a missing parent is reported as an error.
    if (!std::filesystem::create_directory(dir, ec)) {
      result.error = "cannot make the directory " + dir.string() + ": " + ec.message();
      return result;
    }
  }
  const auto files = sample_node(hour, minute).files();
  // The door finds its files in any letter case: a LOCAL.LST spelt local.lst is one too.
  std::string there;
  // Looks for every name before writing the first, so the refusal can list all the files in the
  // way and leaves the directory as it was.
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path found = find_file(dir, name);
    // The link itself is looked at, so a dangling one counts as there. So does an entry whose
    // status cannot be read, since only a definite not_found lets the writing go on.
    if (std::filesystem::symlink_status(found, ec).type() != std::filesystem::file_type::not_found)
      there += (there.empty() ? "" : ", ") + found.filename().string();
  }
  if (!there.empty()) {
    result.error = dir.string() + " already holds " + there +
                   ": nothing was written (a sample never replaces a node's files; give an "
                   "empty or new directory)";
    return result;
  }
  for (const auto& [name, bytes] : files) {
    std::string why;
    bool created = false;
    if (!create_new(dir / name, bytes, mode_for(name), &why, &created)) {
      // Undoes this call's work only: `written` holds the files finished so far, and the one that
      // failed goes only if create_new made it. A file someone else put there meanwhile stays.
      for (const std::string& done : result.written) std::filesystem::remove(dir / done, ec);
      if (created) std::filesystem::remove(dir / name, ec);  // made, but not written whole
      result.written.clear();
      result.error = why + ": nothing was left written";
      return result;
    }
    result.written.push_back(name);
  }
  return result;
}

std::string sample_node_summary(const std::filesystem::path& dir, const SampleNodeResult& result,
                                int hour, int minute) {
  // Built again from the time, not read back from `dir`, so hour and minute must be those given to
  // write_sample_node.
  const NodeFiles n = sample_node(hour, minute);
  const DoorConfig& c = n.config;
  const UserRecord& u = n.drop.user;
  std::string files;
  for (const std::string& name : result.written) files += (files.empty() ? "" : ", ") + name;
  const std::string d = dir.string();
  std::string out = "A sample node in " + d + ": " + files + "\n";
  out += "  caller: " + u.name + ", " + std::to_string(n.drop.baud) + " bps, logged in at " +
         n.drop.login_time + " with " + std::to_string(n.drop.time_limit) + " minutes, level " +
         std::to_string(u.security) + "\n";
  // The words in brackets are fixed text, as are "local callbacks only" and "flag A1" below; a
  // change to the sample's numbers, exchange list or configuration must be matched here.
  out += "          home " + u.home_phone + " (local), data " + u.data_phone + " (long distance)\n";
  out += "  door:   COM port " + std::to_string(c.port) + "; modem strings " + str(c.init_string) +
         ", " + str(c.off_string) + ", " + str(c.hang_string) + ", " + str(c.dial_string) + "\n";
  out += "          local callbacks only; a validated caller gets level " +
         std::to_string(c.val_sec) + " and flag A1; the log: " + str(c.log_file) + "\n";
  out += "Next:\n";
  out += "  rellavox-demo --node " + d +
         "\n      a rehearsal: the door on a copy of it, against the "
         "emulated modem\n";
  out += "  RELLAVOX_COM1=DEVICE rellavox --check " + d +
         "\n      the node's check, with DEVICE the modem's port\n";
  out += "  cd " + d + " && rellset\n      the configuration in the form\n";
  // With a login at 20:01 and the sample's 60 minutes, this names 21:01.
  out += "The caller's time counts from the drop file's login time: a run started from " +
         clock_text(hour * 60 + minute + n.drop.time_limit) +
         " on\nends at once (time used up); write a new sample then.\n";
  return out;
}

}  // namespace rv::sim
