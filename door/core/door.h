// One run of the door. It is built from its platform and a DoorSetup and holds its parts
// privately: the caller's line and the modem channel (door/line/), the caller and the
// verdicts as values (door/caller/), the outdial session, and how far the run has come
// (RunProgress). Its public routines are the stages a run goes through, which tests drive
// one by one; the rest are its own steps. The routines are spread over the folders:
//   core/    start-up and run driver, status bar, activity log, the way out, the history
//   line/    the caller's line (text, keys, carrier, time keeping) and the modem channel
//   caller/  drop file, phone splitting, local list, duplicate check, node search, selection
//   dial/    callback, outdial, password check and farewell
// A run ends only through end_run() (RunEnd) or a stop request, from inside a stage or a
// channel; run() catches it and leave() decides what the end needs on the way out.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"
#include "common/file_ops.h"
#include "common/fixed_text.h"
#include "common/platform/stoppable_clock.h"
#include "door/caller/user_scan.h"
#include "door/core/door_setup.h"
#include "door/core/line_plan.h"
#include "door/core/run_progress.h"
#include "door/dial/outdial_session.h"
#include "door/history/history_line.h"
#include "door/history/history_run.h"
#include "door/host/command_runner.h"
#include "door/host/drop_file_in_use.h"
#include "door/host/upgrade.h"
#include "door/host/user_base.h"
#include "door/line/caller_line.h"
#include "door/line/line_run.h"
#include "door/line/modem_channel.h"
#include "door/terms/door_options.h"
#include "door/terms/number.h"
#include "door/terms/platform.h"
#include "door/terms/run_end.h"

namespace rv {

class NoDialList;    // door/caller/no_dial_list.h
class ProcessTable;  // door/history/run_process.h

// Which ways back to the BBS a run's upgrade takes: the drop file's own, MODUSER.DAT, the
// --on-validated command.
struct WaysBack {
  bool drop_file = false, moduser_dat = false, command = false;
  bool any() const { return drop_file || moduser_dat || command; }
};
WaysBack ways_back_for(DropFileKind kind, const DoorOptions& options);

class Door final : private LineRun {
 public:
  explicit Door(Platform platform, DoorSetup setup = {});
  ~Door();
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // The whole run: start-up, then online, callback and close_out. Returns the exit code.
  int run();
  // How the last run() ended.
  const std::optional<RunEnd>& ended() const { return ended_; }

  // --- start-up and run driver (core/run_driver.cpp)
  void start_up();  // steps up to and including opening the line; ends the run on failure
  void online();    // welcome screen, checks of the numbers, selection (core/online.cpp)
  // A fixed-name file of the node directory, in any letter case; the first lookup of a
  // name that has several spellings says on the local screen which one is used.
  std::filesystem::path node_file(const char* name);

  // --- the lines (core/run_lines.cpp). The run has one line: the caller's call, the modem's
  //     commands and the called-back caller's call all go over it.
  // The line is open: the caller's line and the modem channel are built over it.
  void use_line(std::unique_ptr<SerialLine> opened);
  // Gives the line up (to another run, in tests): the run has no line after it.
  std::unique_ptr<SerialLine> release_line();
  SerialLine* serial_line() const { return line_.get(); }
  // The line the caller is on now: before the callback the caller's own, after it the
  // called-back caller's (over the dial line).
  CallerLine& caller_now();
  ModemChannel& modem() { return *modem_; }  // over the dial line
  const ModemChannel& modem() const { return *modem_; }

  // --- status bar and activity log (core/status_bar.cpp, core/activity_log.cpp)
  void draw_status_bar();
  void write_log_entry(std::string_view text);

  // An entry of the door's own, printf-style (cut at 199 bytes).
  [[gnu::format(printf, 2, 3)]] void log_text(const char* format, ...);

  // --- caller records and number classification (caller/)
  void read_drop_file();
  // A drop file without the caller's numbers: they come from the user base; with none at
  // all the run ends (caller/missing_numbers.cpp).
  void numbers_from_user_base();
  // The upgrade back to the BBS through every way this host has (dial/write_backs.cpp);
  // false when one of them failed: `why` says what, upgrade_target where.
  bool update_external(std::string* why = nullptr);
  void judge_local_numbers();
  void dup_check();
  void name_check(int which, std::string_view search_name, std::uint16_t search_sec);
  void pcp_search();
  void select_number();  // the verdicts, the prompt and the choice (second half of online)

  // --- numbers the door never dials (caller/no_dial_check.cpp)
  void no_dial_check();  // both numbers against every dial line each could produce

  // --- dialing, callback and validation (dial/, core/two_lines.cpp)
  // A wait of whole seconds with a countdown on the local screen saying what it waits for.
  void counted_wait(int seconds, const char* what) {
    rv::counted_wait(platform_.screen, platform_.clock, seconds, what);
  }
  [[noreturn]] void callback();
  // The run calls back on a dial line of its own while the caller stays on theirs.
  bool two_lines() const { return lines_.two_lines(); }
  void pcp_logoff();
  [[noreturn]] void check_password();
  void raise_flags();

  // --- the way out of a run (core/leave.cpp): every end is reported (end_run, a stop
  //     request) and caught by run(), and leave() gives it what it needs on the way out
  RunEnd leave(RunEnd end);  // the end as it finally is, after its way out
  // A stop request came: the local screen and the log name the signal, and from now on
  // the way out's waits are not cut short. The end has exit code 128 + the signal's number.
  RunEnd stopped(int signal_number);

  // --- the callback history and the callback limits (core/callback_limits.cpp)
  void note_dial_line(std::string_view dialed);  // the dial line is about to go out
  void note_dial_answer();                       // the modem channel's last answer to it
  // Why a dial gave no callback, in the modem's words: BUSY, NO ANSWER, NO DIALTONE,
  // NO CARRIER, ERROR, "CONNECT, then no carrier", "still ringing" (an outdial's RINGs ran
  // out), "no result code (TEXT)", "nothing dialed".
  std::string dial_failure_text() const;

  // What the run was given and what start-up read: the options, the configuration, the
  // callback's password, when the run began, and which lines it uses.
  const DoorOptions& options() const { return options_; }
  const DoorConfig& config() const { return config_; }
  const Text<6>& password() const { return password_; }
  const std::tm& start_time() const { return start_time_; }
  const LinePlan& lines() const { return lines_; }
  // How far the run has come (the callback, the modem, the farewell, the outcome).
  const RunProgress& progress() const { return progress_; }
  // The door's clock: the platform's, with every wait ending on a stop request.
  Clock& clock() { return platform_.clock; }
  // The activity log could not be written this run (said once on the local screen).
  bool log_failed() const { return log_failure_reported_; }
  // What this run's history line will say.
  const HistoryRun& history_run() const { return history_run_; }
  // The caller as read from the drop file (or as given when the run was built).
  const Caller& caller() const { return caller_; }
  // What the checks of the numbers found, and the choice.
  const Verdicts& verdicts() const { return verdicts_; }
  // The outdial network's call: its clock and its log-off.
  const OutdialSession& outdial() const { return outdial_; }

 private:
  // --- the run's own steps, in the files of the sections above
  // start-up
  LineOpenResult open_caller_line();  // the COM port, the caller's socket or standard I/O
  void open_dial_line();              // the door's own modem of a two-line run
  void welcome_banner();              // the banner and the password box (core/welcome_screen.cpp)
  // On standard error: why the node file could not be opened (error_number from the open):
  // not there in any letter case, or there but refused, with the reason.
  void report_not_opened(const char* file_name, int error_number, std::string_view advice = {});
  // On standard error: the node file was opened but a read of it failed, with the reason.
  void report_not_read(const char* file_name, int error_number);
  // the lines
  // A two-line run's dial line is open: the called-back caller's line and the modem channel
  // are built over it, the caller's line stays over the first.
  void use_dial_line(std::unique_ptr<SerialLine> opened);
  // The caller's own line, whatever the callback does (a two-line run tells the caller
  // the outcome there).
  CallerLine& callers_own_line() { return *caller_line_; }
  // the activity log
  // An entry of the door's own lead and tail around text from outside (a name, a network
  // reply), the outside text with its control bytes made visible.
  void log_outside_text(std::string_view lead, std::string_view raw, std::string_view tail = {});
  // caller records and the numbers the door never dials
  std::pair<int, long> drop_file_comm_line();  // DOOR32.SYS's comm type and handle, or -1s
  Upgrade upgrade_now() const;                 // the caller's new level and flags, as a value
  WaysBack ways_back() const;
  UserBaseChoice user_base();  // the user base the duplicate check reads
  void dup_check_user_tab(const std::filesystem::path& path);  // caller/user_tab_check.cpp
  const NoDialList& no_dial_list();  // NODIAL.LST or the built-in list, read once a run
  // The last guard of the dial step: true (and a log line) when the dial line's number
  // part matches the list and must not be sent.
  bool no_dial_refuses(std::string_view number);
  // the two-line run
  // The announcement on the caller's line: the BBS calls their modem at the number shown.
  void announce_two_line_callback(const Number& number);
  // A wait of whole seconds, counted down on the local screen, that ends the run when the
  // caller leaves the connection the door calls back from.
  void counted_wait_watching_caller(int seconds, const char* what);
  // The dial line's call is over (hung up, or it never connected): the caller is told on
  // their own line. `text` is what they are told.
  void back_on_callers_line(const char* text);
  void hang_up_dial_line();
  [[noreturn]] void check_password_on_dial_line();
  [[noreturn]] void validated_on_dial_line(bool written);
  void two_line_farewell(EndReason why);
  void call_did_not_go_through_on_callers_line();
  // After an outdial callback's call: the outcome on the caller's own line, as a direct
  // callback tells it.
  void outdial_end_on_callers_line(EndReason why);
  // dialing, callback and validation
  // The one-line run's announcement and the drop of the caller's call (dial/callback.cpp).
  void drop_callers_call(const Number& number);
  static void announce_callback(CallerLine& caller, const Number& number);  // both runs' head
  [[noreturn]] void no_callback();  // the dial did not connect
  [[noreturn]] void pcp_dialer();
  [[noreturn]] void validated(bool outdial);  // the right password: upgrade first, then the rest
  // The farewell; `why` is the reason the run ends (validation, failure, local ESC).
  void close_out(EndReason why);
  // the way out
  void way_out(EndReason why);  // the log-off, the farewell or the on-hook the end needs
  bool needs_log_off(EndReason why) const;
  bool needs_farewell(EndReason why) const;
  bool outdial_callback() const;  // the chosen number is called through the outdial network
  // the callback history and the callback limits
  std::filesystem::path history_path();  // the option's path, or RELLAVOX.HIS of the node
  // Before the verdicts: counts the calls of the last 24 hours to each number the policy
  // offers (`offered`) and by this account, marks the numbers over a limit, and writes
  // their lines and the run's hold lines, all in one step under the history's lock.
  void apply_callback_limits(const std::array<bool, 2>& offered);
  void record_run_end(const RunEnd& end);  // the run's line, once it has ended

  // The history's pieces (core/callback_limits.cpp): the process table a hold's run is
  // looked up in, a new run's id, a time as the history writes it, the fields every line of
  // this run shares, and a failed read or write told once.
  ProcessTable& process_table();
  std::string new_run_id(std::int64_t start);
  std::string history_time(std::int64_t t);
  HistoryEntry run_entry(HistoryKind kind);
  void history_failed(const std::filesystem::path& path, const char* what, int error);

  // --- platform; the door's clock is the platform's with every wait ending on a stop
  StoppableClock stoppable_clock_;
  Platform platform_;
  DoorOptions options_;
  // The file calls of every file the run reads or writes (the configuration, the drop file
  // and its write-back, the user file, the lists, the activity log and the callback
  // history); tests put a stand-in here that fails chosen steps.
  FileOps* files_;
  CommandRunner* command_runner_;  // runs the --on-validated command
  // How the duplicate check's pass divides a large user base among threads; unset: the
  // default for its records' size.
  std::optional<UserScanLayout> user_scan_layout_;
  // Which lines the run uses: with two, the caller's and the door's own dial line.
  LinePlan lines_;

  // --- run state
  DoorConfig config_;
  Text<6> password_;
  std::tm start_time_;
  RunProgress progress_;
  std::optional<RunEnd> ended_;                  // how the last run() ended
  Text<101> password_entry_{};                   // the caller's password entry
  std::string upgrade_target_ = "EXITINFO.BBS";  // what the upgrade failure's log line names

  // fixed names whose several spellings the local screen has been told of
  std::vector<std::string> spellings_told_;
  // numbers the door never dials, read once a run
  std::unique_ptr<NoDialList> no_dial_list_;
  // a log that cannot be written is reported once on the local screen
  bool log_failure_reported_ = false;

  // --- the callback history
  HistoryRun history_run_;  // what this run's history line will say
  // The node as the history's lines name it; empty: the node directory's name. A rehearsal
  // runs in a scratch directory and names the sysop's node here.
  std::string history_node_;
  // The clock the history's lock is waited for on; null: the door's own. A run on the
  // simulated clock that shares its history with real processes waits on a real one.
  Clock* history_lock_clock_;
  // The processes a hold's run is looked up in; null: this machine's.
  ProcessTable* processes_;

  // What the lines ask of the run (core/run_lines.cpp).
  CallerTerms caller_terms() const override;
  bool calling_back() const override { return progress_.calling_back(); }
  EndReason carrier_lost_while_sending() const override;
  void log(std::string_view entry) override { write_log_entry(entry); }
  std::int64_t outdial_started_at() const override { return outdial_.connected_at(); }
  void check_outdial_clock() override;  // the outdial's 65-second limit
  // A two-line run, while the door calls back: the caller's own connection, which the
  // caller may leave (core/two_lines.cpp).
  WaitSource* watched_line() override;
  void check_watched_line() override;

  std::unique_ptr<SerialLine> line_;
  std::unique_ptr<CallerLine> caller_line_;
  CallerLine* called_back_line_ = nullptr;  // the caller's own line while it is the dial line
  std::unique_ptr<ModemChannel> modem_;
  std::unique_ptr<SerialLine> dial_serial_;  // a two-line run's own modem
  std::unique_ptr<CallerLine> dial_line_;    // the called-back caller on it

  Caller caller_;
  Verdicts verdicts_;
  OutdialSession outdial_;
};

// A password of four capital letters A to Z and a NUL, from the operating system's random
// source.
Text<6> make_password();

}  // namespace rv
