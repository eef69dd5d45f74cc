// The carrier on a line that has no carrier signal of its own (a pty in front of a software
// modem or an emulator; a network port serving one), judged by what the modem answers:
// the caller's call is up when the run starts; after the hang-up, NO CARRIER or an OK to
// the hang-up string means it is down; after a dial, CONNECT means a call is up and
// anything else (NO CARRIER, BUSY, NO ANSWER, NO DIALTONE, ERROR) that none is; during a
// call the modem's own NO CARRIER line ends it (read among the keys, NoCarrierWatch).
#include <string>

#include "door/core/door.h"
#include "door/dial/modem_answers.h"

namespace rv {

namespace {

constexpr std::size_t kLookLimit = 4096;  // bytes read after a DTR drop, at most

}  // namespace

void Door::choose_carrier_source() {
  switch (options.carrier) {
    case CarrierSource::line:
      carrier_by_results = false;
      break;
    case CarrierSource::results:
      carrier_by_results = true;
      break;
    case CarrierSource::automatic:
      carrier_by_results = line && !line->reports_carrier();
      break;
  }
  results_carrier = true;
}

void Door::note_hang_up_answer() {
  if (!carrier_by_results) return;
  const std::string_view answer = text_of(eline);
  if (answer_has(answer, "OK") || answer_has(answer, "NO CARRIER")) results_carrier = false;
}

void Door::look_for_no_carrier() {
  if (!carrier_by_results || !line) return;
  // Whatever the caller still sent is no use now; a NO CARRIER among it is the modem's.
  std::string came;
  while (came.size() < kLookLimit && line->data_waiting()) {
    came.push_back(static_cast<char>(line->receive()));
    if (answer_has(came, "NO CARRIER")) {
      results_carrier = false;
      return;
    }
  }
}

}  // namespace rv
