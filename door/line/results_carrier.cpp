// The carrier on a line that has no carrier signal of its own (a pty in front of a software
// modem or an emulator; a network port serving one), judged by what the modem answers:
// the caller's call is up when the run starts; after the hang-up, NO CARRIER or an OK to
// the hang-up string means it is down; after a dial, CONNECT means a call is up and
// anything else (NO CARRIER, BUSY, NO ANSWER, NO DIALTONE, ERROR) that none is; during a
// call the modem's own NO CARRIER line ends it (read among the keys, NoCarrierWatch).
#include <string>

#include "door/line/modem_answers.h"
#include "door/line/modem_channel.h"

namespace rv {

namespace {

constexpr std::size_t kLookLimit = 4096;  // bytes read after a DTR drop, at most

}  // namespace

void ModemChannel::choose_carrier_source() {
  SerialLine* line = line_.serial_line();
  switch (options_.carrier) {
    case CarrierSource::line:
      line_.set_carrier_by_results(false);
      break;
    case CarrierSource::results:
      line_.set_carrier_by_results(true);
      break;
    case CarrierSource::automatic:
      line_.set_carrier_by_results(line && !line->reports_carrier());
      break;
  }
  line_.set_results_call_up(true);
}

void ModemChannel::note_hang_up_answer() {
  if (!line_.carrier_by_results()) return;
  const std::string_view answer = last_answer();
  if (answer_has(answer, "OK") || answer_has(answer, "NO CARRIER"))
    line_.set_results_call_up(false);
}

void ModemChannel::look_for_no_carrier() {
  SerialLine* line = line_.serial_line();
  if (!line_.carrier_by_results() || !line) return;
  // Whatever the caller still sent is no use now; a NO CARRIER among it is the modem's.
  std::string came;
  while (came.size() < kLookLimit && line->data_waiting()) {
    came.push_back(static_cast<char>(line->receive()));
    if (answer_has(came, "NO CARRIER")) {
      line_.set_results_call_up(false);
      return;
    }
  }
}

}  // namespace rv
