// The node's files as a run reads them: RELLAVOX.CFG, the drop file, the user file, the
// local exchange list, the outdial node list and the no-dial list, through the door's own
// readers; and names that are there in more than one spelling.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "common/file_ops.h"
#include "common/fixed_text.h"
#include "common/node_dir.h"
#include "door/caller/list_value.h"
#include "door/caller/no_dial_list.h"
#include "door/caller/text_pieces.h"
#include "door/caller/user_file.h"
#include "door/check/check_context.h"

namespace rv::check {

namespace {

constexpr const char* kDropFileName = "EXITINFO.BBS";
constexpr const char* kUserFileName = "USERS.BBS";
constexpr const char* kLocalListName = "LOCAL.LST";
constexpr const char* kPcpListName = "PCP.DAT";
constexpr const char* kNoDialName = "NODIAL.LST";
// The drop file's last field a run reads is the time limit, a word at 435.
constexpr off_t kDropFileNeeds = 437;

// Opens for reading only, as a run does (a regular file only, never waited on), to learn
// whether a run could; the descriptor is closed at once.
int readable(const std::filesystem::path& p) {
  FileOps& ops = system_file_ops();
  const int fd = open_regular(ops, p.c_str(), O_RDONLY);
  if (fd < 0) return errno;
  ops.close(fd);
  return 0;
}

// Opens a list with the run's reader: 0, or the errno.
int open_list(std::optional<TextPieceReader>& list, const std::filesystem::path& p) {
  list.emplace(p);
  if (list->is_open()) return 0;
  return errno != 0 ? errno : EIO;
}

constexpr const char* kNotHere = "not here (in any letter case)";

// A file a run needs, opened by open() as the run opens it (0, or the errno): false, with
// the problem said and what the run then does (ends), when it is not here or does not open.
template <typename Open>
bool opens_as_needed(Context& c, const std::filesystem::path& path, const char* ends, Open open) {
  if (!is_there(path)) {
    c.problem(path, std::string(kNotHere) + ends);
    return false;
  }
  if (const int e = open(); e != 0) {
    c.problem(path, "cannot be read: " + reason(e) + ends);
    return false;
  }
  return true;
}

}  // namespace

void check_spellings(Context& c) {
  for (const char* name :
       {kConfigFileName, kDropFileName, kUserFileName, kLocalListName, kPcpListName, kNoDialName}) {
    const NodeFile file = resolve_node_file(c.setup.dir, name);
    const std::string notice = spelling_notice(file);
    if (!notice.empty())
      c.warning(file.path, notice + "; rellset and the door both use that one, remove the others");
  }
}

std::optional<DoorConfig> check_config_file(Context& c) {
  const std::filesystem::path path = c.file(kConfigFileName);
  if (!is_there(path)) {
    c.problem(path, std::string(kNotHere) +
                        ": a run prints NO CONFIGURATION FILE and ends; make it with rellset in "
                        "this directory");
    return std::nullopt;
  }
  DoorConfig config;
  std::string why;
  if (!read_config_file(path, config, &why)) {
    c.problem(path, "cannot be read: " + why + ": a run prints NO CONFIGURATION FILE and ends");
    return std::nullopt;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size < kConfigSize)
    c.warning(path, "holds " + std::to_string(size) + " bytes, not " + std::to_string(kConfigSize) +
                        ": the settings past its end read as zero or empty");
  return config;
}

std::optional<std::uint16_t> check_drop_file(Context& c, const DoorConfig* config) {
  const std::filesystem::path path = c.file(kDropFileName);
  if (!is_there(path)) {
    c.note(path,
           "not here, as is normal before a caller: the BBS writes it before it starts the "
           "door");
    return std::nullopt;
  }
  if (const int e = readable(path); e != 0) {
    c.problem(path, "cannot be read: " + reason(e) +
                        ": a run ends at once with \"EXITINFO.BBS file not found\"");
    return std::nullopt;
  }
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    c.problem(path, "cannot be written: " + reason(errno) +
                        ": a run ends at once with \"EXITINFO.BBS file not found\" (the door "
                        "writes the caller's level and flags back into it)");
  }
  std::uint8_t speed_bytes[2] = {0, 0};
  FileOps& ops = system_file_ops();
  off_t size = 0;
  if (const int fd = open_regular(ops, path.c_str(), O_RDONLY); fd >= 0) {
    struct stat st {};
    const ssize_t got = read_fully(ops, fd, speed_bytes, 2);
    const int error_number = errno;
    if (got < 2) speed_bytes[0] = speed_bytes[1] = 0;
    if (ops.fstat(fd, &st) == 0) size = st.st_size;
    ops.close(fd);
    if (got < 0) {
      c.problem(path, "cannot be read: " + reason(error_number) +
                          ": a run ends at once with \"EXITINFO.BBS file not found\"");
      return std::nullopt;
    }
  }
  if (size < kDropFileNeeds)
    c.problem(path, "holds " + std::to_string(size) + " bytes, fewer than the " +
                        std::to_string(kDropFileNeeds) +
                        " a run reads: the fields past its end read as zero (a time limit of 0 "
                        "ends the run at the first wait)");
  const auto speed = static_cast<std::uint16_t>(speed_bytes[0] | (speed_bytes[1] << 8));
  if (config && speed == 2400 && text_of(config->special_string).empty())
    c.note(c.file(kConfigFileName),
           "2400 Baud String is empty: nothing more is sent for this drop file's 2400 bps caller");
  return speed;
}

void check_user_file(Context& c) {
  const std::filesystem::path path = c.file(kUserFileName);
  const char* ends = ": a run stops with exit code 2 before it judges the caller's numbers";
  if (!opens_as_needed(c, path, ends, [&] { return readable(path); })) return;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return;
  if (size < kUserRecordSize)
    c.warning(path,
              "holds no whole 158-byte user record: no other account is found with the "
              "caller's numbers");
  else if (size % kUserRecordSize != 0)
    c.warning(path, "ends in " + std::to_string(size % kUserRecordSize) +
                        " bytes that are no whole 158-byte record: they are not read");
}

// As the run reads it: the first line that starts with a digit is the area code (it counts
// without a line end too), every later one an exchange, counted only with its line end.
void check_local_list(Context& c, const DoorConfig* config) {
  const std::filesystem::path path = c.file(kLocalListName);
  const char* ends = ": a run stops after the welcome with \"LOCAL.LST file not found\"";
  std::optional<TextPieceReader> opened;
  if (!opens_as_needed(c, path, ends, [&] { return open_list(opened, path); })) return;
  TextPieceReader& list = *opened;
  Text<200> piece{};
  bool area = false, more = true;
  while (!area && more) {
    more = list.next(piece);
    area = starts_with_digit(text_of(piece));
  }
  int exchanges = 0;
  std::string uncounted;
  while (area && more) {
    more = list.next(piece);
    if (!starts_with_digit(text_of(piece))) continue;
    if (more)
      ++exchanges;
    else
      uncounted = std::string(text_of(piece));
  }
  if (list.read_error() != 0) {
    c.problem(path, "cannot be read to its end: " + reason(list.read_error()) +
                        ": a run stops after the welcome with exit code 7");
    return;
  }
  if (!uncounted.empty())
    c.warning(path, "its last line \"" + uncounted +
                        "\" has no line end, so a run does not count that exchange");
  if (area && exchanges > 0) return;
  const std::string what = area ? "lists the area code but no exchange"
                                : "holds no line that starts with a digit (the area code first, "
                                  "then the exchanges)";
  // With long-distance callbacks allowed, toll numbers can still be called.
  if (config && config->ld == 1)
    c.warning(path, what + ": no number is a local call, every callback is long distance");
  else
    c.problem(path, what +
                        ": no number is a local call, and with Allow LD? at NO nobody can be "
                        "called back");
}

void check_pcp_list(Context& c) {
  const std::filesystem::path path = c.file(kPcpListName);
  const char* ends = ": Allow PC Pursuit? is YES, but no number is reachable through PC Pursuit";
  std::optional<TextPieceReader> opened;
  if (!opens_as_needed(c, path, ends, [&] { return open_list(opened, path); })) return;
  TextPieceReader& list = *opened;
  Text<200> piece{};
  bool node = false;
  for (bool more = true; more && !node;) {
    more = list.next(piece);
    for (char& ch : piece) ch = ascii_upper(ch);
    node = text_of(piece).find("NODE") != std::string_view::npos;
  }
  if (list.read_error() != 0)
    c.problem(path, "cannot be read to its end: " + reason(list.read_error()) + ends);
  else if (!node)
    c.problem(path, std::string("holds no NODE line") + ends);
}

void check_no_dial_list(Context& c) {
  const std::filesystem::path path = c.file(kNoDialName);
  if (!is_there(path)) return;  // the built-in list applies, as the README says
  const NoDialList list = NoDialList::load(path);
  if (!list.unreadable().empty()) {
    c.problem(path, "cannot be read: " + list.unreadable() +
                        ": a run calls no number back, since none can be checked against it");
    return;
  }
  for (std::string note : list.notes()) {
    for (const std::string& lead : {std::string("NODIAL.LST "), std::string("NODIAL.LST: ")}) {
      if (note.rfind(lead, 0) == 0) {
        note = note.substr(lead.size());
        break;
      }
    }
    c.warning(path, note);
  }
}

}  // namespace rv::check
