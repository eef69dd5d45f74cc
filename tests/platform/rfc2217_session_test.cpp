// The RFC 2217 client session byte by byte: what it asks for, how it reads the server's
// reports, and that telnet never leaks into the door's data.
#include "common/protocol/rfc2217_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/protocol/network_address.h"

namespace rv {
namespace {

using Bytes = std::vector<int>;

Bytes take_output(Rfc2217Session& s) {
  Bytes out;
  while (!s.output().empty()) out.push_back(s.output().pop());
  return out;
}

std::string take_input(Rfc2217Session& s) {
  std::string in;
  while (!s.input().empty()) in.push_back(static_cast<char>(s.input().pop()));
  return in;
}

void feed(Rfc2217Session& s, const Bytes& bytes) {
  std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
  s.receive(raw.data(), raw.size());
}

Bytes com(std::initializer_list<int> sub) {
  Bytes b = {255, 250, 44};
  b.insert(b.end(), sub);
  b.push_back(255);
  b.push_back(240);
  return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A session through its opening with a server that agrees to everything.
Rfc2217Session agreed_session() {
  Rfc2217Session s;
  s.begin();
  feed(s, {255, 253, 0, 255, 251, 0, 255, 253, 44});
  take_output(s);
  return s;
}

TEST(Rfc2217Session, OpensWithBinaryBothWaysAndComPortControl) {
  Rfc2217Session s;
  s.begin();
  EXPECT_EQ(take_output(s), (Bytes{255, 251, 0, 255, 253, 0, 255, 251, 44}));
  EXPECT_FALSE(s.com_port_ready());
}

TEST(Rfc2217Session, OnceAgreedItKeepsTheSpeedAndSets8N1HardwareFlowAndCarrierReports) {
  Rfc2217Session s;
  s.begin();
  take_output(s);
  feed(s, {255, 253, 44});
  EXPECT_TRUE(s.com_port_ready());
  EXPECT_EQ(take_output(s), concat({com({1, 0, 0, 0, 0}), com({2, 8}), com({3, 1}), com({4, 1}),
                                    com({5, 3}), com({10, 0}), com({11, 0x88}), com({7})}));
  // A repeated DO changes nothing.
  feed(s, {255, 253, 44});
  EXPECT_TRUE(take_output(s).empty());
}

TEST(Rfc2217Session, AServerThatOffersComPortItselfIsTakenAsAgreeing) {
  Rfc2217Session s;
  s.begin();
  take_output(s);
  feed(s, {255, 251, 44});
  EXPECT_TRUE(s.com_port_ready());
  Bytes out = take_output(s);
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ((Bytes{out[0], out[1], out[2]}), (Bytes{255, 253, 44}));
}

TEST(Rfc2217Session, ARefusalIsReported) {
  Rfc2217Session s;
  s.begin();
  feed(s, {255, 254, 44});
  EXPECT_TRUE(s.com_port_refused());
  EXPECT_FALSE(s.com_port_ready());
}

TEST(Rfc2217Session, UnknownOptionsAreRefusedAndNeverBecomeData) {
  Rfc2217Session s = agreed_session();
  feed(s, {'a', 255, 251, 1, 'b', 255, 253, 24, 255, 241, 'c', 255, 250, 24, 1, 255, 240, 'd'});
  EXPECT_EQ(take_output(s), (Bytes{255, 254, 1, 255, 252, 24}));
  EXPECT_EQ(take_input(s), "abcd");
}

TEST(Rfc2217Session, CarrierFollowsTheModemStateReports) {
  Rfc2217Session s = agreed_session();
  EXPECT_FALSE(s.carrier().has_value());
  feed(s, com({107, 0x88}));
  EXPECT_EQ(s.carrier(), true);
  feed(s, com({107, 0x08}));
  EXPECT_EQ(s.carrier(), false);
  // CTS, DSR and RI bits alone say nothing about carrier.
  feed(s, com({107, 0x70}));
  EXPECT_EQ(s.carrier(), false);
  feed(s, com({107, 0x80}));
  EXPECT_EQ(s.carrier(), true);
  EXPECT_TRUE(take_input(s).empty());
}

TEST(Rfc2217Session, FfFromTheModemIsOneDataByteAndFfToItIsDoubled) {
  Rfc2217Session s = agreed_session();
  feed(s, {255, 255, 'x', 255, 255, 255, 255});
  EXPECT_EQ(take_input(s),
            "\xff"
            "x\xff\xff");
  EXPECT_TRUE(s.send_data(0xFF));
  EXPECT_TRUE(s.send_data('\r'));
  EXPECT_TRUE(s.send_data(0));
  EXPECT_EQ(take_output(s), (Bytes{255, 255, 13, 0}));
}

TEST(Rfc2217Session, WithoutBinaryCrTravelsAsCrNul) {
  Rfc2217Session s;
  s.begin();
  feed(s, {255, 254, 0, 255, 252, 0, 255, 253, 44});
  take_output(s);
  EXPECT_FALSE(s.binary_send());
  s.send_data('\r');
  EXPECT_EQ(take_output(s), (Bytes{13, 0}));
  feed(s, {'O', 'K', 13, 0, 10});
  EXPECT_EQ(take_input(s), "OK\r\n");
}

TEST(Rfc2217Session, DtrAndRtsGoOutAsSetControl) {
  Rfc2217Session s = agreed_session();
  EXPECT_TRUE(s.set_modem_control(false, false));
  EXPECT_EQ(take_output(s), concat({com({5, 9}), com({5, 12})}));
  EXPECT_TRUE(s.set_modem_control(true, true));
  EXPECT_EQ(take_output(s), concat({com({5, 8}), com({5, 11})}));
}

// A lost carrier drops the text still queued for the server; its commands stay, whole and
// in order, also one the socket has taken the first bytes of already.
TEST(Rfc2217Session, DroppingQueuedDataKeepsTheCommandsInOrder) {
  Rfc2217Session s = agreed_session();
  EXPECT_TRUE(s.set_modem_control(false, false));
  for (int b : {int{'a'}, int{'t'}, 0xFF, int{'\r'}})
    EXPECT_TRUE(s.send_data(static_cast<std::uint8_t>(b)));
  EXPECT_TRUE(s.set_modem_control(true, true));
  EXPECT_TRUE(s.send_data('x'));
  s.output().drop_front(2);  // the start of the first command went out
  s.drop_queued_data();
  const Bytes first = com({5, 9});
  EXPECT_EQ(take_output(s), concat({Bytes(first.begin() + 2, first.end()), com({5, 12}),
                                    com({5, 8}), com({5, 11})}));
  EXPECT_TRUE(s.send_data('y'));  // data sent afterwards goes out as before
  EXPECT_EQ(take_output(s), Bytes{'y'});
}

// The door's hang-up with an output queue the server has not taken yet: DTR and RTS go in
// whole, after what was queued before, or not at all (the line then waits for room and
// asks again). Half a command would leave the server's telnet parser mid-subnegotiation.
TEST(Rfc2217Session, DtrAndRtsBehindANearlyFullQueueGoInWholeOrNotAtAll) {
  const Bytes off = concat({com({5, 9}), com({5, 12})});
  ASSERT_EQ(off.size(), Rfc2217Session::kModemControlSize);
  for (std::size_t room : {0u, 1u, 6u, 7u, 13u, 14u, 15u, 16u}) {
    Rfc2217Session s = agreed_session();
    Bytes queued;
    while (s.output().room() > room) {
      auto b = static_cast<std::uint8_t>('a' + queued.size() % 26);
      ASSERT_TRUE(s.send_data(b));
      queued.push_back(b);
    }
    const bool fits = room >= off.size();
    EXPECT_EQ(s.set_modem_control(false, false), fits) << "room " << room;
    Bytes expected = fits ? concat({queued, off}) : queued;
    Bytes out = take_output(s);
    EXPECT_EQ(out, expected) << "room " << room;
    // Once the server has taken the queue, the same request goes out exactly.
    if (!fits) {
      EXPECT_TRUE(s.set_modem_control(false, false));
      EXPECT_EQ(take_output(s), off) << "room " << room;
    }
    EXPECT_TRUE(s.set_modem_control(true, true));
    EXPECT_EQ(take_output(s), concat({com({5, 8}), com({5, 11})})) << "room " << room;
  }
}

// The carrier is only ever what the server last reported: switching DTR changes nothing by
// itself, and a report split over reads or among data bytes still counts.
TEST(Rfc2217Session, TheCarrierFollowsTheServerThroughAHangUp) {
  Rfc2217Session s = agreed_session();
  feed(s, com({107, 0x88}));
  ASSERT_EQ(s.carrier(), true);
  s.set_modem_control(false, false);
  EXPECT_EQ(s.carrier(), true);  // not yet reported
  Bytes report = concat({{'b', 'y', 'e'}, com({107, 0x08}), {'!'}});
  for (std::size_t i = 0; i < report.size(); ++i) {
    feed(s, {report[i]});
    EXPECT_EQ(s.carrier(), i + 2 < report.size()) << "after byte " << i;
  }
  s.set_modem_control(true, true);
  EXPECT_EQ(s.carrier(), false);  // raising DTR calls nobody
  feed(s, concat({com({107, 0x88}), {'C'}}));
  EXPECT_EQ(s.carrier(), true);
  EXPECT_EQ(take_input(s), "bye!C");
}

// A server that keeps offering options while the door's replies pile up: as long as the
// door reads no more than receive_room(), every offer is answered whole, whichever way the
// reads cut the offers apart.
TEST(Rfc2217Session, ReadingWithinTheReceiveRoomLosesNoReply) {
  for (std::size_t drain : {1u, 2u, 3u, 100u}) {
    Rfc2217Session s = agreed_session();
    const std::size_t offers = 6000;
    Bytes flood;
    for (std::size_t i = 0; i < offers; ++i) flood.insert(flood.end(), {255, 251, 24});
    std::vector<std::uint8_t> raw(flood.begin(), flood.end());
    Bytes answered;
    std::size_t at = 0;
    for (int round = 0; at < raw.size() && round < 1'000'000; ++round) {
      std::size_t n = std::min({s.receive_room(), raw.size() - at, std::size_t{512}});
      s.receive(raw.data() + at, n);
      at += n;
      for (std::size_t k = 0; k < drain && !s.output().empty(); ++k)
        answered.push_back(s.output().pop());
    }
    Bytes rest = take_output(s);
    answered.insert(answered.end(), rest.begin(), rest.end());
    ASSERT_EQ(at, raw.size()) << "drain " << drain;
    ASSERT_EQ(answered.size(), 3 * offers) << "drain " << drain;
    for (std::size_t i = 0; i < answered.size(); i += 3)
      ASSERT_EQ((Bytes{answered[i], answered[i + 1], answered[i + 2]}), (Bytes{255, 254, 24}))
          << "drain " << drain << ", reply " << i / 3;
  }
}

// Reads the way the line does: never more than receive_room(); when that is nothing, the
// server takes one queued byte. Every byte the session sends ends up in *sent, in order.
void feed_within_room(Rfc2217Session& s, const Bytes& bytes, Bytes* sent) {
  for (int b : bytes) {
    for (int guard = 0; s.receive_room() == 0 && guard < 100'000; ++guard) {
      ASSERT_FALSE(s.output().empty()) << "no room to read and nothing to send";
      sent->push_back(s.output().pop());
    }
    std::uint8_t raw = static_cast<std::uint8_t>(b);
    s.receive(&raw, 1);
  }
}

void fill_output_to_room(Rfc2217Session& s, std::size_t room) {
  while (s.output().room() > room) ASSERT_TRUE(s.send_data('x'));
}

// A negotiation split across reads while the queue fills up in between: IAC arrives, the
// door queues data until 2 bytes are free, then DO 0x20 arrives. Its 3-byte WONT must still
// go out, right after the data queued before it.
TEST(Rfc2217Session, AReplyToANegotiationSplitAcrossReadsIsSentWhateverTheQueue) {
  Rfc2217Session s = agreed_session();
  Bytes sent;
  feed_within_room(s, {255}, &sent);
  fill_output_to_room(s, 2);
  feed_within_room(s, {253, 0x20}, &sent);
  Bytes rest = take_output(s);
  sent.insert(sent.end(), rest.begin(), rest.end());
  ASSERT_EQ(sent.size(), Rfc2217Session::kOutputCapacity - 2 + 3);
  EXPECT_TRUE(std::all_of(sent.begin(), sent.end() - 3, [](int b) { return b == 'x'; }));
  EXPECT_EQ(Bytes(sent.end() - 3, sent.end()), (Bytes{255, 252, 0x20}));
}

// The settings go out whole when the server agrees to COM-port control behind a queue that
// is nearly full, whatever the room left when its DO arrives.
TEST(Rfc2217Session, TheSettingsGoOutWholeBehindANearlyFullQueue) {
  const Bytes settings = concat({com({1, 0, 0, 0, 0}), com({2, 8}), com({3, 1}), com({4, 1}),
                                 com({5, 3}), com({10, 0}), com({11, 0x88}), com({7})});
  for (std::size_t room : {0u, 1u, 2u, 3u, 10u, 57u, 58u, 60u, 61u, 62u}) {
    Rfc2217Session s;
    s.begin();
    take_output(s);
    Bytes sent;
    feed_within_room(s, {255, 251, 0, 255}, &sent);  // WILL BINARY answered, IAC pending
    fill_output_to_room(s, room);
    feed_within_room(s, {253, 44, 255, 253, 0}, &sent);
    Bytes rest = take_output(s);
    sent.insert(sent.end(), rest.begin(), rest.end());
    EXPECT_TRUE(s.com_port_ready()) << "room " << room;
    auto it = std::search(sent.begin(), sent.end(), settings.begin(), settings.end());
    ASSERT_NE(it, sent.end()) << "room " << room;
    EXPECT_EQ(Bytes(it + static_cast<std::ptrdiff_t>(settings.size()), sent.end()), Bytes{})
        << "room " << room;  // DO BINARY confirms our request: no answer
    EXPECT_EQ(sent.size(), (Rfc2217Session::kOutputCapacity - room) + settings.size())
        << "room " << room;
  }
}

TEST(Rfc2217Session, PurgeDropsBufferedInputAndWhatArrivesBeforeTheServerConfirms) {
  Rfc2217Session s = agreed_session();
  feed(s, {'o', 'l', 'd'});
  EXPECT_TRUE(s.purge_input());
  EXPECT_TRUE(s.input().empty());
  EXPECT_EQ(take_output(s), com({12, 1}));
  EXPECT_TRUE(s.purge_waiting());
  feed(s, concat({{'l', 'a', 't', 'e'}, com({112, 1}), {'n', 'e', 'w'}}));
  EXPECT_FALSE(s.purge_waiting());
  EXPECT_EQ(take_input(s), "new");
  // A server that never confirms: the line gives up waiting and data flows again.
  s.purge_input();
  s.stop_purge_wait();
  feed(s, {'z'});
  EXPECT_EQ(take_input(s), "z");
}

TEST(Rfc2217Session, SuspendAndResumeFromTheServer) {
  Rfc2217Session s = agreed_session();
  feed(s, com({108}));
  EXPECT_TRUE(s.suspended());
  feed(s, com({109}));
  EXPECT_FALSE(s.suspended());
}

TEST(Rfc2217Session, TheSpeedReportIsReadBigEndian) {
  Rfc2217Session s = agreed_session();
  feed(s, com({101, 0, 0, 0x09, 0x60}));
  EXPECT_EQ(s.baud_rate(), 2400u);
  feed(s, com({101, 0, 0x01, 0xC2, 0}));
  EXPECT_EQ(s.baud_rate(), 115200u);
}

TEST(Rfc2217Session, AFloodFromTheServerStaysInsideTheBuffers) {
  Rfc2217Session s = agreed_session();
  Bytes flood(20000, 'x');
  feed(s, flood);
  EXPECT_EQ(s.input().size(), Rfc2217Session::kInputCapacity);
  Bytes offers;
  for (int i = 0; i < 5000; ++i) offers.insert(offers.end(), {255, 251, 24});
  feed(s, offers);
  EXPECT_LE(s.output().size(), Rfc2217Session::kOutputCapacity);
}

struct AddressCase {
  const char* text;
  bool ok;
  const char* host;
  const char* port;
};

TEST(NetworkAddress, HostAndPortForms) {
  const AddressCase cases[] = {
      {"127.0.0.1:2217", true, "127.0.0.1", "2217"},
      {"modems.example:7000", true, "modems.example", "7000"},
      {"[::1]:2217", true, "::1", "2217"},
      {"[fe80::1%eth0]:1", true, "fe80::1%eth0", "1"},
      {"::1:2217", false, "", ""},
      {"127.0.0.1", false, "", ""},
      {":2217", false, "", ""},
      {"host:", false, "", ""},
      {"host:0", false, "", ""},
      {"host:65536", false, "", ""},
      {"host:12ab", false, "", ""},
      {"host:123456789012345678901234567890", false, "", ""},
      {"[::1]2217", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    NetworkAddress a;
    std::string why;
    EXPECT_EQ(parse_network_address(c.text, &a, &why), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(a.host, c.host) << c.text;
      EXPECT_EQ(a.port, c.port) << c.text;
    } else {
      EXPECT_FALSE(why.empty()) << c.text;
    }
  }
}

}  // namespace
}  // namespace rv
