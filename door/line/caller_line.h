// The caller's line: text to the caller and the local screen, keys from the caller and the
// local keyboard, the carrier, and the time keeping with its rules (the caller's time
// limit, inactivity). Built over the serial line the caller is on (null: a caller at the
// local keyboard has none), the platform's screen, keyboard, clock and standard error, and
// what it asks of the run (LineRun). A lost carrier, a time limit, inactivity or ESC on the local
// keyboard ends the run (RunEnd); the run decides what the end needs on the way out.
//
// The line's byte stream is also the modem's: on a line without a carrier signal the
// carrier is what the modem's result codes said (set by the modem channel over this line),
// and a purge of the line throws away what the modem's last answer left too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/fixed_text.h"
#include "common/platform/serial_line.h"
#include "door/line/line_run.h"
#include "door/line/no_carrier_watch.h"
#include "door/terms/platform.h"

namespace rv {

class CallerLine {
 public:
  CallerLine(SerialLine* line, const Platform& platform, LineRun& run);
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  SerialLine* serial_line() const { return line_; }
  bool at_local_keyboard() const { return run_.caller_terms().baud == 0; }

  // --- output: to the caller, echoed on the local screen
  // The colour prefix (ANSI callers only, mirrored as local colours), then `text`, echoed
  // locally unless the echo is off. The prefix is used once.
  void send(std::string_view text);
  // The same for printf-style text, cut at 199 bytes.
  [[gnu::format(printf, 2, 3)]] void send_text(const char* format, ...);
  // One byte once the line has room; ends the run if it never has, or on a lost carrier.
  void send_byte(std::uint8_t data_out);
  void colour_prefix(int foreground);  // bright, the foreground code 30 to 37, black
  // The bytes sent before the next text, as given (cut at 59); mirrored where they are a
  // colour prefix.
  void set_colour_prefix(std::string_view bytes) { set_text(pending_colour_, bytes); }
  void clear_colour() { clear_text(pending_colour_); }
  // The local screen's colours as the mirror last set them.
  std::int16_t foreground_colour() const { return foreground_colour_; }
  std::int16_t background_colour() const { return background_colour_; }
  // Off: what is sent is not shown locally (the outdial password).
  void set_local_echo(bool on) { local_echo_ = on; }

  // --- input
  // The next key, from the caller or the local keyboard, under the carrier, time-limit and
  // inactivity rules.
  std::uint8_t read_key();
  // Lets the last bytes of an answer arrive, then throws away everything unread.
  void purge_input();
  // The local keyboard as DOS read it: an extended key is 0 and then its scan code.
  bool local_key_waiting();
  std::uint8_t local_key_read();

  // --- carrier
  bool carrier_present();
  // The carrier is gone: said on the local screen, nothing unsent may reach the modem in
  // command mode, and the run ends.
  [[noreturn]] void end_on_lost_carrier();
  bool carrier_by_results() const { return carrier_by_results_; }
  void set_carrier_by_results(bool by_results) { carrier_by_results_ = by_results; }
  // With carrier_by_results: whether a call is up, as the modem's answers said.
  void set_results_call_up(bool up) { results_call_up_ = up; }
  // The last modem answer's CR was not followed by a purge: its LF may come next.
  bool lf_may_follow() const { return lf_may_follow_; }
  void set_lf_may_follow(bool may) { lf_may_follow_ = may; }

  // --- time keeping: minutes left of the caller's time limit (a local caller has 35)
  void update_time_left();
  std::int16_t time_left() const { return time_left_; }

 private:
  void mirror_colour_on_screen();
  [[noreturn]] void end_wait(EndReason why);
  void report_time_used_up();

  SerialLine* line_;
  Screen& screen_;
  Keyboard& keyboard_;
  Clock& clock_;
  StdOut& std_out_;
  LineRun& run_;

  Text<60> pending_colour_{};
  bool local_echo_ = true;
  std::int16_t foreground_colour_ = 7;
  std::int16_t background_colour_ = 0;
  std::optional<std::uint8_t> pending_scan_code_;  // second byte of an extended local key

  bool carrier_by_results_ = false;
  bool results_call_up_ = true;  // the caller's call, at first
  NoCarrierWatch no_carrier_watch_;
  bool lf_may_follow_ = false;

  std::int16_t time_left_ = 0;
  TimeOfDay time_of_day_now_{};
};

}  // namespace rv
