// The outdial (PC Pursuit) network's dialogue as pure state over bytes and time.
#include "sim/pcp_core.h"

#include <cctype>

namespace rv {

namespace {

// The cast to unsigned char matters for bytes above 127: where plain char is signed they are
// negative, and std::toupper is not defined for those.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Strips spaces alone, not tabs or other control characters; a string of nothing but spaces leaves
// b equal to e and comes back empty.
std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Pads but does not cut, so the caller must bring v into 0 to 99 first, as duration() does with
// its remainders.
std::string two_digits(std::int64_t v) {
  return std::string(v < 10 ? "0" : "") + std::to_string(v);
}

// Rounds down to whole seconds, takes a negative time as zero and wraps the hours at 100. For
// example 3725900 ms is 3725 s: 1 hour, 62 % 60 = 2 minutes and 5 seconds, so "01:02:05".
std::string duration(std::int64_t ms) {
  const std::int64_t s = ms > 0 ? ms / 1000 : 0;
  return two_digits(s / 3600 % 100) + ":" + two_digits(s / 60 % 60) + ":" + two_digits(s % 60);
}

// Notices the network shows before a reply in the long-reply fault: no "=", "@" or any word
// the caller looks for.
std::string notices(std::size_t chars) {
  static const std::string text =
      "NETWORK NOTICE: SERVICE WILL BE INTERRUPTED SUNDAY 02:00 TO 04:00 EASTERN. ";
  std::string out;
  while (out.size() < chars) out += text;
  // The loop overshoots by up to one copy of the text; the cut makes the length exactly `chars`.
  out.resize(chars);
  return out;
}

}  // namespace

PcpCore::PcpCore(std::string account, std::string password)
    : account_(upper(account)), password_(std::move(password)) {}

void PcpCore::add_node(std::string name) {
  // Names are stored trimmed and in upper case, so find_node() can compare them exactly. Adding a
  // known name changes nothing, and its busy flag stays as it was.
  std::string key = upper(trim(name));
  if (!find_node(key)) nodes_.push_back({key, false});
}

bool PcpCore::has_node(std::string_view name) const {
  return find_node(upper(trim(name))) != nullptr;
}

void PcpCore::set_node_busy(std::string_view name, bool busy) {
  std::string key = upper(trim(name));
  for (Node& n : nodes_)
    if (n.name == key) n.busy = busy;
}

// The caller must pass the name already trimmed and in upper case. The pointer leads into nodes_,
// so it must not be kept across add_node(), which may move the elements.
const PcpCore::Node* PcpCore::find_node(std::string_view upper_name) const {
  for (const Node& n : nodes_)
    if (n.name == upper_name) return &n;
  return nullptr;
}

void PcpCore::from_caller(std::uint8_t byte, std::int64_t now) {
  const char c = static_cast<char>(byte);
  if (state_ == State::online)
    online_byte(c, now);
  else
    line_byte(c, now);
}

// Collects a line while the caller is not on line. Nothing is answered before CR, and LF is
// dropped wherever it comes.
void PcpCore::line_byte(char c, std::int64_t now) {
  if (c == '\n') return;
  if (c == '\r') {
    end_line(now);
    // Set after end_line() because that call may have put the caller on line; online_byte() then
    // drops the LF of a CR LF pair instead of passing it to the node.
    swallow_lf_ = true;
    return;
  }
  if (c == '\b') {
    if (!line_.empty()) line_.pop_back();
    return;
  }
  // Past kMaxLine further characters are lost, but the CR still ends the line and the part kept is
  // handled as usual.
  if (line_.size() < kMaxLine) line_.push_back(c);
}

void PcpCore::online_byte(char c, std::int64_t now) {
  const bool line_end_lf = swallow_lf_ && c == '\n';
  // Cleared at the first byte on line whatever it is, so a later LF is the caller's own data and
  // goes through.
  swallow_lf_ = false;
  if (line_end_lf) return;
  // An "@" was held back, and this byte decides its fate: CR makes the pair an escape, anything
  // else releases the "@" to the node first. With "@@" and CR, the second "@" releases the first
  // and is held in turn, so the node gets one "@" before the escape.
  if (held_at_) {
    held_at_ = false;
    if (c == '\r') {
      state_ = State::prompt;
      if (lines_.size() < kMaxRecordedLines) lines_.push_back("@");
      journal_.add(now, "escape to the prompt, session " + session_ + " kept");
      reply("\r\n@", now);
      return;
    }
    act(Action::Kind::to_node, "@");
  }
  if (c == '@') {
    held_at_ = true;
    return;
  }
  act(Action::Kind::to_node, std::string(1, c));
}

void PcpCore::end_line(std::int64_t now) {
  std::string line = trim(line_);
  line_.clear();
  // A blank line gets no answer and does not move the dialogue on, not even at TERMINAL=.
  if (line.empty()) return;
  if (lines_.size() < kMaxRecordedLines) lines_.push_back(line);
  journal_.add(now, "line " + printable(line));
  // Commands are matched in upper case, while `line` keeps the case as typed for the password
  // comparison.
  const std::string u = upper(line);
  if (u == "@") {
    if (state_ == State::password) journal_.add(now, "password not given");
    state_ = State::prompt;
    reply("\r\n@", now);
    return;
  }
  // Excluded while a password is awaited, so that a password spelled like the command is still
  // compared as one.
  if ((u == "HANG" || u == "HANGUP") && state_ != State::password) {
    close_session(now);
    state_ = State::identify;
    journal_.add(now, "hang up");
    act(Action::Kind::hang_up, {});
    return;
  }
  switch (state_) {
    case State::identify:
      if (u == "@D" || u == "D") {
        state_ = State::terminal_type;
        reply(Step::terminal, "\r\nTERMINAL=", now);
      } else {
        journal_.add(now, "ignored: no terminal identification yet");
      }
      break;
    case State::terminal_type:
      state_ = State::prompt;
      reply(Step::prompt, "\r\n\r\n@", now);
      break;
    case State::prompt:
      at_prompt(u, now);
      break;
    case State::password:
      password(line, now);
      break;
    // Not reached through line_byte(), which from_caller() uses only when off line; the case
    // completes the switch.
    case State::online:
      break;
  }
}

// `u` is never empty, since end_line() returns on blank lines; the look at u[0] below depends on
// that.
void PcpCore::at_prompt(const std::string& u, std::int64_t now) {
  if (u == "CONT") {
    if (session_.empty()) {
      reply("\r\n?\r\n@", now);
    } else {
      // session_start_ is left alone, so time spent at the prompt counts towards the session's
      // duration.
      state_ = State::online;
      journal_.add(now, "back on line to " + session_);
    }
  } else if (u == "D" || u == "DISC" || u == "DISCONNECT") {
    // Taken before close_session() clears session_; without a session the reply shows 00:00:00.
    const std::int64_t held = session_.empty() ? 0 : now - session_start_;
    close_session(now);
    reply("\r\nDISCONNECTED " + duration(held) + "\r\n@", now);
  } else if (u[0] == 'C' && (u.size() == 1 || u[1] == ' ')) {
    address(trim(std::string_view(u).substr(1)), now);
  } else {
    reply("\r\n?\r\n@", now);
  }
}

// Splits "NODE/24,ABC" into target "NODE/24" and account "ABC", then cuts the target at the slash
// to get "NODE"; what follows the slash is not checked. The node is looked up before the account,
// so when both are wrong the answer is ILLEGAL ADDRESS.
void PcpCore::address(const std::string& u, std::int64_t now) {
  const std::size_t comma = u.find(',');
  const std::string target = u.substr(0, comma);
  const std::string account = comma == std::string::npos ? "" : trim(u.substr(comma + 1));
  const std::string node = trim(target.substr(0, target.find('/')));
  if (node.empty()) {
    reply("\r\n?\r\n@", now);
  } else if (!find_node(node)) {
    reply(Step::address, "\r\nILLEGAL ADDRESS\r\n@", now);
  } else if (account != account_) {
    reply(Step::address, "\r\nACCESS BARRED\r\n@", now);
  } else {
    // An earlier session ends only once the new address is accepted; a mistyped address leaves it
    // open for CONT.
    close_session(now);
    pending_node_ = node;
    state_ = State::password;
    reply(Step::address, "\r\nPASSWORD=", now);
  }
}

void PcpCore::password(const std::string& line, std::int64_t now) {
  std::string echo = line;
  if (echo_lower_case_)
    for (char& c : echo) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string text = echo_password_ ? echo + "\r\n" : "";
  const Node* node = find_node(pending_node_);
  // Every refusal below ends at the prompt; only the connected branch sets the state to online,
  // which the test after the reply relies on.
  state_ = State::prompt;
  if (line != password_) {
    text += "\r\nINVALID PASSWORD\r\n@";
  } else if (!node) {
    text += "\r\nILLEGAL ADDRESS\r\n@";
  } else if (node->busy) {
    text += "\r\n" + node->name + " BUSY\r\n@";
  } else if (refuse_) {
    text += "\r\n" + node->name + " REFUSED\r\n@";
  } else {
    text += "\r\n" + node->name + " CONNECTED\r\n";
    state_ = State::online;
    session_ = node->name;
    session_start_ = now;
    held_at_ = false;
  }
  // Queued before open_session, so the adapter handles the CONNECTED text before it links the
  // node.
  reply(Step::password, text, now);
  if (state_ == State::online) {
    journal_.add(now, "session " + session_ + " open");
    act(Action::Kind::open_session, session_);
  }
}

// Does nothing but forget a held "@" when no session is open, so callers need not check first. The
// name goes into the action before session_ is cleared.
void PcpCore::close_session(std::int64_t now) {
  held_at_ = false;
  if (session_.empty()) return;
  journal_.add(now, "session " + session_ + " closed after " + duration(now - session_start_));
  act(Action::Kind::close_session, session_);
  session_.clear();
}

void PcpCore::from_node(std::string_view bytes, std::int64_t now) {
  if (bytes.empty()) return;
  // A session kept at the prompt still drops what its node sends; nothing is stored for a later
  // CONT.
  if (state_ == State::online) {
    std::string passed;
    for (char c : bytes) {
      passed += c;
      if (c == '\r') passed += pad_after_cr_;
    }
    act(Action::Kind::to_caller, std::move(passed));
  } else
    journal_.add(now, "dropped " + std::to_string(bytes.size()) + " bytes from the node modem");
}

void PcpCore::caller_gone(std::int64_t now) {
  journal_.add(now, "the caller's call ended");
  close_session(now);
  state_ = State::identify;
  line_.clear();
  pending_node_.clear();
}

// The lead goes on last, so the caller sees lead, notices and then the reply proper. Replies sent
// without a step skip both faults.
void PcpCore::reply(Step step, std::string text, std::int64_t now) {
  auto it = long_replies_.find(step);
  if (it != long_replies_.end() && it->second > 0) text = notices(it->second) + text;
  if (auto lead = reply_leads_.find(step); lead != reply_leads_.end()) text = lead->second + text;
  reply(std::move(text), now);
}

void PcpCore::reply(std::string text, std::int64_t now) {
  journal_.add(now, "reply " + printable(text));
  act(Action::Kind::reply, std::move(text));
}

void PcpCore::act(Action::Kind kind, std::string bytes) {
  // Only bytes passed between caller and node are marked as data for the queue; replies and
  // session events are not.
  const bool data = kind == Action::Kind::to_node || kind == Action::Kind::to_caller;
  actions_.push({kind, std::move(bytes)}, data);
}

std::vector<PcpCore::Action> PcpCore::take_actions() {
  return actions_.take();
}

}  // namespace rv
