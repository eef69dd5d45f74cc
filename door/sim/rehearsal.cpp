// A rehearsal of the door on a copy of a sysop's node against the emulated modem world.
#include "door/sim/rehearsal.h"

#include <fcntl.h>

#include <cctype>
#include <ctime>
#include <fstream>
#include <system_error>

#include "common/file_ops.h"
#include "common/node_dir.h"
#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "door/core/door.h"
#include "door/history/history_run.h"
#include "door/host/bounded_read.h"
#include "door/host/drop_file_format.h"
#include "door/host/drop_file_search.h"
#include "door/host/user_base.h"
#include "door/terms/door_options.h"
#include "sim/scripted_keyboard.h"
#include "sim/virtual_clock.h"

namespace rv::sim {

namespace {

// A drop file is a few hundred bytes; the door reads no more than this of one.
constexpr std::size_t kMostDropFileBytes = 65536;
constexpr const char* kPrompt = "Please enter the PASSWORD? ";
constexpr std::size_t kHistoryCopyMost = std::size_t{256} << 20;

std::string read_bytes(const std::filesystem::path& p, std::size_t at_most) {
  std::ifstream in(p, std::ios::binary);
  std::string bytes(at_most, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(at_most));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::string last_digits(std::string_view number, std::size_t n) {
  std::string digits = PhoneNetwork::digits(number);
  return digits.size() > n ? digits.substr(digits.size() - n) : digits;
}

}  // namespace

const std::vector<RehearsalOutcome>& rehearsal_outcomes() {
  static const std::vector<RehearsalOutcome> all = {
      {"answers", "the caller answers after two rings and types the password"},
      {"busy", "the caller's line is busy"},
      {"no-answer", "nobody answers"},
      {"wrong-password", "the caller answers and types three wrong passwords"},
      {"stays-on", "the caller's modem does not hang up"},
      {"quit", "the caller answers Q at the selection"},
  };
  return all;
}

const std::vector<const char*>& Rehearsal::node_file_names() {
  static const std::vector<const char*> names = {kConfigFileName, "LOCAL.LST", "PCP.DAT",
                                                 "NODIAL.LST", kHistoryFileName};
  return names;
}

namespace {

namespace fs = std::filesystem;

// A path an option names, as the door in `node_dir` resolves it, made absolute so that the
// run in the copy reaches the same place.
fs::path as_named_from(const fs::path& node_dir, const fs::path& named) {
  std::error_code ec;
  const fs::path path = named.is_absolute() ? named : node_dir / named;
  fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute.lexically_normal();
}

// The caller as the door reads it in the copy: the drop file through its reader, and the
// numbers from the user base when the drop file has none. A run the reading would end
// (no drop file, no number) leaves what was read so far; the rehearsed run says why.
Caller caller_as_the_door_reads(const fs::path& dir, const DoorOptions& options,
                                std::int64_t start) {
  VirtualClock clock(start);
  Screen screen;
  ScriptedKeyboard keyboard(&clock, false);
  StringStdOut out;
  DoorSetup setup;
  setup.options = options;
  Door reader(Platform{screen, keyboard, clock, out, nullptr, dir}, setup);
  reader.use_line(std::make_unique<SimLine>(clock));  // where a missing number is told
  try {
    reader.read_drop_file();
    reader.numbers_from_user_base();
  } catch (const RunEnd&) {
  }
  return reader.caller();
}

}  // namespace

std::unique_ptr<Rehearsal> Rehearsal::make(const std::filesystem::path& from,
                                           const std::filesystem::path& to,
                                           std::string_view outcome, int pick, VirtualClock& clock,
                                           std::string* why, const DoorOptions& options) {
  auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  bool known = false;
  for (const auto& o : rehearsal_outcomes()) known = known || outcome == o.name;
  if (!known) return fail("no outcome '" + std::string(outcome) + "'");
  if (pick != 1 && pick != 2) return fail("the caller picks number 1 or 2");
  std::error_code ec;
  if (!std::filesystem::is_directory(from, ec)) return fail(from.string() + " is not a directory");

  std::unique_ptr<Rehearsal> r(new Rehearsal(clock));
  r->node_name = history_node_name(from);
  r->run_options = options;
  // Copies follow symbolic links (a user file shared by several nodes): only the copy is
  // ever opened for writing.
  std::string copy_failed;
  auto copy = [&](const fs::path& found, const std::string& as) {
    if (!copy_failed.empty() || !fs::exists(found, ec)) return false;
    if (!fs::is_regular_file(found, ec)) {  // a FIFO or a device is never opened
      copy_failed = found.string() + " is not a regular file: the door reads it only when it is";
      return false;
    }
    fs::copy_file(found, to / as, ec);
    if (ec) {
      copy_failed = "cannot copy " + found.string() + ": " + ec.message();
      return false;
    }
    // A file from outside the node (a user base, a drop file -D names) says where it was.
    const bool in_node = fs::absolute(found, ec).lexically_normal().parent_path() ==
                         fs::absolute(from / as, ec).lexically_normal().parent_path();
    r->copied.push_back(in_node ? as : as + " (" + found.string() + ")");
    return true;
  };
  const std::vector<const char*>& names = node_file_names();
  copy(find_file(from, names.front()), find_file(from, names.front()).filename().string());

  // The drop file the door's finder picks there. The copy is the only one in `to`, so the
  // run finds it without -D. None: the run in the copy looks where the door would and says
  // what is missing.
  const DropFileSearch drop = find_drop_file(from, options.drop_file);
  if (drop.found) {
    const std::string name = drop.found->path.filename().string();
    if (copy(drop.found->path, name)) {
      r->drop_file = name;
      r->drop_kind = drop.found->kind;
      r->run_options.drop_file.reset();
    }
  } else if (options.drop_file) {
    r->run_options.drop_file = as_named_from(from, *options.drop_file);
  }

  // The user base the run's options name, copied under a name that makes the run in the
  // copy read it the same way: user.tab by its name, any other as the node's USERS.BBS.
  const UserBaseChoice base = choose_user_base(
      options.user_base, from, resolve_node_file(from, "USERS.BBS").path, options.synchronet_data);
  r->run_options.synchronet_data.reset();
  if (base.kind != UserBaseKind::none) {
    const bool tab = base.kind == UserBaseKind::user_tab;
    const bool node_own = !options.user_base && !tab;
    const std::string as = tab        ? "user.tab"
                           : node_own ? base.path.filename().string()
                                      : "USERS.BBS";
    if (copy(base.path, as)) {
      if (tab)
        r->run_options.user_base = as;
      else
        r->run_options.user_base.reset();
    } else if (options.user_base) {
      r->run_options.user_base = as_named_from(from, base.path).string();  // says it is missing
    }
  }

  for (std::size_t n = 1; n < names.size(); ++n) {
    const fs::path found = find_file(from, names[n]);
    copy(found, found.filename().string());
  }
  if (!copy_failed.empty()) return fail(copy_failed);

  r->history_before = read_bytes(find_file(to, kHistoryFileName), kHistoryCopyMost);

  std::filesystem::path cfg = find_file(to, kConfigFileName);
  DoorConfig c;
  if (std::filesystem::exists(cfg, ec) && read_config_file(cfg, c, nullptr)) {
    r->log_file = std::string(text_of(c.log_file));
    // As the door: an empty path, or one starting with a blank, turns logging off.
    if (!r->log_file.empty() && r->log_file[0] == ' ') r->log_file.clear();
    if (!r->log_file.empty() && r->log_file[0] == '\r') r->log_file.clear();
    if (!r->log_file.empty()) {
      set_text(c.log_file, kLogName);
      auto bytes = encode_config(c);
      std::ofstream out(cfg, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      if (!out) return fail("cannot write the copy " + cfg.string());
      set_text(c.log_file, r->log_file);
    }
    r->config = c;
  }

  const Caller read = caller_as_the_door_reads(to, r->run_options, clock.time());
  if (!r->drop_file.empty()) r->baud = read.baud;
  r->number = std::string(text_of(read.numbers[pick == 1 ? 0 : 1].typed));

  // The door dials seven digits for a local number and more, behind any prefix, for others:
  // every number ending in the caller's seven reaches her.
  Answer at_home = Answer::after_rings(2, r->caller);
  if (outcome == "busy") at_home = Answer::busy();
  if (outcome == "no-answer") at_home = Answer::never();
  const std::string tail = last_digits(r->number, 7);
  r->world.phone().answer_any_ending_in(tail, at_home);

  // The outdial network answers at the configured INDIAL with the configured account, and
  // each node of PCP.DAT has the caller at home behind its modem.
  if (r->config && r->config->pcp == 1 && !text_of(r->config->in_dial).empty()) {
    PcpNetwork& pcp =
        r->world.add_pcp(text_of(r->config->in_dial), std::string(text_of(r->config->pcp_account)),
                         std::string(text_of(r->config->pcp_pass)));
    // The node list is read up to a bound, as the door reads it piece by piece.
    const std::string list = read_bytes(find_file(to, "PCP.DAT"), 1 << 20);
    std::size_t from_at = 0, nodes = 0;
    while (from_at < list.size() && nodes < 1000) {
      std::size_t eol = list.find('\n', from_at);
      if (eol == std::string::npos) eol = list.size();
      std::string row = list.substr(from_at, eol - from_at);
      from_at = eol + 1;
      for (char& ch : row) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      std::size_t at = row.find("NODE");
      if (at == std::string::npos) continue;
      std::size_t space = row.find(' ');
      if (space == std::string::npos) continue;
      std::size_t start = row.find_first_not_of(' ', space);
      if (start == std::string::npos) continue;
      std::size_t end = row.find_first_of(" \r\t", start);
      std::string name = row.substr(start, end == std::string::npos ? end : end - start);
      if (name.empty()) continue;
      pcp.add_node(name).phone().answer_any_ending_in(tail, at_home);
      ++nodes;
    }
  }

  r->caller.on("Select number for callback?",
               outcome == "quit" ? "Q" : std::string(1, static_cast<char>('0' + pick)), 2500);
  if (outcome == "answers") r->caller.on(kPrompt, "{password}\r", 4000);
  if (outcome == "wrong-password")
    for (const char* entry : {"PASS\r", "WORD\r", "ABCD\r"}) r->caller.on(kPrompt, entry, 3000);
  if (outcome == "stays-on") {
    r->world.modem().set_hang_up_fails();
    r->caller.on("ERROR disconnecting", "", 500);
  }
  return r;
}

void Rehearsal::start(SimLine& line, bool caller_on_line) {
  world.attach(line);
  if (caller_on_line) world.modem().start_connected(caller, baud);
}

bool Rehearsal::use_history(const std::filesystem::path& from, const std::filesystem::path& to,
                            std::string* why) {
  std::error_code ec;
  const std::filesystem::path copy = find_file(to, kHistoryFileName);
  std::filesystem::remove(copy, ec);
  history_before.clear();
  if (!std::filesystem::exists(from, ec)) return true;  // the door would start a new one
  std::filesystem::copy_file(from, to / kHistoryFileName, ec);
  if (ec) {
    if (why) *why = "cannot copy " + from.string() + ": " + ec.message();
    return false;
  }
  history_before = read_bytes(to / kHistoryFileName, kHistoryCopyMost);
  return true;
}

std::int64_t rehearsal_start_time(const std::filesystem::path& node_dir,
                                  const DoorOptions& options) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int hour = local.tm_hour, minute = local.tm_min;
  const DropFileSearch drop = find_drop_file(node_dir, options.drop_file);
  std::vector<std::uint8_t> bytes;
  if (drop.found &&
      read_bounded(system_file_ops(), drop.found->path, O_RDONLY, kMostDropFileBytes, bytes).ok) {
    const CallerRecord caller = drop_file_format(drop.found->kind).read(bytes);
    if (caller.login_time && caller.login_time->hour < 24 && caller.login_time->minute < 60) {
      hour = caller.login_time->hour;
      minute = caller.login_time->minute;
    }
  }
  wipe(bytes);  // a DOOR.SYS holds the caller's BBS password
  return VirtualClock::at(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, hour, minute);
}

}  // namespace rv::sim
