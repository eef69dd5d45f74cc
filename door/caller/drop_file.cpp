// The caller's drop file: extract finds it (the -D option's file or folder, or the node
// directory) and reads who the caller is from it once at the start of the run, through
// the reader of its format.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "door/caller/phone_split.h"
#include "door/core/door.h"
#include "door/host/bounded_read.h"
#include "door/host/drop_file_format.h"

namespace rv {

namespace {

constexpr const char* kExitInfoName = "EXITINFO.BBS";
constexpr const char* kExitInfoAdvice =
    "; the door reads it and writes the caller's level and flags back";
// A drop file is a few hundred bytes; more than this is not one.
constexpr std::size_t kMostDropFileBytes = 65536;
// The speed a caller on a telnet connection or standard I/O counts as when the file has none.
constexpr std::uint32_t kNetworkCallerBaud = 38400;

std::string shown(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  return p.lexically_normal().string();
}

}  // namespace

// Before the line is opened: the comm type and handle of the DOOR32.SYS the run is about
// to read; -1 for any other drop file, and for one that cannot be read now (read_drop_file
// then says why).
std::pair<int, long> Door::drop_file_comm_line() {
  const DropFileSearch search = find_drop_file(platform_.node_dir, options_.drop_file);
  if (!search.found || search.found->kind != DropFileKind::door32_sys) return {-1, -1};
  std::vector<std::uint8_t> bytes;
  if (!read_bounded(*files_, search.found->path, O_RDONLY, kMostDropFileBytes, bytes).ok)
    return {-1, -1};
  const CallerRecord c = drop_file_format(DropFileKind::door32_sys).read(bytes);
  return {c.comm_type, c.comm_handle};
}

// Reads the caller from the drop file the BBS left: speed, name, both numbers, city,
// terminal type, flags, level, login time and time limit. A field the file does not hold
// whole reads as zero or empty; a text is cut at the size of its field.
void Door::read_drop_file() {
  const DropFileSearch search = find_drop_file(platform_.node_dir, options_.drop_file);
  if (!search.found) {
    // The name the sysop would look for: the file named, else the one the door looks for first.
    const std::string shown_name = search.named_file.empty() ? kExitInfoName : search.named_file;
    platform_.std_out.write("\n\n" + shown_name + " file not found, Aborting....\n");
    platform_.std_out.report(
        "rellavox: " +
        (!search.refused.empty() ? search.refused
         : !search.named_file.empty()
             ? "no " + search.named_file + " (in any letter case) in " + shown(search.searched)
             : "no " + drop_file_names_looked_for() + " (in any letter case) in " +
                   shown(search.searched) + kExitInfoAdvice));
    end_run(exit_code::ran, EndReason::no_drop_file);
  }
  const DropFileChoice& choice = *search.found;
  const bool exitinfo = choice.kind == DropFileKind::exitinfo_bbs;
  const std::string file_name = choice.path.filename().string();

  // EXITINFO.BBS is written back in place, so it must open for writing as well.
  std::vector<std::uint8_t> bytes;
  const BoundedRead got =
      read_bounded(*files_, choice.path, exitinfo ? O_RDWR : O_RDONLY, kMostDropFileBytes, bytes);
  if (!got.ok) {
    const int error_number = got.error_number;
    if (error_number == ENOENT) {  // gone since it was found, or a link to nothing
      platform_.std_out.write("\n\n" + file_name + " file not found, Aborting....\n");
      platform_.std_out.report("rellavox: cannot open " + shown(choice.path) + ": " +
                               error_text(error_number) + (exitinfo ? kExitInfoAdvice : ""));
      end_run(exit_code::ran, EndReason::no_drop_file);
    }
    // A read that fails is not the end of the file: the caller would be read as zeros.
    const std::string reason = error_text(error_number);
    platform_.std_out.write("\n\n" + file_name + " file not found, Aborting....\n");
    if (got.opened) {
      platform_.std_out.report("rellavox: cannot read " + shown(choice.path) + ": " + reason);
    } else {
      platform_.std_out.report("rellavox: cannot open " + shown(choice.path) + ": " + reason +
                               (exitinfo ? kExitInfoAdvice : ""));
    }
    log_text(exitinfo && !got.opened
                 ? "Door could not start: %s cannot be opened for reading and writing: %s"
                 : "Door could not start: %s cannot be read: %s",
             file_name.c_str(), reason.c_str());
    end_run(exit_code::drop_file_unusable, EndReason::drop_file_unusable);
  }

  DropFileInUse in_use;
  in_use.choice = choice;
  in_use.caller = drop_file_format(choice.kind).read(bytes);
  wipe(bytes);  // a DOOR.SYS holds the caller's BBS password
  in_use.identity_known = true;
  in_use.device = got.st.st_dev;
  in_use.inode = got.st.st_ino;
  const CallerRecord& c = in_use.caller;

  // The speed is held whole (38400, 115200), never in a word that would wrap it negative or
  // to 0; one above what the status bar shows counts as the most it shows.
  caller_.baud = std::min(c.speed, kMostCallerBaud);
  // A caller on a telnet connection or standard I/O is on a line, whatever speed the file
  // gives (WWIV writes comm type 0 and no speed there): only a COM port's 0 is the console.
  if (caller_.baud == 0 && lines_.caller != CallerLineKind::com_port)
    caller_.baud = kNetworkCallerBaud;
  set_text(caller_.name, c.name);
  caller_.numbers[0] = split_number(c.phones[0]);
  caller_.numbers[1] = split_number(c.phones[1]);
  set_text(caller_.city, c.city);
  caller_.ansi = c.ansi;
  caller_.flags = c.flags;
  caller_.level = c.level;
  // Without a login time in the file, its minutes left count from the door's start.
  const ClockTime login = c.login_time.value_or(ClockTime{start_time_.tm_hour, start_time_.tm_min});
  caller_.log_hour = static_cast<std::int16_t>(login.hour);
  caller_.log_min = static_cast<std::int16_t>(login.minute);
  caller_.limit_hour = static_cast<std::int16_t>(c.time_limit_minutes / 60);
  caller_.limit_min = static_cast<std::int16_t>(c.time_limit_minutes % 60);

  // The classic node (its EXITINFO.BBS and no other drop file) keeps its screen as it was.
  if (!exitinfo || options_.drop_file || !choice.others.empty()) {
    std::string notice = "Drop file: " + shown(choice.path);
    if (!choice.others.empty()) {
      notice += " (also here, not read:";
      for (const std::string& other : choice.others) notice += " " + other;
      notice += ")";
    }
    platform_.screen.put(notice + "\r\n");
  }
  caller_.drop = std::move(in_use);
}

}  // namespace rv
