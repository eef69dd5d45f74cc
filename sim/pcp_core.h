// The outdial (PC Pursuit) network's side of a call as pure state over bytes: the caller's
// bytes go in with the time, the network's answers come out as an ordered list of actions
// (a reply, bytes passed between caller and node modem, a session opened or closed, the
// line hung up). The adapter delivers replies a moment later and wires the node modems.
//
// The dialogue, line by line (CR ends a line, LF is ignored):
//   "@D" (or "D")             -> "\r\nTERMINAL="            terminal identification
//   any line (e.g. "D1")      -> "\r\n\r\n@"                terminal type, then the prompt
//   "C NODE/24,ACCOUNT"       -> "\r\nPASSWORD="            known node and account
//                             -> "\r\nILLEGAL ADDRESS\r\n@" unknown node
//                             -> "\r\nACCESS BARRED\r\n@"   unknown account
//   the password              -> "\r\nNODE CONNECTED\r\n"   then on line to the node modem
//                             -> "\r\nINVALID PASSWORD\r\n@", "\r\nNODE BUSY\r\n@",
//                                "\r\nNODE REFUSED\r\n@"    (refusal fault)
// At the prompt: "D" ends the session ("\r\nDISCONNECTED hh:mm:ss\r\n@"), "CONT" goes back
// on line to it, "HANG" (any case) hangs the line up, anything else gets "\r\n?\r\n@".
// "@" alone on a line gets the prompt from any state. On line every byte goes to the node
// modem, except "@" followed by CR, which returns to the prompt with the session kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/effect_queue.h"
#include "sim/event_journal.h"

namespace rv {

class PcpCore {
 public:
  static constexpr std::size_t kMaxLine = 120;  // longer lines are cut there
  static constexpr std::size_t kMaxRecordedLines = 10000;

  enum class State { identify, terminal_type, prompt, password, online };
  // The replies a caller waits for, for the long-reply fault.
  enum class Step { terminal, prompt, address, password };

  // reply, to_caller, to_node: the bytes; open_session: the node's name in the bytes.
  enum class ActionKind { reply, to_caller, to_node, open_session, close_session, hang_up };
  using Action = EffectQueue<ActionKind>::Entry;

  PcpCore(std::string account, std::string password);

  void add_node(std::string name);
  bool has_node(std::string_view name) const;
  void set_node_busy(std::string_view name, bool busy);

  // A byte from the caller at virtual time `now`.
  void from_caller(std::uint8_t byte, std::int64_t now);
  // Bytes from the session's node modem; passed on only while on line.
  void from_node(std::string_view bytes, std::int64_t now);
  // The caller's call is over: the session ends, the next call starts afresh.
  void caller_gone(std::int64_t now);

  // Faults.
  // The password line is echoed back (in lower case with lower_case).
  void set_echo_password(bool on, bool lower_case = false) {
    echo_password_ = on;
    echo_lower_case_ = lower_case;
  }
  void set_refuse(bool on) { refuse_ = on; }
  // The reply of `step` comes after `chars` characters of network notices, all at once.
  void set_long_reply(Step step, std::size_t chars) { long_replies_[step] = chars; }
  // The reply of `step` begins with these bytes (a NUL a network pads a reply with).
  void set_reply_lead(Step step, std::string bytes) { reply_leads_[step] = std::move(bytes); }
  // What the node modem sends reaches the caller with these bytes after every CR (padding
  // a network gives slow terminals after a carriage return, NUL bytes as a rule).
  void set_pad_after_cr(std::string bytes) { pad_after_cr_ = std::move(bytes); }

  std::vector<Action> take_actions();

  State state() const { return state_; }
  // The node of the open session, empty when none.
  const std::string& session() const { return session_; }
  // Every line the caller typed to the network itself (not those passed to a node).
  const std::vector<std::string>& lines() const { return lines_; }
  const EventJournal& journal() const { return journal_; }

 private:
  struct Node {
    std::string name;
    bool busy = false;
  };

  void line_byte(char c, std::int64_t now);
  void online_byte(char c, std::int64_t now);
  void end_line(std::int64_t now);
  void at_prompt(const std::string& upper, std::int64_t now);
  void address(const std::string& upper, std::int64_t now);
  void password(const std::string& line, std::int64_t now);
  void close_session(std::int64_t now);
  void reply(Step step, std::string text, std::int64_t now);
  void reply(std::string text, std::int64_t now);
  void act(Action::Kind kind, std::string bytes);
  const Node* find_node(std::string_view upper_name) const;

  std::string account_;
  std::string password_;
  std::vector<Node> nodes_;
  State state_ = State::identify;
  std::string line_;
  bool held_at_ = false;     // on line: an "@" kept back to see whether CR follows
  bool swallow_lf_ = false;  // the LF ending the line that put the caller on line
  std::string pending_node_;
  std::string session_;
  std::int64_t session_start_ = 0;
  bool echo_password_ = false;
  bool echo_lower_case_ = false;
  bool refuse_ = false;
  std::map<Step, std::size_t> long_replies_;
  std::map<Step, std::string> reply_leads_;
  std::string pad_after_cr_;
  EffectQueue<ActionKind> actions_;
  std::vector<std::string> lines_;
  EventJournal journal_;
};

}  // namespace rv
