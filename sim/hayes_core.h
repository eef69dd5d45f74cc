// A Hayes modem as pure state over bytes and virtual time. The DTE's bytes and DTR go in,
// so do the far party's bytes and hang-up and the passing of time; what the modem does
// comes out as an ordered list of effects (bytes for the DTE, bytes for the party, carrier
// changes, the call coming up or going down). Whoever owns it feeds it the current time
// with every input and calls advance_to() at next_deadline().
//
// Modes: command (also with a call up, after the "+++" escape), dialing, answering and
// on-line. In command mode every byte is echoed (E1); a line is taken at S3 (CR), LF is
// ignored, BS edits. A line is executed from its first "AT" (any case) on, as a modem
// hunting for "AT" skips what comes before; a line without "AT" gets no answer at all.
// Three escape characters at the start of a line in command mode are taken as a stray
// escape: recorded as "+++" and dropped.
//
// A dial: the digits are looked up in the directory; no dial tone gives NO DIAL TONE after
// S6 s, busy gives BUSY after kBusyDetectMs, an answer after n rings gives CONNECT at
// n * kRingMs (plus S8 s per comma), with RINGING at the start of each ring if the option
// is on; whatever has not answered by S7 s gives NO CARRIER. Any DTE byte while dialing
// or answering (the LF right after the command's CR excepted) aborts with NO CARRIER, a DTR
// drop aborts silently: nothing that was coming happens. DTR off (&D2) hangs up at once
// without a result code; &D1 only goes to command mode (OK), &D3 also resets, &D0 ignores
// DTR. While DTR is off (&D2, &D3) the modem takes no commands.
//
// "+++" on line: kept if S12 (guard time) of silence came before it, its characters came
// within the guard time of each other, and the guard time passes after it with nothing
// else; then OK, command mode, call still up. The escape characters also reach the party.
//
// The party hanging up gives NO CARRIER in any mode. While not on line, the party's bytes
// are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/dial_plan.h"
#include "sim/effect_queue.h"
#include "sim/event_journal.h"
#include "sim/hayes_commands.h"
#include "sim/hayes_profile.h"
#include "sim/hayes_results.h"

namespace rv {

struct HayesOptions {
  int speed = 2400;             // the speed of its CONNECTs
  bool report_ringing = false;  // RINGING at each ring of an outgoing call
  HayesProfile stored{};        // the settings it powers on with and ATZ puts back
};

class HayesCore {
 public:
  static constexpr std::size_t kMaxLine = 255;  // longer lines are answered ERROR
  static constexpr std::size_t kMaxRecordedLines = 20000;
  static constexpr std::int64_t kRingMs = 6000;  // one ring cycle, outgoing and incoming
  static constexpr std::int64_t kBusyDetectMs = 2000;

  using Options = HayesOptions;

  using Directory = std::function<DialPlan(const std::string& digits)>;

  enum class Mode { command, dialing, answering, online };

  // Bytes for the DTE or the party, the carrier switched (on), the call up or down.
  enum class EffectKind { to_dte, to_party, carrier, call_up, call_down };
  using Effect = EffectQueue<EffectKind>::Entry;

  explicit HayesCore(Options options = {});

  // Who answers a dialed number; without one nobody ever answers.
  void set_directory(Directory directory) { directory_ = std::move(directory); }

  // The DTE side.
  void from_dte(std::uint8_t byte, std::int64_t now);
  void set_dtr(bool on, std::int64_t now);
  // The call side.
  void from_party(std::string_view bytes, std::int64_t now);
  // The call went down from the far end (the party hung up, the line died).
  void call_dropped(std::int64_t now, std::string_view why = "party hung up");
  // A call that is already up and on line (the caller who called in).
  void start_connected(int speed, std::int64_t now);
  // An incoming call: RING every kRingMs; answered by ATA or after S0 rings (S0 > 0); the
  // caller gives up after max_rings.
  void incoming_call(std::int64_t now, int max_rings = 10);

  // Time: fires everything due up to `now`.
  void advance_to(std::int64_t now);
  std::optional<std::int64_t> next_deadline() const;

  // Faults. The next n AT command lines are answered ERROR and not executed.
  void error_next(int lines) { errors_left_ = lines > 0 ? lines : 0; }
  // A dead modem: takes lines in (recorded) but neither executes nor echoes nor answers.
  void set_silent(bool on) { silent_ = on; }
  // A hang-up that does not work: DTR, ATH and ATZ leave the call up and the modem on line
  // (ATH and ATZ still answer OK).
  void set_hang_up_fails(bool on) { hang_up_fails_ = on; }
  // For ms after going on hook (and after power-on) the modem does not take the line:
  // a dial or ATH1 is answered NO DIAL TONE, as some software modems do.
  void set_on_hook_recovery_ms(std::int64_t ms) { on_hook_recovery_ms_ = ms; }
  // RINGING at each ring of an outgoing call from now on (or no longer).
  void set_report_ringing(bool on) { options_.report_ringing = on; }

  std::vector<Effect> take_effects();

  Mode mode() const { return mode_; }
  bool call_up() const { return call_up_; }
  bool carrier() const { return profile_.carrier_mode == 0 || call_up_; }
  bool off_hook() const { return off_hook_; }
  bool dtr() const { return dtr_; }
  bool ringing_in() const { return ring_in_at_.has_value(); }
  int call_speed() const { return call_speed_; }
  const HayesProfile& profile() const { return profile_; }
  // Every command line as received up to its CR (LFs and edits taken out), and "+++" for
  // each escape.
  const std::vector<std::string>& command_lines() const { return lines_; }
  const EventJournal& journal() const { return journal_; }

 private:
  enum class Outcome { connect, busy, no_carrier, no_dial_tone };
  enum class Step { next, stop, error, answered };

  void command_byte(std::uint8_t byte, std::int64_t now);
  void online_byte(std::uint8_t byte, std::int64_t now);
  void end_line(std::int64_t now);
  void execute(std::string_view commands, std::int64_t now);
  Step run(const AtCommand& cmd, std::int64_t now);
  Step run_extended(const AtCommand& cmd, std::int64_t now);
  Step run_register(const AtCommand& cmd);
  Step dial(const std::string& text, std::int64_t now);
  Step answer(std::int64_t now);
  Step hang_up_command(std::int64_t now, const char* why);
  bool recovering(std::int64_t now) const {
    return !off_hook_ && now < on_hook_since_ + on_hook_recovery_ms_;
  }

  void fire(std::int64_t at);
  void fire_outcome(std::int64_t at);
  void fire_escape(std::int64_t at);
  void fire_incoming_ring(std::int64_t at);
  void connect(std::int64_t at, int speed);
  void hang_up(std::int64_t now, const char* why);
  void clear_pending();
  void record_line(std::string line);

  void result(HayesResult r, std::int64_t now, int speed = 0);
  void to_dte(std::string_view bytes);
  void to_party(std::uint8_t byte);
  void effect(Effect e);
  void sync_carrier(std::int64_t now);
  void note(std::int64_t now, std::string text) { journal_.add(now, std::move(text)); }

  Options options_;
  Directory directory_;
  HayesProfile profile_;
  Mode mode_ = Mode::command;
  bool call_up_ = false;
  bool off_hook_ = false;
  bool dtr_ = true;
  int call_speed_ = 0;

  std::string line_;
  bool line_too_long_ = false;
  bool swallow_lf_ = false;      // the LF right after a command's CR is not a key
  bool ignoring_noted_ = false;  // "bytes ignored while DTR is off" said once per drop

  // Dialing or answering: the outcome and, while ringing, the next ring.
  std::optional<std::int64_t> outcome_at_;
  Outcome outcome_ = Outcome::no_carrier;
  std::optional<std::int64_t> ring_at_;
  int rings_out_ = 0;
  std::string dialed_;

  // On line: escape detection.
  std::int64_t last_dte_ms_ = 0;  // last DTE byte, or the moment the modem went on line
  int plus_count_ = 0;            // escape characters that may still make an escape
  int plus_run_ = 0;              // escape characters in a row, guard times or not
  std::optional<std::int64_t> escape_at_;
  bool resume_online_ = false;  // a hang-up that failed puts the modem back on line

  // Incoming call.
  std::optional<std::int64_t> ring_in_at_;
  int rings_in_ = 0;
  int max_rings_in_ = 0;

  int errors_left_ = 0;
  std::int64_t on_hook_recovery_ms_ = 0;
  std::int64_t on_hook_since_ = 0;  // when the modem last went on hook
  bool silent_ = false;
  bool hang_up_fails_ = false;

  std::optional<bool> reported_carrier_;
  EffectQueue<EffectKind> effects_;
  std::vector<std::string> lines_;
  EventJournal journal_;
};

}  // namespace rv
