// The network serial backend against a real RFC 2217 server: pyserial's PortManager with
// a modem stand-in behind it (tests/real/modem_standin.py), in its own process, and a bare
// server in a thread of the test for the exact bytes on the wire. Every wait is for what the
// test expects to happen, bounded generously; no test asserts how long anything took, only
// how long a wait lasted at least.
#include "common/platform/posix/rfc2217_line.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/posix/port_map.h"
#include "common/platform/posix/system_clock.h"
#include "real/support/line_waits.h"
#include "real/support/modem_standin.h"
#include "real/support/raw_com_server.h"

namespace rv {
namespace {

using test::Bytes;
using test::kPatienceMs;
using test::ModemStandIn;
using test::poll_fd_of;
using test::RawComServer;
using test::wait_until;

std::unique_ptr<SerialLine> open_line(const ModemStandIn& modem) {
  EXPECT_TRUE(modem.started()) << "the modem stand-in did not start (is python3-serial "
                                  "installed for /usr/bin/python3?)";
  LineOpenResult r = open_rfc2217_line(modem.address());
  EXPECT_TRUE(r.line) << r.error;
  return std::move(r.line);
}

std::string receive(SerialLine& line, std::size_t count) {
  std::string got;
  wait_until(line, [&] {
    while (got.size() < count && line.data_waiting())
      got.push_back(static_cast<char>(line.receive()));
    return got.size() >= count;
  });
  return got;
}

// Sends as the door does: every wait for room, and the wait that follows the last byte,
// starts by handing the line's queue over (the door's clock does that before each wait).
void send(SerialLine& line, const std::string& bytes) {
  for (char c : bytes) {
    ASSERT_TRUE(wait_until(
        line,
        [&] {
          if (line.can_send()) return true;
          line.flush_output();
          return false;
        },
        POLLIN | POLLOUT));
    line.send(static_cast<std::uint8_t>(c));
  }
  line.flush_output();
}

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

TEST(Rfc2217Line, NegotiatesEightNOneAndHardwareFlowAndKeepsTheSpeed) {
  ModemStandIn modem;
  auto line = open_line(modem);
  ASSERT_TRUE(line);
  std::vector<std::string> notices;
  line->set_notice_handler([&](const std::string& t) { notices.push_back(t); });
  EXPECT_TRUE(modem.wait_for_log("rtscts True"));
  EXPECT_TRUE(modem.has_log("bytesize 8"));
  EXPECT_TRUE(modem.has_log("parity N"));
  EXPECT_TRUE(modem.has_log("stopbits 1"));
  for (const auto& l : modem.log()) EXPECT_NE(l.rfind("baudrate", 0), 0u) << l;
  // The server reported the modem lines during the opening: carrier known, no notice.
  EXPECT_TRUE(line->carrier());
  EXPECT_TRUE(notices.empty());
}

TEST(Rfc2217Line, DataWithFfTravelsUnchangedBothWays) {
  ModemStandIn modem;
  auto line = open_line(modem);
  ASSERT_TRUE(line);
  std::string out = std::string(
      "A\xff"
      "B\xff\xff\r\n\0Z",
      9);
  send(*line, out);
  EXPECT_EQ(receive(*line, out.size()), out);  // the stand-in's caller echoes
  EXPECT_TRUE(modem.wait_for_log("rx " + hex(out)) || [&] {
    std::string all;
    for (const auto& l : modem.log())
      if (l.rfind("rx ", 0) == 0) all += l.substr(3);
    return all == hex(out);
  }());

  modem.control("send ff00ff41ff");
  EXPECT_EQ(receive(*line, 5), std::string("\xff\0\xff"
                                           "A\xff",
                                           5));
  EXPECT_FALSE(line->data_waiting());
}

TEST(Rfc2217Line, DtrDropReachesTheServerAndTheCarrierLossComesBack) {
  ModemStandIn modem;
  auto line = open_line(modem);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->carrier());
  line->set_modem_control(false, false);
  EXPECT_TRUE(modem.wait_for_log("dtr 0"));
  EXPECT_TRUE(modem.wait_for_log("rts 0"));
  EXPECT_TRUE(wait_until(*line, [&] { return !line->carrier(); }));
  line->set_modem_control(true, true);
  EXPECT_TRUE(modem.wait_for_log("dtr 1"));
  EXPECT_TRUE(modem.wait_for_log("rts 1"));
  std::vector<std::string> lines;
  for (const auto& l : modem.log())
    if (l.rfind("dtr ", 0) == 0 || l.rfind("rts ", 0) == 0) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{"dtr 0", "rts 0", "dtr 1", "rts 1"}));
  // Still no carrier: raising DTR does not call anyone. The modem answers commands.
  EXPECT_FALSE(line->carrier());
  send(*line, "ATZ\r");
  EXPECT_EQ(receive(*line, 6), "\r\nOK\r\n");
}

// Bytes sent between two waits gather in the line and reach the server in one piece when
// the door next waits (the door's clock calls flush_output() then).
TEST(Rfc2217Line, SentBytesArriveInOnePiece) {
  ModemStandIn modem;
  auto line = open_line(modem);
  ASSERT_TRUE(line);
  const std::string text = "Please enter the PASSWORD? ";
  for (char c : text) {
    ASSERT_TRUE(line->can_send());
    line->send(static_cast<std::uint8_t>(c));
    line->carrier();  // the door's look after every byte sends nothing
  }
  line->flush_output();
  EXPECT_TRUE(modem.wait_for_log("rx " + hex(text)));
  std::vector<std::string> pieces;
  for (const auto& l : modem.log())
    if (l.rfind("rx ", 0) == 0) pieces.push_back(l);
  EXPECT_EQ(pieces, std::vector<std::string>{"rx " + hex(text)});
}

// The announcement before the hang-up ends in "at the number above.": it must reach the
// modem while the call is still up, not after the DTR drop, when the modem would take it
// for a command line.
TEST(Rfc2217Line, WhatWasSentArrivesBeforeTheDtrDrop) {
  ModemStandIn modem;
  auto line = open_line(modem);
  ASSERT_TRUE(line);
  const std::string text = "in approximately 30 seconds\n\rat the number above.\n\r";
  for (char c : text) {
    ASSERT_TRUE(line->can_send());
    line->send(static_cast<std::uint8_t>(c));
  }
  line->set_modem_control(false, false);
  ASSERT_TRUE(modem.wait_for_log("dtr 0"));
  std::string before_drop;
  for (const auto& l : modem.log()) {
    if (l == "dtr 0") break;
    if (l.rfind("rx ", 0) == 0) before_drop += l.substr(3);
  }
  EXPECT_EQ(before_drop, hex(text));
  for (const auto& l : modem.log()) EXPECT_NE(l.rfind("at ", 0), 0u) << l;
}

TEST(Rfc2217Line, CarrierFollowsTheModem) {
  ModemStandIn modem({"--carrier", "0"});
  auto line = open_line(modem);
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->carrier());
  send(*line, "ATDT5551234\r");
  EXPECT_EQ(receive(*line, 16), "\r\nCONNECT 2400\r\n");
  EXPECT_TRUE(wait_until(*line, [&] { return line->carrier(); }));
  modem.control("carrier 0");
  EXPECT_TRUE(wait_until(*line, [&] { return !line->carrier(); }));
  modem.control("carrier 1");
  EXPECT_TRUE(wait_until(*line, [&] { return line->carrier(); }));
}

// Waits until the line's socket holds `data` (not yet read by the line), looking without
// taking it.
bool socket_holds(SerialLine& line, const std::string& data) {
  return wait_until(line, [&] {
    char buf[4096];
    const ssize_t n = ::recv(poll_fd_of(line), buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 &&
           std::string_view(buf, static_cast<std::size_t>(n)).find(data) != std::string_view::npos;
  });
}

TEST(Rfc2217Line, PurgeDropsWhatArrivedAndAsksTheServerToPurge) {
  ModemStandIn modem;
  auto line = open_line(modem);
  ASSERT_TRUE(line);
  modem.control("send 616263");
  ASSERT_TRUE(modem.wait_for_log("tx 616263"));
  ASSERT_TRUE(socket_holds(*line, "abc"));
  line->purge_input();
  EXPECT_FALSE(line->data_waiting());
  EXPECT_TRUE(modem.wait_for_log("purge in"));
  modem.control("send 78797a");
  EXPECT_EQ(receive(*line, 3), "xyz");
}

TEST(Rfc2217Line, AClosedConnectionIsCarrierLostForGood) {
  ModemStandIn modem;
  auto line = open_line(modem);
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->gone());
  modem.control("close");
  EXPECT_TRUE(wait_until(*line, [&] { return !line->carrier(); }));
  EXPECT_TRUE(line->gone());
  EXPECT_FALSE(line->data_waiting());
  // What is sent now goes nowhere, at once: the transmitter never waits on a dead line.
  EXPECT_TRUE(line->can_send());
  EXPECT_TRUE(line->transmit_ready().ready());
  line->send('x');
  EXPECT_FALSE(line->carrier());
  EXPECT_EQ(poll_fd_of(*line), -1);
  // A wait set up after the close has no descriptor to wake it: it still ends, to look
  // again, long before its far deadline (the door's 60 s answer wait ended only then).
  SystemClock clock;
  clock.wait_until(clock.now_ms() + 10 * 60 * 1000, {line.get()});
  EXPECT_TRUE(line->gone());
}

// The door's last words reach the caller even though the server is still echoing them
// back when the door leaves: closing with unread input would reset the connection and
// lose what was still in flight.
TEST(Rfc2217Line, ClosingTheLineDeliversEverythingSentAndSendsNoDtrOff) {
  ModemStandIn modem;
  auto line = open_line(modem);
  ASSERT_TRUE(line);
  std::string farewell;
  for (int i = 0; i < 3000; ++i) farewell.push_back(static_cast<char>('a' + i % 26));
  send(*line, farewell);
  line.reset();
  EXPECT_TRUE(modem.wait_for_log("disconnected"));
  std::string received;
  for (const auto& l : modem.log())
    if (l.rfind("rx ", 0) == 0) received += l.substr(3);
  EXPECT_EQ(received, hex(farewell));
  EXPECT_FALSE(modem.has_log("dtr 0"));
}

// IAC SB COM-PORT-OPTION SET-CONTROL value IAC SE.
Bytes set_control(std::uint8_t value) {
  return {255, 250, 44, 5, value, 255, 240};
}
const Bytes kRefusal = {255, 254, 24};  // DONT TERMINAL-TYPE, the answer to each offer

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Opens the line on the raw server and returns where the opening requests end in what the
// server received (after the modem-state question that closes them), or 0.
std::size_t open_on(RawComServer& server, std::unique_ptr<SerialLine>& line) {
  EXPECT_TRUE(server.started());
  LineOpenResult r = open_rfc2217_line(server.address());
  EXPECT_TRUE(r.line) << r.error;
  line = std::move(r.line);
  if (!line) return 0;
  const Bytes last = {255, 250, 44, 7, 255, 240};
  std::size_t end = 0;
  server.wait_for([&](const Bytes& got) {
    auto at = std::search(got.begin(), got.end(), last.begin(), last.end());
    if (at != got.end()) end = static_cast<std::size_t>(at - got.begin()) + last.size();
    return end > 0;
  });
  if (end == 0) ADD_FAILURE() << "the opening requests never reached the server";
  return end;
}

// What the line sent from `from` on, up to a marker the test writes on the line's own
// socket: the stream is ordered, so once the marker is in, everything the line had sent
// before it is too, and nothing it sends later is.
Bytes sent_before_marker(RawComServer& server, SerialLine& line, std::size_t from) {
  const Bytes marker = {'#', 'm', 'a', 'r', 'k', '#'};
  EXPECT_EQ(::send(poll_fd_of(line), marker.data(), marker.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(marker.size()));
  Bytes before;
  const bool arrived = server.wait_for([&](const Bytes& got) {
    auto at = std::search(got.begin() + static_cast<std::ptrdiff_t>(from), got.end(),
                          marker.begin(), marker.end());
    if (at == got.end()) return false;
    before.assign(got.begin() + static_cast<std::ptrdiff_t>(from), at);
    return true;
  });
  EXPECT_TRUE(arrived) << "the marker never reached the server";
  return before;
}

// Bytes that have arrived on the line's socket and that the line has not read.
int unread(SerialLine& line) {
  int n = 0;
  return ::ioctl(poll_fd_of(line), FIONREAD, &n) == 0 ? n : 0;
}

// The server stops reading and offers an option again and again; the line answers each
// offer until its own queue is full: it then leaves the offers in its socket unread. The
// line's send buffer is made small, as a slow server's would be full, so that a few hundred
// thousand bytes do it. The queue is full once a look at the line reads nothing of what is
// waiting while the server sent nothing meanwhile, and has stayed so while the server could
// send nothing for a tenth of a second (the sockets' buffers settle in that time: the
// kernel may still make a little room in them at first). Returns how many offers were made.
std::size_t fill_the_queue(RawComServer& server, SerialLine& line) {
  int size = 4096;
  ::setsockopt(poll_fd_of(line), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  server.set_reading(false);
  constexpr std::size_t kBatch = 10000;
  Bytes batch;
  for (std::size_t i = 0; i < kBatch; ++i) batch.insert(batch.end(), {255, 251, 24});
  std::size_t offers = 0;
  bool full = false;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(6 * kPatienceMs);
  while (!full && std::chrono::steady_clock::now() < until) {
    if (server.unsent() < batch.size()) {
      server.send(batch);
      offers += kBatch;
    }
    const std::size_t server_sent = server.sent();
    const int waiting = unread(line);
    line.data_waiting();  // takes in offers and queues their answers, while there is room
    full = waiting > 0 && unread(line) == waiting && server.sent() == server_sent &&
           server.stalled_for() >= std::chrono::milliseconds(100);
    pollfd p{poll_fd_of(line), POLLIN, 0};
    ::poll(&p, 1, 1);
  }
  EXPECT_TRUE(full) << "the queue never filled";
  return offers;
}

// Nothing of what was sent between two waits leaves before the next one, however often the
// door looks at the carrier meanwhile; then all of it does.
TEST(Rfc2217Line, SentBytesGatherUntilTheNextWait) {
  RawComServer server;
  std::unique_ptr<SerialLine> line;
  const std::size_t opening = open_on(server, line);
  ASSERT_TRUE(line);
  ASSERT_GT(opening, 0u);
  const std::string text = "Please enter the PASSWORD? ";
  for (char c : text) {
    ASSERT_TRUE(line->can_send());
    line->send(static_cast<std::uint8_t>(c));
    line->carrier();
  }
  const Bytes early = sent_before_marker(server, *line, opening);
  EXPECT_TRUE(early.empty()) << early.size() << " bytes sent before the wait";
  line->flush_output();
  const std::size_t marker_end = opening + early.size() + 6;
  ASSERT_TRUE(server.wait_for_bytes(marker_end + text.size()));
  const Bytes got = server.received();
  EXPECT_EQ(Bytes(got.begin() + static_cast<std::ptrdiff_t>(marker_end), got.end()),
            Bytes(text.begin(), text.end()));
}

// The hang-up's two requests on the wire, byte for byte: DTR off, RTS off, then DTR on,
// RTS on, and nothing else.
TEST(Rfc2217Line, TheHangUpSendsExactlyFourSetControlCommands) {
  RawComServer server;
  std::unique_ptr<SerialLine> line;
  std::size_t opening = open_on(server, line);
  ASSERT_TRUE(line);
  ASSERT_GT(opening, 0u);
  line->set_modem_control(false, false);
  line->set_modem_control(true, true);
  const Bytes expected = set_control(9) + set_control(12) + set_control(8) + set_control(11);
  line->data_waiting();
  EXPECT_EQ(sent_before_marker(server, *line, opening), expected);
  EXPECT_TRUE(line->carrier());  // the server never reported otherwise
}

// DTR off requested while the line's queue is full of answers the server has not read: the
// request waits for room, then goes out whole, in its place between the answers, and no
// answer is lost on either side of it.
TEST(Rfc2217Line, DtrOffBehindAFullQueueWaitsForRoomAndLosesNothing) {
  RawComServer server;
  std::unique_ptr<SerialLine> line;
  std::size_t opening = open_on(server, line);
  ASSERT_TRUE(line);
  const std::size_t offers = fill_the_queue(server, *line);

  // The server reads again a moment after the request has begun waiting for room; the
  // request can only be done once it has.
  std::atomic<bool> reading_again{false};
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reading_again = true;
    server.set_reading(true);
  });
  line->set_modem_control(false, false);
  const bool done_after_reading = reading_again;
  reader.join();
  EXPECT_TRUE(done_after_reading) << "the queue had room after all";

  const Bytes off = set_control(9) + set_control(12);
  const std::size_t total = opening + 3 * offers + off.size();
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kPatienceMs);
  while (server.received_size() < total && std::chrono::steady_clock::now() < until) {
    line->data_waiting();  // the rest of the offers, answered as they come
    pollfd p{poll_fd_of(*line), POLLIN, 0};
    ::poll(&p, 1, 1);
  }
  Bytes got = server.received();
  ASSERT_EQ(got.size(), total);
  std::size_t at = opening, before = 0, after = 0;
  auto is_at = [&](const Bytes& what) {
    return got.size() - at >= what.size() &&
           std::equal(what.begin(), what.end(), got.begin() + static_cast<std::ptrdiff_t>(at));
  };
  for (; is_at(kRefusal); at += kRefusal.size()) ++before;
  ASSERT_TRUE(is_at(off)) << "after " << before << " answers";
  at += off.size();
  for (; is_at(kRefusal); at += kRefusal.size()) ++after;
  EXPECT_EQ(at, got.size());
  EXPECT_GT(before, 0u);
  EXPECT_EQ(before + after, offers);
  EXPECT_TRUE(line->carrier());
}

// A server that takes nothing at all: the request gives up after kCommandRoomTimeoutMs and
// the line counts as gone, so the door finds the carrier lost instead of waiting for ever.
TEST(Rfc2217Line, DtrOffBehindAQueueThatNeverDrainsEndsTheLine) {
  RawComServer server;
  std::unique_ptr<SerialLine> line;
  open_on(server, line);
  ASSERT_TRUE(line);
  fill_the_queue(server, *line);
  auto started = std::chrono::steady_clock::now();
  line->set_modem_control(false, false);
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, std::chrono::milliseconds(kCommandRoomTimeoutMs - 100));
  EXPECT_FALSE(line->carrier());
  EXPECT_TRUE(line->can_send());
}

// A port nobody listens on (bound, then closed again).
int unused_port() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

TEST(Rfc2217Line, ARefusedConnectionIsAClearReasonNamingTheAddress) {
  std::string address = "rfc2217://127.0.0.1:" + std::to_string(unused_port());
  ::setenv("RELLAVOX_COM3", address.c_str(), 1);
  LineOpenResult r = open_port(3);
  ::unsetenv("RELLAVOX_COM3");
  EXPECT_EQ(r.line, nullptr);
  EXPECT_EQ(r.error, "Cannot open COM3 at " + address + ": Connection refused");
}

TEST(Rfc2217Line, ABadAddressIsRefusedBeforeAnyConnection) {
  ::setenv("RELLAVOX_COM2", "rfc2217://localhost", 1);
  LineOpenResult r = open_port(2);
  ::unsetenv("RELLAVOX_COM2");
  EXPECT_EQ(r.line, nullptr);
  EXPECT_EQ(r.error, "Cannot open COM2 at rfc2217://localhost: expected HOST:PORT");
}

TEST(Rfc2217Line, AServerThatSpeaksNoTelnetIsNoModemPort) {
  // A listening socket that never answers: the kernel accepts, nothing replies.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(s, 1), 0);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  LineOpenResult r = open_rfc2217_line("127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  ::close(s);
  EXPECT_EQ(r.line, nullptr);
  EXPECT_NE(r.error.find("no answer to COM-port control"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace rv
