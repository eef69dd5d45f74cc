// A whole door run over the simulated line against the emulated modem world: the sample
// node, the BBS's modem with the caller on line, and a caller whose every answer, pause and
// hang-up (and where the phone network finds her when called back) comes from the input.
// The node may call long distance through PC Pursuit, and the BBS's modem may fail to hang
// up. Whatever she does, the run ends through a known reason, in bounded time, and the drop
// file keeps its size and changes only in the flags (361-364) and the level (373-374),
// which change only on a validation.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/callback_world.h"
#include "support/byte_reader.h"
#include "support/fuzz_check.h"

namespace {

// What the caller waits for before each answer: the door's own prompts, or nothing (the
// next byte the door sends).
const char* const kTriggers[] = {
    "Select number for callback?", "Please enter the PASSWORD? ", "", "\r", "Callback", "ESC",
};

rv::Answer answer_kind(std::uint8_t b, rv::LinePeer& caller) {
  switch (b % 5) {
    case 0:
      return rv::Answer::busy();
    case 1:
      return rv::Answer::never();
    case 2:
      return rv::Answer::no_dial_tone();
    default:
      return rv::Answer::after_rings(1 + b / 5 % 8, caller);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2048) return 0;
  rv::fuzz::ByteReader in(data, size);
  rv::test::CallbackWorld w;
  const std::uint8_t setup = in.byte();
  w.node.config.ld = setup & 1;
  w.node.config.dupe = (setup >> 1) & 1;
  w.world.phone().add("555-1234", answer_kind(in.byte(), w.caller));
  w.world.phone().add("1-312-555-9876", answer_kind(in.byte(), w.caller));
  const std::uint8_t far_end = in.byte();
  if (setup & 4) {  // the long-distance number through the PC Pursuit outdial network
    w.node.config.pcp = 1;
    rv::set_text(w.node.config.in_dial, "555-0000");
    rv::set_text(w.node.config.pcp_account, "BBS4711");
    rv::set_text(w.node.config.pcp_pass, "SECRET");
    w.node.pcp_dat = "NODE ILCHI Chicago\r\nPREFIX 9,\r\n312 555 556\r\n";
    rv::PcpNetwork& pcp =
        w.world.add_pcp("555-0000", "BBS4711", (setup & 16) ? "OTHER" : "SECRET", 1 + far_end % 3);
    pcp.add_node("ILCHI").phone().add("9,555-9876", answer_kind(far_end / 3, w.caller));
  }
  if (setup & 8) w.world.modem().set_hang_up_fails();
  while (!in.empty()) {
    const std::uint8_t cue = in.byte();
    const char* trigger = kTriggers[cue % std::size(kTriggers)];
    const std::int64_t delay_ms = 50 * std::int64_t{in.byte()};
    std::string answer = (cue & 0x40) ? "{password}\r" : in.piece(48);
    w.caller.on(trigger, answer, delay_ms, (cue & 0xC0) == 0xC0);
  }
  w.world.modem().start_connected(w.caller, 2400);
  const std::int64_t start = w.clock.now_ms();
  const int code = w.run();

  FUZZ_CHECK(w.door().ended().has_value());
  if (std::getenv("FUZZ_VERBOSE"))  // how a reproduced input ended
    std::fprintf(stderr, "run ended: %s (exit %d)\n",
                 std::string(rv::to_string(w.door().ended()->why)).c_str(), code);
  FUZZ_CHECK(code == w.door().ended()->code);
  // Hours at most: every wait of the door is bounded.
  FUZZ_CHECK(w.clock.now_ms() - start < 4 * 3600 * 1000);
  const std::string drop = w.dir.read("EXITINFO.BBS");
  FUZZ_CHECK(drop.size() == w.original_drop.size());
  for (std::size_t i : w.changed_drop_bytes()) {
    FUZZ_CHECK((i >= 361 && i <= 364) || i == 373 || i == 374);
    FUZZ_CHECK(w.door().ended()->why == rv::EndReason::validated);
  }
  return 0;
}
