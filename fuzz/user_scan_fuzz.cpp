// The duplicate check over USERS.BBS: whatever the records hold, the scan (which skips,
// unread, records that cannot match, alone or with worker threads) reaches the same verdicts and
// writes the same log as a plain reader that loads and compares every record (a counted text never
// longer than its field: 35 characters for a name, 12 for a number).
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "door/caller/phone_split.h"
#include "door/caller/user_file.h"
#include "door/caller/user_scan.h"
#include "support/byte_reader.h"
#include "support/fuzz_check.h"
#include "support/node_harness.h"

namespace {

struct CallerState {
  std::array<std::string, 2> numbers;
  std::string name;
  std::uint16_t secure = 0;
  std::array<bool, 2> own_record_seen{};
};

// A run of the caller as load_phone leaves her (both numbers split), no number taken yet;
// its duplicate check divides the user base as `layout` says.
rv::Door& run_of(const CallerState& c, std::optional<rv::UserScanLayout> layout = {}) {
  rv::DoorSetup setup = rv::test::RemoteCaller::remote_setup();
  rv::set_text(setup.caller.name, c.name);
  setup.caller.level = c.secure;
  setup.verdicts.own_record_seen = c.own_record_seen;
  for (std::size_t n = 0; n < 2; ++n) setup.caller.numbers[n] = rv::split_number(c.numbers[n]);
  setup.user_scan_layout = layout;
  return rv::fuzz::fresh_run(setup);
}

// A counted text as the record holds it: the length byte, cut at the field's size, and the
// characters up to a NUL among them.
std::string counted_text(std::span<const std::uint8_t> record, std::size_t off, std::size_t chars) {
  std::size_t n = std::min<std::size_t>(record[off], chars);
  std::string text(reinterpret_cast<const char*>(record.data()) + off + 1, n);
  return text.substr(0, text.find('\0'));
}

// Every whole record, one after the other, loaded and compared.
void plain_scan(rv::Door& d, const std::string& file) {
  const rv::Caller& caller = d.caller();
  const rv::Verdicts& verdicts = d.verdicts();
  const std::size_t records = file.size() / rv::kUserRecordSize;
  for (std::size_t r = 0; r < records; ++r) {
    std::span<const std::uint8_t> record(
        reinterpret_cast<const std::uint8_t*>(file.data()) + r * rv::kUserRecordSize,
        rv::kUserRecordSize);
    const std::string name = counted_text(record, rv::user_offset::name, 35);
    const std::array<rv::Number, 2> phone = {
        rv::split_number(counted_text(record, rv::user_offset::home_phone, 12)),
        rv::split_number(counted_text(record, rv::user_offset::data_phone, 12))};
    const std::uint16_t level = rv::word_at(record, rv::user_offset::security);
    for (std::size_t x = 0; x < 2; ++x) {
      if (!caller.numbers[x].callable() || verdicts.taken_by_other[x]) continue;
      for (const rv::Number& n : phone) {
        if (n.good && n.pref == caller.numbers[x].pref && n.suff == caller.numbers[x].suff) {
          d.name_check(static_cast<int>(x), name, level);
          break;
        }
      }
    }
    if (verdicts.taken_by_other[0] && verdicts.taken_by_other[1]) return;
  }
}

struct Outcome {
  std::array<bool, 2> dupe, own_record_seen;
  std::string log;
  bool operator==(const Outcome&) const = default;
};

Outcome outcome_of(const rv::Door& d, const std::string& log) {
  return {d.verdicts().taken_by_other, d.verdicts().own_record_seen, log};
}

// For a finding: both outcomes side by side.
void describe(const char* who, const Outcome& o) {
  std::fprintf(stderr, "%s: dupe %d %d, order %d %d, log:\n%s\n", who, o.dupe[0], o.dupe[1],
               o.own_record_seen[0], o.own_record_seen[1], o.log.c_str());
}

std::string read_log() {
  return rv::fuzz::node().dir.exists("door.log") ? rv::fuzz::read_node_file("door.log") : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rv::fuzz::ByteReader in(data, size);
  CallerState caller;
  caller.numbers[0] = in.piece(19);
  caller.numbers[1] = in.piece(19);
  caller.name = in.piece(39);
  caller.secure = in.word();
  const std::uint8_t order = in.byte();
  caller.own_record_seen = {(order & 1) != 0, (order >> 1 & 1) != 0};
  const std::string users = in.rest();
  if (users.size() > 64 * rv::kUserRecordSize) return 0;
  rv::fuzz::write_node_file("USERS.BBS", users);
  rv::fuzz::clear_log();
  rv::Door& model = run_of(caller);
  plain_scan(model, users);
  const Outcome plain = outcome_of(model, read_log());
  // The pass alone, then worker threads over slices of one to five records whose slots keep
  // one to three (the shape taken from the input's size, so the corpus stays as it is).
  for (bool threads : {false, true}) {
    std::optional<rv::UserScanLayout> layout;
    if (threads)
      layout = rv::UserScanLayout{.slice_records = 1 + size % 5,
                                  .parallel_from = 1,
                                  .workers = 2 + static_cast<unsigned>(size / 5 % 3),
                                  .slot_records = 1 + size / 15 % 3};
    rv::fuzz::clear_log();
    rv::Door& door = run_of(caller, layout);
    const bool ended = rv::test::end_of([&] { door.dup_check(); }).has_value();
    FUZZ_CHECK(!ended);
    const Outcome scanned = outcome_of(door, read_log());
    if (!(scanned == plain)) {
      describe(threads ? "threaded scan" : "scan", scanned);
      describe("plain", plain);
    }
    FUZZ_CHECK(scanned == plain);
  }
  return 0;
}
