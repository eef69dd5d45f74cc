// The duplicate check over USERS.BBS: whatever the records hold, the scan (which skips,
// unread, records that cannot match, alone or with worker threads) reaches the same verdicts,
// writes the same log and leaves the same working state as a plain reader that loads and compares
// every record (a counted text never longer than its field: 35 characters for a name, 12 for a
// number).
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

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
  std::array<std::int16_t, 2> dupe_order{};
};

// The caller as load_phone leaves her: both numbers split into her own arrays.
void set_caller(rv::Door& d, const CallerState& c) {
  rv::set_text(d.name, c.name);
  d.secure = c.secure;
  d.dupe_order = c.dupe_order;
  d.good_phone = {0, 0};
  for (std::size_t n = 0; n < 2; ++n) {
    rv::set_text(d.phone[n], c.numbers[n]);
    d.j = static_cast<int>(n);
    if (rv::text_of(d.phone[n]).size() >= 7) d.get_phone();
    d.u_good[n] = d.good_phone[n];
    if (d.u_good[n] != 1) continue;
    d.u_area[n] = d.area[n];
    d.u_pref[n] = d.pref[n];
    d.u_suff[n] = d.suff[n];
    d.ac_u[n] = d.area_code[n];
    d.u_prefix[n] = d.prefix[n];
    d.u_suffix[n] = d.suffix[n];
  }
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
  d.good_phone = {0, 0};
  d.dupe = {0, 0};
  const std::size_t records = file.size() / rv::kUserRecordSize;
  for (std::size_t r = 0; r < records; ++r) {
    std::span<const std::uint8_t> record(
        reinterpret_cast<const std::uint8_t*>(file.data()) + r * rv::kUserRecordSize,
        rv::kUserRecordSize);
    d.p1 = static_cast<long>(r * rv::kUserRecordSize);
    rv::set_text(d.search_name, counted_text(record, rv::user_offset::name, 35));
    rv::set_text(d.phone[0], counted_text(record, rv::user_offset::home_phone, 12));
    rv::set_text(d.phone[1], counted_text(record, rv::user_offset::data_phone, 12));
    d.search_sec = rv::word_at(record, rv::user_offset::security);
    for (d.j = 0; d.j < 2; ++d.j) {
      std::size_t n = static_cast<std::size_t>(d.j);
      if (rv::text_of(d.phone[n]).size() < 7)
        d.good_phone[n] = 0;
      else
        d.get_phone();
    }
    for (std::size_t x = 0; x < 2; ++x) {
      if (d.u_good[x] != 1 || d.dupe[x] != 0) continue;
      for (std::size_t n = 0; n < 2; ++n) {
        if (d.good_phone[n] == 1 && d.pref[n] == d.u_pref[x] && d.suff[n] == d.u_suff[x]) {
          d.dupe[x] = 1;
          d.name_check(static_cast<int>(x));
          break;
        }
      }
    }
    if (d.dupe[0] == 1 && d.dupe[1] == 1) return;
  }
}

struct Outcome {
  std::array<std::int16_t, 2> dupe, dupe_order, good_phone, pref, suff;
  std::string search_name, phone0, phone1, log;
  std::uint16_t search_sec;
  long p1;
  bool operator==(const Outcome&) const = default;
};

// A number's exchange and last four count only when it was split (good_phone); otherwise
// they hold whatever an earlier record left, which nothing reads.
Outcome outcome_of(rv::Door& d, const std::string& log) {
  for (std::size_t n = 0; n < 2; ++n)
    if (d.good_phone[n] != 1) d.pref[n] = d.suff[n] = 0;
  return {d.dupe,
          d.dupe_order,
          d.good_phone,
          d.pref,
          d.suff,
          rv::str(d.search_name),
          rv::str(d.phone[0]),
          rv::str(d.phone[1]),
          log,
          d.search_sec,
          d.p1};
}

// For a finding: both outcomes side by side.
void describe(const char* who, const Outcome& o) {
  std::fprintf(stderr,
               "%s: dupe %d %d, order %d %d, good %d %d, pref %d %d, suff %d %d, name \"%s\", "
               "phones \"%s\" \"%s\", level %u, at %ld, log:\n%s\n",
               who, o.dupe[0], o.dupe[1], o.dupe_order[0], o.dupe_order[1], o.good_phone[0],
               o.good_phone[1], o.pref[0], o.pref[1], o.suff[0], o.suff[1], o.search_name.c_str(),
               o.phone0.c_str(), o.phone1.c_str(), o.search_sec, o.p1, o.log.c_str());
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
  caller.dupe_order = {static_cast<std::int16_t>(order & 1),
                       static_cast<std::int16_t>(order >> 1 & 1)};
  const std::string users = in.rest();
  if (users.size() > 64 * rv::kUserRecordSize) return 0;
  rv::fuzz::write_node_file("USERS.BBS", users);
  rv::Door& door = rv::fuzz::node().door;

  // Zeros in the working state the scan's last record may not overwrite.
  auto reset = [&] {
    rv::fuzz::clear_log();
    door.pref = door.suff = {0, 0};
    door.p1 = 0;
    door.search_sec = 0;
    rv::clear_text(door.search_name);
    set_caller(door, caller);
  };
  reset();
  plain_scan(door, users);
  const Outcome plain = outcome_of(door, read_log());
  // The pass alone, then worker threads over slices of one to five records whose slots keep
  // one to three (the shape taken from the input's size, so the corpus stays as it is).
  const rv::UserScanLayout alone = rv::user_scan_layout();
  for (bool threads : {false, true}) {
    if (threads)
      rv::set_user_scan_layout({.slice_records = 1 + size % 5,
                                .parallel_from = 1,
                                .workers = 2 + static_cast<unsigned>(size / 5 % 3),
                                .slot_records = 1 + size / 15 % 3});
    reset();
    const bool ended = rv::test::end_of([&] { door.dup_check(); }).has_value();
    rv::set_user_scan_layout(alone);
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
