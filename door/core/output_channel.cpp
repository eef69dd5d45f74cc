// The door's output: eline (and its colour prefix) to the caller and the local screen,
// one byte at a time, each sent only when the line has room (o_module), and the ANSI
// colours mirrored locally.
#include "door/core/door.h"
#include "door/core/wait_pacer.h"

namespace rv {

namespace {

// The driver may take this long to find room for one byte before the door gives up.
constexpr std::int64_t kTransmitTimeoutMs = 60000;

}  // namespace

// Sends the colour prefix (ANSI callers only, mirrored as local colours) and then eline,
// echoing eline on the local screen unless no_display is set. aline never outlives a call.
void Door::eline_out() {
  if (ansi_mode && aline[0] != '\0') {
    ansi();
    for (std::size_t n = 0; n < aline.size() && aline[n] != '\0'; ++n) {
      o_module(static_cast<std::uint8_t>(aline[n]));
    }
  }
  clear_text(aline);
  for (std::size_t n = 0; n < eline.size() && eline[n] != '\0'; ++n) {
    const auto data_out = static_cast<std::uint8_t>(eline[n]);
    if (!no_display) p.screen.put_char(data_out);
    o_module(data_out);
  }
}

// Sends data_out once the driver has room and an empty transmitter, then checks that the
// caller is still there. A local caller (baud 0) has no line: nothing is sent.
void Door::o_module(std::uint8_t data_out) {
  if (baud == 0 || !line) return;
  const std::int64_t deadline = p.clock.now_ms() + kTransmitTimeoutMs;
  WaitPacer pacer(p.clock);
  while (!line->can_send()) {
    if (p.clock.now_ms() >= deadline) {
      set_text(eline, "Transmit TIMEOUT");
      update_log();
      end_run(0, EndReason::transmit_timeout);
    }
    pacer.wait(deadline, {&line->transmit_ready()});
  }
  line->send(data_out);
  if (carrier() || callback_mode) return;
  line->discard_output();  // the modem is in command mode now: the rest must not reach it
  set_text(eline, "Carrier dropped during transmit cycle.");
  update_log();
  end_run(0, farewell_reason.value_or(EndReason::carrier_lost_sending));
}

// Mirrors the colour prefix in aline on the local screen: at every 'm' the two bytes in
// front of it say what changes (3x foreground, 4x background, else a bright/normal step).
void Door::ansi() {
  if (aline[0] != '\033' || aline[1] != '[') return;
  for (std::size_t n = 2; n < aline.size() && aline[n] != '\0'; ++n) {
    if (aline[n] != 'm') continue;
    const char c1 = aline[n - 2];
    const char c2 = aline[n - 1];
    const int digit = c2 - '0';
    const bool colour_digit = digit >= 0 && digit < static_cast<int>(colors.size());
    if (c1 == '3') {
      if (!colour_digit) continue;  // only the eight colours of the table
      fore = colors[static_cast<std::size_t>(digit)];
      p.screen.textcolor(fore);
    } else if (c1 == '4') {
      if (!colour_digit) continue;
      back = static_cast<std::int16_t>(colors[static_cast<std::size_t>(digit)] - 8);
      p.screen.textbackground(back);
    } else {
      if (c2 == '0' && fore >= 8) fore = static_cast<std::int16_t>(fore - 8);
      if (c2 == '1' && fore < 8) fore = static_cast<std::int16_t>(fore + 8);
      p.screen.textcolor(fore);
    }
  }
}

}  // namespace rv
