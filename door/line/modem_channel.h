// The modem channel: the command exchange with its resends and its end on four refusals,
// the modem's answer lines and the outdial network's replies, the hang-up, the dial and
// whether it connected, the modem back on hook after a stop, and the carrier as the
// modem's result codes tell it on a line without a carrier signal. Built over the caller's
// line of the dial line (its sends, its carrier and its purges are the channel's), the
// platform's screen and clock, the configuration's modem strings and the door's options. The
// last answer and the last reply are the channel's own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/config_record.h"
#include "common/fixed_text.h"
#include "door/line/caller_line.h"
#include "door/line/line_run.h"
#include "door/terms/door_options.h"
#include "door/terms/platform.h"

namespace rv {

class ModemChannel {
 public:
  ModemChannel(CallerLine& dial_line, const Platform& platform, const DoorConfig& config,
               const DoorOptions& options, LineRun& run);
  ModemChannel(const ModemChannel&) = delete;
  ModemChannel& operator=(const ModemChannel&) = delete;

  static constexpr int kMaxSends = 4;
  static constexpr std::int64_t kAnswerWaitMs = 60000;

  // --- the command exchange
  // One command line: sent, its answer read, resent on ERROR; four refusals end the run
  // with "Modem would not accept command". dial: the command dials, and progress lines
  // (RING, RINGING) are not its answer.
  void command_out(std::string_view command, bool dial = false);
  [[gnu::format(printf, 2, 3)]] void command_text(const char* format, ...);  // cut at 199 bytes
  // The exchange without its end on four refusals; each answer line goes to on_answer.
  // Returns how many sends got no final answer (4: refused four times).
  int exchange_command(std::string_view command, bool dial = false,
                       const std::function<void(std::string_view)>& on_answer = nullptr);

  // How one answer line is read: the wait began at asked_ms (unset: now) and lasts
  // wait_ms; the rest of the input is purged after it unless purge is off (a line the
  // answer may follow at once: an echo, RING); a line equal to `command` is its echo and
  // ends at its CR.
  struct AnswerRead {
    std::optional<std::int64_t> asked_ms;
    std::int64_t wait_ms = kAnswerWaitMs;
    bool purge = true;
    std::string_view command;
  };
  void read_modem_answer(const AnswerRead& read);
  void read_modem_answer() { read_modem_answer(AnswerRead{}); }
  // The last answer line, with its CR; a numeric result code in its words.
  std::string_view last_answer() const { return text_of(answer_); }
  bool answer_was_numeric() const { return answer_was_numeric_; }
  // What the wait for the next answers is for, counted down on the local screen (the
  // dial's answer); empty: not shown.
  void set_waiting_for(std::string what) { waiting_for_ = std::move(what); }
  // What the wait is for while the guard lives; cleared on every way out of its scope,
  // also when the wait ends the run.
  class WaitingFor {
   public:
    WaitingFor(ModemChannel& modem, std::string what) : modem_(modem) {
      modem_.set_waiting_for(std::move(what));
    }
    ~WaitingFor() { modem_.set_waiting_for({}); }
    WaitingFor(const WaitingFor&) = delete;
    WaitingFor& operator=(const WaitingFor&) = delete;

   private:
    ModemChannel& modem_;
  };

  // `line_out` to the network, then its reply, all of it (NUL bytes included), until the
  // line is silent for 3.5 s or 198 bytes came. The view holds until the next reply.
  std::string_view read_network_reply(std::string_view line_out);

  // --- the call
  // After a dial command: the carrier, given a little time to show after a CONNECT.
  bool carrier_after_dial();
  // DTR off for 3 s; a carrier that survives gets the escape and the Hangup String.
  void hang_up();
  // The modem back on hook, whatever state the line is in, in a few seconds and without
  // ending the run.
  void put_on_hook();
  // Right after the line is open: the carrier from the line's carrier detect or from the
  // modem's result codes, by the option and the line.
  void choose_carrier_source();
  bool carrier_by_results() const { return line_.carrier_by_results(); }
  bool carrier_present() { return line_.carrier_present(); }
  void purge_input() { line_.purge_input(); }
  // The answer to the Hangup String just sent: on a line without a carrier signal, OK or
  // NO CARRIER means the call is down.
  void note_hang_up_answer();

 private:
  void look_for_no_carrier();

  CallerLine& line_;
  Screen& screen_;
  Clock& clock_;
  const DoorConfig& config_;
  const DoorOptions& options_;
  LineRun& run_;

  Text<200> answer_{};
  bool answer_was_numeric_ = false;
  std::string waiting_for_;
  Text<200> reply_{};
};

// A wait of whole seconds with a countdown on the local screen saying what it waits for.
void counted_wait(Screen& screen, Clock& clock, int seconds, const char* what);

}  // namespace rv
