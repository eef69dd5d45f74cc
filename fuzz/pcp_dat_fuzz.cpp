// PCP.DAT: any node list is read inside its buffers. What comes out is a verdict the rest
// of the door understands: found or not, a number found through the network is no longer
// local unless it was a local call, and a found number has its node's connect command and
// its dial prefix, both whole texts inside their fields.
#include <string>

#include "support/byte_reader.h"
#include "support/fuzz_check.h"
#include "support/node_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rv::fuzz::ByteReader in(data, size);
  rv::DoorSetup setup = rv::test::RemoteCaller::remote_setup();
  std::array<rv::NumberClass, 2> local_before{};
  constexpr rv::NumberClass kClasses[] = {rv::NumberClass::long_distance,
                                          rv::NumberClass::home_area_toll, rv::NumberClass::local};
  for (std::size_t n = 0; n < 2; ++n) {
    rv::set_text(setup.caller.numbers[n].area_code, in.piece(3));
    rv::set_text(setup.caller.numbers[n].prefix, in.piece(3));
    setup.verdicts.number_class[n] = kClasses[in.byte() % 3];
    local_before[n] = setup.verdicts.number_class[n];
  }
  rv::set_text(setup.config.pcp_account, in.piece(13));
  const std::string list = in.rest();
  if (list.size() > 8192) return 0;
  rv::fuzz::write_node_file("PCP.DAT", list);
  rv::Door& door = rv::fuzz::fresh_run(setup);
  FUZZ_CHECK(!rv::test::end_of([&] { door.pcp_search(); }));
  bool found = false;
  for (std::size_t n = 0; n < 2; ++n) {
    found = found || door.verdicts().number_class[n] == rv::NumberClass::pc_pursuit;
    FUZZ_CHECK(door.verdicts().number_class[n] == local_before[n] ||
               (door.verdicts().number_class[n] == rv::NumberClass::pc_pursuit &&
                local_before[n] != rv::NumberClass::local));
    FUZZ_CHECK(rv::text_of(door.verdicts().pcp_node[n]).size() <
               door.verdicts().pcp_node[n].size());
    FUZZ_CHECK(rv::text_of(door.verdicts().pcp_prefix[n]).size() <
               door.verdicts().pcp_prefix[n].size());
    const std::string_view node = rv::text_of(door.verdicts().pcp_node[n]);
    FUZZ_CHECK(node.empty() || node.starts_with("C "));
    const std::string_view prefix = rv::text_of(door.verdicts().pcp_prefix[n]);
    FUZZ_CHECK(prefix.empty() || prefix.starts_with("ATDT"));
  }
  // The window is only ever opened by a number the network reaches.
  FUZZ_CHECK(!door.verdicts().pcp_window || found ||
             door.verdicts().number_class[0] == rv::NumberClass::local ||
             door.verdicts().number_class[1] == rv::NumberClass::local);
  return 0;
}
