// The modem back on hook when a run is stopped from outside, whatever it was doing: in
// command mode off hook (the wait before the dial), dialing, or on line. DTR and RTS go
// off for a second (a modem set to hang up on DTR drops any call and returns to command
// mode), come back, and a carrier that survived gets the escape to command mode with its
// guard times; then the hang-up string. Every step is bounded and nothing it meets ends
// the run: a port that takes no byte or a modem that does not answer only shorten it.
#include <string>

#include "common/visible_text.h"
#include "door/line/modem_channel.h"
#include "door/line/send_room.h"

namespace rv {

namespace {

constexpr std::int64_t kDtrDropMs = 1000;
constexpr std::int64_t kGuardMs = 1100;  // a little over the usual 1 s escape guard time
constexpr std::int64_t kSendBoundMs = 2000;
constexpr std::int64_t kAnswerBoundMs = 2000;

}  // namespace

void ModemChannel::put_on_hook() {
  SerialLine* line = line_.serial_line();
  if (!line) return;
  screen_.put("Putting the modem back on hook\r\n");  // the local screen only
  // Bytes go out as the port takes them, for at most kSendBoundMs a string.
  auto send = [&](const std::string& bytes) {
    const std::int64_t give_up = clock_.now_ms() + kSendBoundMs;
    for (char c : bytes) {
      if (!wait_for_room(*line, clock_, give_up)) return;
      line->send(static_cast<std::uint8_t>(c));
    }
    line->flush_output();
  };

  line->set_modem_control(false, false);
  clock_.delay_ms(kDtrDropMs);
  line->set_modem_control(true, true);
  if (line_.carrier_present()) {
    clock_.delay_ms(kGuardMs);
    send("+++");
    clock_.delay_ms(kGuardMs);
  }
  line->purge_input();
  send(str(config_.hang_string) + "\r\n");
  // The modem's answer, shown locally; the first line end after some text ends the wait.
  const std::int64_t give_up = clock_.now_ms() + kAnswerBoundMs;
  std::string answer;
  while (clock_.now_ms() < give_up) {
    if (!line->data_waiting()) {
      clock_.wait_until(give_up, {line});
      continue;
    }
    const auto byte = static_cast<char>(line->receive());
    if ((byte == '\r' || byte == '\n') && !answer.empty()) break;
    if (byte != '\r' && byte != '\n' && answer.size() < 80) answer.push_back(byte);
  }
  if (!answer.empty()) {
    screen_.put(visible_text(answer));
    screen_.put("\r\n");
  }
}

}  // namespace rv
