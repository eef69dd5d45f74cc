// The modem and network line readers over the simulated line, with bytes arriving in
// bursts at any pace: read_modem_answer keeps exactly the modem answer line a plain reading of the
// rule gives (a numeric result code in its words) (or ends the run when the line is not complete a
// minute after the wait began), read_network_reply the network reply (what came after the line was
// sent, up to 198 bytes, ended by 3.5 s of silence), and echoes the reply on the local screen with
// the outdial password masked: whole occurrences in any letter case, and its beginning at the end
// of the reply.
#include <string>
#include <string_view>
#include <vector>

#include "door/line/modem_answers.h"
#include "support/byte_reader.h"
#include "support/fuzz_check.h"
#include "support/node_harness.h"

namespace {

// Gaps between bursts come in steps that never add up to exactly a time-out.
constexpr std::int64_t kStepMs = 997;

struct Burst {
  std::int64_t at_ms;
  std::string bytes;
};

// What read_modem_answer keeps; nothing when the line is not complete within the minute.
std::optional<std::string> plain_answer_line(const std::vector<Burst>& bursts) {
  std::string line;
  bool started = false;
  for (const Burst& b : bursts) {
    if (b.at_ms >= 60000) return std::nullopt;
    for (char c : b.bytes) {
      if (static_cast<std::uint8_t>(c) == 0xFF || c == '\0') continue;  // nothing, padding
      if ((c == '\r' || c == '\n') && !started) {
        // A numeric result code (V0: digits, then CR) is a whole answer, in its words.
        if (c == '\r') {
          if (auto words = rv::numeric_result_words(line)) return std::string(*words) + "\r";
        }
        started = true;
        continue;
      }
      if (line.size() < 199) line.push_back(c);
      if (started && c == '\r') return line;
    }
  }
  return std::nullopt;
}

std::string plain_reply(const std::vector<Burst>& bursts) {
  std::string reply;
  std::int64_t last = 0;
  for (const Burst& b : bursts) {
    if (b.bytes.empty() || b.at_ms == 0) continue;  // there before the line was sent
    if (b.at_ms - last >= 3500) break;
    last = b.at_ms;
    for (char c : b.bytes) {
      if (reply.size() >= 198) return reply;
      reply.push_back(c);
    }
  }
  return reply;
}

bool word_byte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The reply as the screen must show it with the password pass masked.
std::string masked_reply(const std::string& reply, const std::string& pass) {
  std::string want = reply;
  if (pass.empty()) return want;
  const std::string r = lower(reply);
  const std::string p = lower(pass);
  auto glued_left = [&](std::size_t from) {
    return word_byte(p.front()) && from > 0 && word_byte(r[from - 1]);
  };
  for (std::size_t from = r.find(p); from != std::string::npos; from = r.find(p, from + 1)) {
    const std::size_t end = from + p.size();
    const bool glued_right = word_byte(p.back()) && end < r.size() && word_byte(r[end]);
    if (!glued_left(from) && !glued_right) want.replace(from, p.size(), p.size(), '*');
  }
  for (std::size_t from = 0; from < r.size(); ++from)
    if (r.size() - from < p.size() && p.starts_with(r.substr(from)) && !glued_left(from)) {
      want.replace(from, std::string::npos, r.size() - from, '*');
      break;
    }
  return want;
}

std::string screen_text(const rv::Screen& screen) {
  std::string s;
  for (int y = 1; y <= rv::Screen::kRows; ++y) s += screen.row_text(y);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rv::fuzz::ByteReader in(data, size);
  const bool network = in.byte() & 1;
  const std::string secret = in.piece(13);
  std::vector<Burst> bursts;
  std::int64_t at = 0;
  while (!in.empty() && bursts.size() < 64) {
    at += kStepMs * (in.byte() % 80);
    bursts.push_back({at, in.piece(64)});
  }

  // A fresh door each input: the line's input must start empty.
  rv::test::RemoteCaller harness;
  rv::set_text(harness.setup().config.pcp_pass, secret);
  rv::Door& door = harness.door();
  const std::int64_t start = harness.clock.now_ms();
  for (const Burst& b : bursts)
    if (!b.bytes.empty()) harness.line->deliver(b.bytes, b.at_ms);

  if (!network) {
    auto ended = rv::test::end_of([&] { door.modem().read_modem_answer(); });
    auto want = plain_answer_line(bursts);
    FUZZ_CHECK(ended.has_value() == !want.has_value());
    if (want) FUZZ_CHECK(door.modem().last_answer() == *want);
    if (ended) FUZZ_CHECK(ended->why == rv::EndReason::command_timeout);
    return 0;
  }
  const std::string connect = "C CHICAGO/24,account\r";  // shown on the screen as sent
  harness.screen.gotoxy(1, 1);  // the connect line ends in CR: the echo starts at row 1
  std::string_view got;
  auto ended = rv::test::end_of([&] { got = door.modem().read_network_reply(connect); });
  FUZZ_CHECK(!ended);
  const std::string reply = plain_reply(bursts);
  FUZZ_CHECK(got == reply);  // the reply whole, NUL bytes and all
  FUZZ_CHECK(harness.clock.now_ms() - start <= at + 3500 + 1000);
  // A reply without the bytes that move the cursor is echoed cell by cell from row 1,
  // column 1 on, each byte as itself or as the mask. The password may hold the mask
  // character itself.
  for (char c : reply)
    if (c == '\a' || c == '\b' || c == '\n' || c == '\r') return 0;
  const std::string want = masked_reply(reply, secret.substr(0, secret.find('\0')));
  FUZZ_CHECK(screen_text(harness.screen).substr(0, reply.size()) == want);
  return 0;
}
