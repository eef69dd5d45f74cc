// The network serial backend against a real RFC 2217 server: pyserial's PortManager with
// a modem stand-in behind it (tests/real/modem_standin.py), in its own process.
#include "common/platform/posix/rfc2217_line.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/posix/port_map.h"
#include "platform/support/modem_standin.h"
#include "platform/support/raw_com_server.h"

namespace rv {
namespace {

using test::ModemStandIn;
using test::RawComServer;
using Bytes = std::vector<std::uint8_t>;

std::unique_ptr<SerialLine> open_line(const ModemStandIn& modem) {
  EXPECT_TRUE(modem.started()) << "the modem stand-in did not start (is python3-serial "
                                  "installed for /usr/bin/python3?)";
  LineOpenResult r = open_rfc2217_line(modem.address());
  EXPECT_TRUE(r.line) << r.error;
  return std::move(r.line);
}

// Waits on the line's socket (bounded) until the predicate holds.
template <typename Pred>
bool wait_until(SerialLine& line, Pred pred, int timeout_ms = 2000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    pollfd p{line.poll_fd(), POLLIN, 0};
    ::poll(&p, line.poll_fd() >= 0 ? 1 : 0, 20);
  }
  return true;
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

template <typename Pred>
bool wait_briefly(WaitSource&, Pred pred) {
  for (int i = 0; i < 1000 && !pred(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pred();
}

// Sends as the door does: every wait for room, and the wait that follows the last byte,
// starts by handing the line's queue over (the door's clock does that before each wait).
void send(SerialLine& line, const std::string& bytes) {
  for (char c : bytes) {
    ASSERT_TRUE(wait_briefly(line.transmit_ready(), [&] {
      if (line.can_send()) return true;
      line.flush_output();
      return false;
    }));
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
TEST(Rfc2217Line, SentBytesGatherUntilTheNextWaitAndArriveInOnePiece) {
  ModemStandIn modem;
  auto line = open_line(modem);
  ASSERT_TRUE(line);
  const std::string text = "Please enter the PASSWORD? ";
  for (char c : text) {
    ASSERT_TRUE(line->can_send());
    line->send(static_cast<std::uint8_t>(c));
    line->carrier();  // the door's look after every byte sends nothing
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (const auto& l : modem.log()) EXPECT_NE(l.rfind("rx ", 0), 0u) << "sent early: " << l;
  line->flush_output();
  EXPECT_TRUE(modem.wait_for_log("rx " + hex(text)));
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

TEST(Rfc2217Line, PurgeDropsWhatArrivedAndAsksTheServerToPurge) {
  ModemStandIn modem;
  auto line = open_line(modem);
  ASSERT_TRUE(line);
  modem.control("send 616263");
  ASSERT_TRUE(modem.wait_for_log("tx 616263"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lands in the socket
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
  modem.control("close");
  EXPECT_TRUE(wait_until(*line, [&] { return !line->carrier(); }));
  EXPECT_FALSE(line->data_waiting());
  // What is sent now goes nowhere, at once: the transmitter never waits on a dead line.
  EXPECT_TRUE(line->can_send());
  EXPECT_TRUE(line->transmit_ready().ready());
  line->send('x');
  EXPECT_FALSE(line->carrier());
  EXPECT_EQ(line->poll_fd(), -1);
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
  for (int i = 0; i < 1000; ++i) {
    Bytes got = server.received();
    auto at = std::search(got.begin(), got.end(), last.begin(), last.end());
    if (at != got.end()) return static_cast<std::size_t>(at - got.begin()) + last.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ADD_FAILURE() << "the opening requests never reached the server";
  return 0;
}

// The server stops reading and offers an option again and again; the line answers each
// offer until its own queue is full: its socket then takes nothing more, and neither does
// the server's. The line's send buffer is made small, as a slow server's would be full, so
// that a few hundred thousand bytes do it. Returns how many offers were made.
std::size_t fill_the_queue(RawComServer& server, SerialLine& line) {
  int size = 4096;
  ::setsockopt(line.poll_fd(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  server.set_reading(false);
  constexpr std::size_t kBatch = 10000;
  Bytes batch;
  for (std::size_t i = 0; i < kBatch; ++i) batch.insert(batch.end(), {255, 251, 24});
  std::size_t offers = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (server.stalled_for() < std::chrono::milliseconds(100) &&
         std::chrono::steady_clock::now() < until) {
    if (server.unsent() < batch.size()) {
      server.send(batch);
      offers += kBatch;
    }
    line.data_waiting();  // takes in offers and queues their answers
    pollfd p{line.poll_fd(), POLLIN, 0};
    ::poll(&p, 1, 1);
  }
  EXPECT_GE(server.stalled_for(), std::chrono::milliseconds(100)) << "the queue never filled";
  return offers;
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
  ASSERT_TRUE(server.wait_for_bytes(opening + expected.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  line->data_waiting();
  Bytes got = server.received();
  EXPECT_EQ(Bytes(got.begin() + static_cast<std::ptrdiff_t>(opening), got.end()), expected);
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

  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.set_reading(true);
  });
  auto started = std::chrono::steady_clock::now();
  line->set_modem_control(false, false);
  auto waited = std::chrono::steady_clock::now() - started;
  reader.join();
  EXPECT_GE(waited, std::chrono::milliseconds(150)) << "the queue had room after all";
  EXPECT_LT(waited, std::chrono::milliseconds(kCommandRoomTimeoutMs));

  const Bytes off = set_control(9) + set_control(12);
  const std::size_t total = opening + 3 * offers + off.size();
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server.received_size() < total && std::chrono::steady_clock::now() < until) {
    line->data_waiting();  // the rest of the offers, answered as they come
    pollfd p{line->poll_fd(), POLLIN, 0};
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
  EXPECT_LT(waited, std::chrono::milliseconds(kCommandRoomTimeoutMs + 1000));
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
  auto started = std::chrono::steady_clock::now();
  LineOpenResult r = open_rfc2217_line("127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  auto took = std::chrono::steady_clock::now() - started;
  ::close(s);
  EXPECT_EQ(r.line, nullptr);
  EXPECT_NE(r.error.find("no answer to COM-port control"), std::string::npos) << r.error;
  EXPECT_LT(took, std::chrono::milliseconds(kNegotiateTimeoutMs + 1000));
}

}  // namespace
}  // namespace rv
