// Whether a dial connected. The carrier decides; after a CONNECT it is given up to
// kLateCarrierMs to show, because a network serial server reports carrier detect in a
// message of its own that may follow the text by a poll of the modem lines (some poll once
// a second). Without a CONNECT the carrier is judged at once, as before. On a line without
// a carrier signal the dial's answer decides.
#include <algorithm>
#include <string_view>

#include "door/core/door.h"
#include "door/core/wait_pacer.h"
#include "door/dial/modem_answers.h"

namespace rv {

namespace {

constexpr std::int64_t kLateCarrierMs = 2000;
// While unread bytes keep the line ready, the carrier is looked at this often instead.
constexpr std::int64_t kCarrierLookMs = 10;

}  // namespace

bool Door::carrier_after_dial() {
  // Without a carrier signal the answer alone tells: CONNECT, and no failure with it.
  if (carrier_by_results) {
    results_carrier = dial_result(text_of(eline)) == "CONNECT";
    return carrier() != 0;
  }
  if (carrier()) return true;
  if (!line || text_of(eline).find("CONNECT") == std::string_view::npos) return false;
  const std::int64_t deadline = p.clock.now_ms() + kLateCarrierMs;
  WaitPacer pacer(p.clock);
  while (!carrier()) {
    const std::int64_t now = p.clock.now_ms();
    if (now >= deadline) return false;
    // Bytes the caller sends are left for the password entry; they only stop the wait from
    // being woken by the carrier's change.
    if (line->data_waiting())
      p.clock.delay_ms(std::min(kCarrierLookMs, deadline - now));
    else
      pacer.wait(deadline, {line.get()});
  }
  return true;
}

}  // namespace rv
