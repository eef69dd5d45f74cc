// The door's output: scratch_text (and its colour prefix) to the caller and the local screen,
// one byte at a time, each sent only when the line has room (send_byte), and the ANSI
// colours mirrored locally.
#include "door/core/door.h"
#include "door/core/wait_pacer.h"

namespace rv {

namespace {

// The driver may take this long to find room for one byte before the door gives up.
constexpr std::int64_t kTransmitTimeoutMs = 60000;

}  // namespace

// Sends the colour prefix (ANSI callers only, mirrored as local colours) and then scratch_text,
// echoing scratch_text on the local screen unless no_display is set. pending_colour never outlives
// a call.
void Door::send_scratch_text() {
  if (caller_.ansi && pending_colour[0] != '\0') {
    mirror_colour_on_screen();
    for (std::size_t n = 0; n < pending_colour.size() && pending_colour[n] != '\0'; ++n) {
      send_byte(static_cast<std::uint8_t>(pending_colour[n]));
    }
  }
  clear_text(pending_colour);
  for (std::size_t n = 0; n < scratch_text.size() && scratch_text[n] != '\0'; ++n) {
    const auto data_out = static_cast<std::uint8_t>(scratch_text[n]);
    if (!no_display) platform.screen.put_char(data_out);
    send_byte(data_out);
  }
}

// Sends data_out once the driver has room and an empty transmitter, then checks that the
// caller is still there. A local caller (baud 0) has no line: nothing is sent.
void Door::send_byte(std::uint8_t data_out) {
  if (caller_.baud == 0 || !line) return;
  const std::int64_t deadline = platform.clock.now_ms() + kTransmitTimeoutMs;
  WaitPacer pacer(platform.clock);
  while (!line->can_send()) {
    if (platform.clock.now_ms() >= deadline) {
      set_text(scratch_text, "Transmit TIMEOUT");
      update_log();
      end_run(0, EndReason::transmit_timeout);
    }
    pacer.wait(deadline, {&line->transmit_ready()});
  }
  line->send(data_out);
  if (carrier_present() || callback_mode) return;
  line->discard_output();  // the modem is in command mode now: the rest must not reach it
  set_text(scratch_text, "Carrier dropped during transmit cycle.");
  update_log();
  end_run(0, farewell_reason.value_or(EndReason::carrier_lost_sending));
}

// Mirrors the colour prefix in pending_colour on the local screen: at every 'm' the two bytes in
// front of it say what changes (3x foreground, 4x background, else a bright/normal step).
void Door::mirror_colour_on_screen() {
  if (pending_colour[0] != '\033' || pending_colour[1] != '[') return;
  for (std::size_t n = 2; n < pending_colour.size() && pending_colour[n] != '\0'; ++n) {
    if (pending_colour[n] != 'm') continue;
    const char c1 = pending_colour[n - 2];
    const char c2 = pending_colour[n - 1];
    const int digit = c2 - '0';
    const bool colour_digit = digit >= 0 && digit < static_cast<int>(colors.size());
    if (c1 == '3') {
      if (!colour_digit) continue;  // only the eight colours of the table
      foreground_colour = colors[static_cast<std::size_t>(digit)];
      platform.screen.textcolor(foreground_colour);
    } else if (c1 == '4') {
      if (!colour_digit) continue;
      background_colour = static_cast<std::int16_t>(colors[static_cast<std::size_t>(digit)] - 8);
      platform.screen.textbackground(background_colour);
    } else {
      if (c2 == '0' && foreground_colour >= 8)
        foreground_colour = static_cast<std::int16_t>(foreground_colour - 8);
      if (c2 == '1' && foreground_colour < 8)
        foreground_colour = static_cast<std::int16_t>(foreground_colour + 8);
      platform.screen.textcolor(foreground_colour);
    }
  }
}

}  // namespace rv
