// A rehearsal of the door on a copy of a sysop's node against the emulated modem world.
#include "door/sim/rehearsal.h"

#include <cctype>
#include <ctime>
#include <fstream>
#include <system_error>

#include "common/node_dir.h"
#include "door/history/history_run.h"
#include "door/terms/door_options.h"
#include "sim/virtual_clock.h"

namespace rv::sim {

namespace {

constexpr std::size_t kUserInDrop = 241, kHomePhone = 78, kDataPhone = 91, kPhoneChars = 12;
constexpr std::size_t kLoginTime = 421;
constexpr const char* kPrompt = "Please enter the PASSWORD? ";
constexpr std::size_t kHistoryCopyMost = std::size_t{256} << 20;

std::string read_bytes(const std::filesystem::path& p, std::size_t at_most) {
  std::ifstream in(p, std::ios::binary);
  std::string bytes(at_most, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(at_most));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// A length-byte text of the drop file, bounded by its field.
std::string pstring_at(const std::string& bytes, std::size_t at, std::size_t capacity) {
  if (at >= bytes.size()) return "";
  std::size_t len = static_cast<unsigned char>(bytes[at]);
  if (len > capacity) len = capacity;
  return bytes.substr(at + 1, len);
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
  static const std::vector<const char*> names = {kConfigFileName, "EXITINFO.BBS", "USERS.BBS",
                                                 "LOCAL.LST",     "PCP.DAT",      "NODIAL.LST",
                                                 kHistoryFileName};
  return names;
}

std::unique_ptr<Rehearsal> Rehearsal::make(const std::filesystem::path& from,
                                           const std::filesystem::path& to,
                                           std::string_view outcome, int pick, VirtualClock& clock,
                                           std::string* why) {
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
  // Copies follow symbolic links (a user file shared by several nodes): only the copy is
  // ever opened for writing.
  for (const char* name : node_file_names()) {
    std::filesystem::path found = find_file(from, name);
    if (!std::filesystem::exists(found, ec)) continue;
    std::filesystem::copy_file(found, to / found.filename(), ec);
    if (ec) return fail("cannot copy " + found.string() + ": " + ec.message());
    r->copied.push_back(found.filename().string());
  }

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

  const std::string drop = read_bytes(find_file(to, "EXITINFO.BBS"), 1024);
  if (drop.size() >= 2)
    r->baud = static_cast<std::uint16_t>(static_cast<unsigned char>(drop[0]) |
                                         (static_cast<unsigned char>(drop[1]) << 8));
  r->number = pstring_at(drop, kUserInDrop + (pick == 1 ? kHomePhone : kDataPhone), kPhoneChars);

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

std::int64_t rehearsal_start_time(const std::filesystem::path& drop_file) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int hour = local.tm_hour, minute = local.tm_min;
  const std::string drop = read_bytes(drop_file, kLoginTime + 5);
  if (drop.size() == kLoginTime + 5) {
    auto digit = [&](std::size_t i) { return drop[kLoginTime + i] - '0'; };
    bool valid = drop[kLoginTime + 2] == ':';
    for (std::size_t i : {0u, 1u, 3u, 4u}) valid = valid && digit(i) >= 0 && digit(i) <= 9;
    if (valid && digit(0) * 10 + digit(1) < 24 && digit(3) * 10 + digit(4) < 60) {
      hour = digit(0) * 10 + digit(1);
      minute = digit(3) * 10 + digit(4);
    }
  }
  return VirtualClock::at(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, hour, minute);
}

}  // namespace rv::sim
