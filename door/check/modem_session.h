// The door's own modem channel on the node's port, without a run: what --check --modem and
// --test-call share. It opens the configured port and builds the modem channel over it with
// what the command exchange needs of a run (a remote caller's line, so commands are sent;
// no caller to lose; no log; every wait ending on a stop request); it sends a command
// through the very exchange a run uses (same waits, same resends),
// shows the command with each answer, and judges the answer as a run would read it. Every
// shown line and finding begins with the session's prefix ("modem: ").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"
#include "common/platform/stoppable_clock.h"
#include "door/check/node_check.h"
#include "door/line/caller_line.h"
#include "door/line/line_run.h"
#include "door/line/modem_channel.h"
#include "door/terms/door_options.h"
#include "door/terms/platform.h"

namespace rv {

class ModemSession : private LineRun {
 public:
  using Show = std::function<void(const std::string&)>;
  using Report = std::function<void(const CheckLine&)>;
  // carrier and dial_pause_s: the run's --carrier and --dial-pause, so the session judges as
  // that run would.
  ModemSession(Platform platform, const DoorConfig& config, std::string prefix, Show show,
               Report report, CarrierSource carrier = CarrierSource::automatic,
               int dial_pause_s = kDefaultDialPauseS);
  ~ModemSession();
  ModemSession(const ModemSession&) = delete;
  ModemSession& operator=(const ModemSession&) = delete;

  enum class Opened { ok, failed, carrier };
  // Opens the port. failed: it could not be (a problem ending in `cannot`, for example
  // "the modem cannot be tried", says why); carrier: carrier is present, nothing was sent.
  // ok: shows the port opened and how a run would judge the carrier (the line's carrier
  // detect, or the modem's result codes on a line without one).
  Opened open(std::string_view cannot);
  bool reports_carrier() const;
  bool carrier_by_results() const;
  // The line tried is not the configured COM port but this one (a two-line run's dial line,
  // "The dial line /dev/ttyUSB1"): the lines name it so, and the COM port's number does not
  // matter. Before open().
  void name_line(std::string name) { line_name_ = std::move(name); }
  std::string port_name() const;  // "COM Port 1", or the name given

  enum class Sent {
    answered,     // the modem answered (the findings judge the answer)
    no_answer,    // nothing within the answer's 60 s
    line_lost,    // the port can no longer carry the exchange
    stop_signal,  // a stop signal ended the wait (stop_signal() says which)
  };
  // `text` as one command line (CR LF added), shown under `label`; a dial reads past its
  // progress lines (RING, RINGING), all shown.
  Sent send(const std::string& label, const std::string& text, bool dial = false);
  // The last answer of the last send, without its line ends and spaces.
  const std::string& last_answer() const { return last_answer_; }
  int stop_signal() const { return signal_; }

  void show(const std::string& text) const { show_(prefix_ + text); }
  void problem(std::string text) { add(CheckLevel::problem, std::move(text)); }
  void warning(std::string text) { add(CheckLevel::warning, std::move(text)); }
  void note(std::string text) { add(CheckLevel::note, std::move(text)); }
  const std::vector<CheckLine>& findings() const { return findings_; }

  // The channel over the opened port (after open()), and the wait of a dial's answer.
  ModemChannel& modem() { return *modem_; }
  void set_dial_wait_s(int seconds) { options_.dial_wait_s = seconds; }
  // From now on a stop request no longer cuts the waits short (a stop is being handled).
  void disarm_stop() { clock_.disarm(); }
  static std::string quoted(const std::string& s);

 private:
  // What the channel asks of a run: a remote caller, no caller to lose, no log, no outdial.
  CallerTerms caller_terms() const override { return CallerTerms{.baud = kSessionBaud}; }
  bool calling_back() const override { return true; }
  EndReason carrier_lost_while_sending() const override { return EndReason::carrier_lost_sending; }
  void log(std::string_view) override {}
  std::int64_t outdial_started_at() const override { return 0; }
  void check_outdial_clock() override {}
  static constexpr std::uint32_t kSessionBaud = 2400;

  void use_line(std::unique_ptr<SerialLine> opened);
  void add(CheckLevel level, std::string text);
  void line_ended(const std::string& what, EndReason why);
  void judge(const std::string& label, const std::string& text, int refusals, bool dial);

  StoppableClock clock_;  // the platform's, with every wait ending on a stop
  Platform platform_;
  DoorConfig config_;
  DoorOptions options_;
  std::string prefix_;
  Show show_;
  Report report_;
  std::unique_ptr<SerialLine> line_;
  std::unique_ptr<CallerLine> over_line_;
  std::unique_ptr<ModemChannel> modem_;
  std::vector<CheckLine> findings_;
  std::string last_answer_;
  std::string line_name_;
  bool numeric_said_ = false;
  int signal_ = 0;
};

}  // namespace rv
