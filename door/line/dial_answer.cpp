// Whether a dial connected. The carrier decides; after a CONNECT it is given up to
// kLateCarrierMs to show, because a network serial server reports carrier detect in a
// message of its own that may follow the text by a poll of the modem lines (some poll once
// a second). Without a CONNECT the carrier is judged at once, as before. On a line without
// a carrier signal the dial's answer decides.
#include <algorithm>
#include <string_view>

#include "door/line/modem_answers.h"
#include "door/line/modem_channel.h"
#include "door/line/wait_pacer.h"

namespace rv {

namespace {

constexpr std::int64_t kLateCarrierMs = 2000;
// While unread bytes keep the line ready, the carrier is looked at this often instead.
constexpr std::int64_t kCarrierLookMs = 10;

}  // namespace

bool ModemChannel::carrier_after_dial() {
  // Without a carrier signal the answer alone tells: CONNECT, and no failure with it.
  if (line_.carrier_by_results()) {
    line_.set_results_call_up(dial_result(last_answer()) == "CONNECT");
    return line_.carrier_present();
  }
  if (line_.carrier_present()) return true;
  SerialLine* line = line_.serial_line();
  if (!line || last_answer().find("CONNECT") == std::string_view::npos) return false;
  const std::int64_t deadline = clock_.now_ms() + kLateCarrierMs;
  WaitPacer pacer(clock_);
  while (!line_.carrier_present()) {
    const std::int64_t now = clock_.now_ms();
    if (now >= deadline) return false;
    // Bytes the caller sends are left for the password entry; they only stop the wait from
    // being woken by the carrier's change.
    if (line->data_waiting())
      clock_.delay_ms(std::min(kCarrierLookMs, deadline - now));
    else
      pacer.wait(deadline, {line});
  }
  return true;
}

}  // namespace rv
