// What comes back on the dial line: the modem's answer lines (read_modem_answer) and the
// outdial network's replies (read_network_reply), each into the channel's own buffer and
// each bounded by its wait and by the outdial call's limit.
#include "common/secret_mask.h"
#include "door/line/countdown.h"
#include "door/line/line_clocks.h"
#include "door/line/modem_answers.h"
#include "door/line/modem_channel.h"
#include "door/line/wait_pacer.h"

namespace rv {

namespace {

constexpr std::int64_t kReplySilenceMs = 3500;  // end of a network reply
constexpr std::size_t kReplyLimit = 198;        // bytes of a network reply
constexpr std::size_t kLineLimit = 199;         // bytes of a modem answer (less its NUL)

}  // namespace

ModemChannel::ModemChannel(CallerLine& dial_line, const Platform& platform,
                           const DoorConfig& config, const DoorOptions& options, LineRun& run)
    : line_(dial_line),
      screen_(platform.screen),
      clock_(platform.clock),
      config_(config),
      options_(options),
      run_(run) {}

// One answer line of the modem: the first CR or LF is dropped and opens the line, the next
// CR closes it and is kept. Bytes past 199 are dropped up to that CR. A CR that would open
// the line after text that is a numeric result code (V0: "0" CR) or the command's echo
// closes it instead: nothing else ever follows them on their line. The whole answer must
// be in within the wait (from `asked_ms`, when one wait covers several lines; from now
// otherwise): bytes that keep coming without a line end do not make the wait any longer.
// A numeric result code is put into its words ("0" is "OK").
void ModemChannel::read_modem_answer(const AnswerRead& read) {
  SerialLine* line = line_.serial_line();
  const std::int64_t deadline = read.asked_ms.value_or(clock_.now_ms()) + read.wait_ms;
  // The dial's answer (the rings) is counted down on the local screen; the countdown is
  // gone before anything else is drawn.
  std::optional<Countdown> countdown;
  if (!waiting_for_.empty()) countdown.emplace(screen_, waiting_for_);
  auto time_out = [&] {
    countdown.reset();
    run_.log("Command time out, waiting for input");
    end_run(0, EndReason::command_timeout);
  };
  std::size_t length = 0;
  bool started = false, numeric = false;
  bool skip_lf = line_.lf_may_follow();
  line_.set_lf_may_follow(false);
  answer_[0] = '\0';
  WaitPacer pacer(clock_);
  for (;;) {
    std::uint8_t byte = 0xFF;
    while (byte == 0xFF) {
      run_.check_outdial_clock();
      run_.check_watched_line();
      if (line && line->data_waiting()) {
        byte = line->receive();
        // A received FFh is nothing, and takes no time; so is a NUL, the padding a network
        // may send after a CR, which would otherwise part a CR from its LF and hide the
        // words behind it (RINGING, CONNECT) from every later look at the line.
        if (byte == 0x00) byte = 0xFF;
        continue;
      }
      // A line gone for good (a network port's connection closed or reset) brings no
      // answer: the wait ends at once, as for a lost carrier.
      if (line && line->gone()) {
        countdown.reset();
        line_.end_on_lost_carrier();
      }
      if (clock_.now_ms() >= deadline) time_out();
      std::optional<std::int64_t> wake = deadline;
      if (const std::int64_t outdial = run_.outdial_started_at(); outdial != 0)
        wake = earliest(wake, calendar_deadline_ms(clock_, outdial + 66));
      if (countdown) {
        // Up to whichever end comes first: the answer's time-out or the outdial's limit.
        const std::int64_t left = *wake - clock_.now_ms();
        countdown->show((left + 999) / 1000);
        wake = earliest(wake, clock_.now_ms() + (left - 1) % 1000 + 1);  // the next second
      }
      pacer.wait(wake, {line, run_.watched_line()});
    }
    // The LF of the CR LF that ended the line before, which no purge took away.
    if (skip_lf) {
      skip_lf = false;
      if (byte == '\n') continue;
    }
    if ((byte == '\r' || byte == '\n') && !started) {
      const std::string_view so_far(answer_.data(), length);
      numeric = byte == '\r' && numeric_result_words(so_far).has_value();
      if (numeric || (byte == '\r' && is_echo_of(so_far, read.command))) {
        answer_[length++] = '\r';
        answer_[length] = '\0';
        break;
      }
      started = true;
    } else {
      if (length < kLineLimit) {
        answer_[length++] = static_cast<char>(byte);
        answer_[length] = '\0';
      }
      if (started && byte == '\r') break;
    }
    if (clock_.now_ms() >= deadline) time_out();
  }
  countdown.reset();
  screen_.put(text_of(answer_));
  answer_was_numeric_ = numeric;
  if (numeric) {
    const std::string_view words = *numeric_result_words(trimmed_answer(text_of(answer_)));
    screen_.put(" (");
    screen_.put(words);
    screen_.put(")");
    format_text(answer_, "%.*s\r", static_cast<int>(words.size()), words.data());
  }
  screen_.put("\n");
  if (read.purge)
    line_.purge_input();
  else
    line_.set_lf_may_follow(true);
}

// Sends line_out, then collects whatever comes back, exactly as received, until the line
// has been silent for 3.5 seconds or 198 bytes have arrived. Every byte is echoed locally,
// except that the outdial password never reaches the screen: a network that echoes it
// shows an asterisk for every byte of it, by the rule the log masks it with
// (common/secret_mask.h). A byte is drawn once no later byte can change whether it is
// masked; at the end of the reply the rest is drawn as the reply stands.
std::string_view ModemChannel::read_network_reply(std::string_view line_out) {
  SerialLine* line = line_.serial_line();
  line_.clear_colour();
  if (line) line->discard_received();  // the reply is the reply to this line, not an older one
  line_.send(line_out);
  const std::string_view secret = text_of(config_.pcp_pass);
  std::size_t drawn = 0;
  auto draw = [&](std::size_t length, bool reply_over) {
    const std::string_view reply(reply_.data(), length);
    const SecretScan scan = scan_secret(reply, secret, reply_over);
    for (; drawn < scan.settled; ++drawn)
      screen_.put_char(scan.masked[drawn] ? '*' : static_cast<std::uint8_t>(reply[drawn]));
  };
  std::size_t length = 0;
  std::int64_t silence_ends = clock_.now_ms() + kReplySilenceMs;
  WaitPacer pacer(clock_);
  while (length < kReplyLimit) {
    if (line && line->data_waiting()) {
      reply_[length++] = static_cast<char>(line->receive());
      draw(length, false);
      silence_ends = clock_.now_ms() + kReplySilenceMs;
      continue;
    }
    // Nothing more can come on a line that is gone: the reply is what came.
    if (clock_.now_ms() >= silence_ends || (line && line->gone())) break;
    pacer.wait(silence_ends, {line});
  }
  draw(length, true);
  reply_[length] = '\0';
  return {reply_.data(), length};
}

}  // namespace rv
