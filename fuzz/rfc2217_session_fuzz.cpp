// The RFC 2217 session under any server bytes, cut into reads as a socket might cut them,
// with a server that takes the door's bytes slowly and a door that reads its data late and
// sends, switches DTR and RTS and purges in between. Read the way the line reads (never
// more than receive_room()), it must lose nothing: every reply, the settings and every data
// byte come out exactly as from a reference session that has all the room it wants (fed
// one byte at a time and emptied after each).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/protocol/rfc2217_session.h"
#include "support/byte_reader.h"
#include "support/fuzz_check.h"

namespace {

using Session = rv::Rfc2217Session;

struct Drained {
  std::vector<std::uint8_t> output, input;
};

void drain_output(Session& s, Drained& d, std::size_t most) {
  while (most-- > 0 && !s.output().empty()) d.output.push_back(s.output().pop());
}
void drain_input(Session& s, Drained& d, std::size_t most) {
  while (most-- > 0 && !s.input().empty()) d.input.push_back(s.input().pop());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rv::fuzz::ByteReader in(data, size);
  Session tested, reference;
  Drained got, want;
  tested.begin();
  reference.begin();
  drain_output(reference, want, SIZE_MAX);

  auto reference_receive = [&](std::uint8_t byte) {
    reference.receive(&byte, 1);
    drain_output(reference, want, SIZE_MAX);
    drain_input(reference, want, SIZE_MAX);
  };

  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    switch (op % 6) {
      case 0:
      case 1: {  // bytes from the server, in reads of what the session can take
        const std::string chunk = in.piece(255);
        std::size_t at = 0;
        while (at < chunk.size()) {
          std::size_t room = tested.receive_room();
          if (room == 0) {
            // Stopped reading: the server takes a byte, or the door reads its data.
            FUZZ_CHECK(!tested.output().empty() || !tested.input().empty());
            drain_output(tested, got, 1);
            if (tested.receive_room() == 0) drain_input(tested, got, 1);
            continue;
          }
          const std::size_t n = std::min(
              {room, chunk.size() - at, std::size_t{1} + static_cast<std::size_t>(op / 6)});
          tested.receive(reinterpret_cast<const std::uint8_t*>(chunk.data()) + at, n);
          for (std::size_t k = 0; k < n; ++k)
            reference_receive(static_cast<std::uint8_t>(chunk[at + k]));
          at += n;
        }
        break;
      }
      case 2:  // the server takes some of the queue
        drain_output(tested, got, in.byte());
        break;
      case 3:  // the door reads some of its data
        drain_input(tested, got, in.byte());
        break;
      case 4: {  // the door sends data bytes, as many as there is room for
        const std::uint8_t byte = in.byte();
        const std::size_t count = 1 + std::size_t{in.byte()} * 17;
        for (std::size_t k = 0; k < count && tested.send_data(byte); ++k) {
          FUZZ_CHECK(reference.send_data(byte));
          drain_output(reference, want, SIZE_MAX);
        }
        break;
      }
      case 5: {  // DTR and RTS, or a purge (buffered data is read first, then dropped)
        const std::uint8_t what = in.byte();
        if (what & 1) {
          if (tested.set_modem_control(what & 2, what & 4)) {
            FUZZ_CHECK(reference.set_modem_control(what & 2, what & 4));
            drain_output(reference, want, SIZE_MAX);
          }
        } else if (what & 2) {
          drain_input(tested, got, SIZE_MAX);
          if (tested.purge_input()) {
            FUZZ_CHECK(reference.purge_input());
            drain_output(reference, want, SIZE_MAX);
          }
        } else if (what & 4) {
          tested.stop_purge_wait();
          reference.stop_purge_wait();
        }
        break;
      }
    }
    FUZZ_CHECK(tested.com_port_ready() == reference.com_port_ready());
    FUZZ_CHECK(tested.carrier() == reference.carrier());
  }
  drain_output(tested, got, SIZE_MAX);
  drain_input(tested, got, SIZE_MAX);
  FUZZ_CHECK(got.output == want.output);
  FUZZ_CHECK(got.input == want.input);
  FUZZ_CHECK(tested.baud_rate() == reference.baud_rate());
  FUZZ_CHECK(tested.suspended() == reference.suspended());
  return 0;
}
