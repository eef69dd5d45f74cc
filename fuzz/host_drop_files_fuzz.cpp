// The text drop files of today's hosts (DOOR.SYS, DOOR32.SYS, DORINFO1.DEF, CHAIN.TXT):
// any bytes are read without harm by every reader; the lines cover the file exactly; no
// text the reader keeps is longer than the file; flags come only from a line of flag
// letters; the DOOR.SYS write-back changes its two lines only; and the run reading the
// file as its drop file keeps its texts in their fields.
#include <string>

#include "door/host/door_sys_flags.h"
#include "door/host/door_sys_write_back.h"
#include "door/host/drop_file_format.h"
#include "door/host/text_lines.h"
#include "support/fuzz_check.h"
#include "support/node_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const std::span<const std::uint8_t> bytes(data, size);

  const rv::TextLines lines(bytes);
  std::size_t covered = 0;
  for (std::size_t n = 1; n <= lines.count(); ++n) {
    const rv::TextLine* l = lines.at(n);
    FUZZ_CHECK(l->start == covered);
    FUZZ_CHECK(lines.line(n).find('\n') == std::string_view::npos);
    covered += l->length + l->end_length;
  }
  FUZZ_CHECK(covered == size);

  for (rv::DropFileKind kind : {rv::DropFileKind::door_sys, rv::DropFileKind::door32_sys,
                                rv::DropFileKind::dorinfo_def, rv::DropFileKind::chain_txt}) {
    const rv::CallerRecord r = rv::drop_file_format(kind).read(bytes);
    FUZZ_CHECK(r.kind == kind);
    for (const std::string* text : {&r.name, &r.real_name, &r.city, &r.phones[0], &r.phones[1]})
      FUZZ_CHECK(text->size() <= size + 1);  // DORINFO joins two names with a space
    if (r.flags_known) FUZZ_CHECK(rv::door_sys_flag_letters(lines.line(23)).has_value());
  }

  // DOOR.SYS's write-back changes lines 15 and 23 (only where it holds flag letters) and
  // keeps every other line and every line end.
  const std::uint16_t level = static_cast<std::uint16_t>(size * 7);
  const std::uint32_t flags =
      size > 4 ? static_cast<std::uint32_t>(data[1] | data[2] << 8 | data[3] << 16) : 5u;
  if (const auto changed = rv::door_sys_with_upgrade(bytes, level, flags)) {
    FUZZ_CHECK(lines.count() >= 15);
    const rv::TextLines after(*changed);
    FUZZ_CHECK(after.count() == lines.count());
    for (std::size_t n = 1; n <= lines.count(); ++n) {
      FUZZ_CHECK(after.at(n)->end_length == lines.at(n)->end_length);
      if (n == 15) {
        FUZZ_CHECK(after.line(n) == std::to_string(level));
      } else if (n == 23 && rv::door_sys_flag_letters(lines.line(n))) {
        FUZZ_CHECK(rv::door_sys_flag_letters(after.line(n)) == (flags & 0x3FFFFFFu));
      } else {
        FUZZ_CHECK(after.line(n) == lines.line(n));
      }
    }
  } else {
    FUZZ_CHECK(lines.count() < 15);
  }

  // The whole file as a run's drop file, by the name the first byte picks.
  static const char* const kNames[] = {"DOOR.SYS", "DOOR32.SYS", "DORINFO1.DEF", "CHAIN.TXT"};
  const char* name = kNames[size > 0 ? data[0] % 4 : 0];
  rv::fuzz::write_node_file(name, std::string(reinterpret_cast<const char*>(data), size));
  rv::DoorSetup setup = rv::test::RemoteCaller::remote_setup();
  setup.options.drop_file = name;
  rv::Door& door = rv::fuzz::fresh_run(setup);
  const auto ended = rv::test::end_of([&] { door.read_drop_file(); });
  FUZZ_CHECK(!ended);
  for (const auto& text :
       {rv::text_of(door.caller().name), rv::text_of(door.caller().city),
        rv::text_of(door.caller().numbers[0].typed), rv::text_of(door.caller().numbers[1].typed)})
    FUZZ_CHECK(text.size() < 40);
  FUZZ_CHECK(door.caller().limit_hour >= 0 && door.caller().limit_min >= 0 &&
             door.caller().limit_min < 60);
  return 0;
}
