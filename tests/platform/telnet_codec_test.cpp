// The telnet layer byte by byte: escaping, the decoder's states, and option answers.
#include "common/protocol/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rv::telnet {
namespace {

// Widens each byte to int, so expected replies can be written as decimal numbers beside the
// command constants. An empty list means that nothing is to be sent.
std::vector<int> bytes_of(const Bytes& b) {
  return {b.begin(), b.end()};
}

// Feeds a byte string and describes every event: "d41" data, "n251,44" negotiation,
// "s44,107,128" sub-negotiation, "c241" other command.
std::vector<std::string> decode(Decoder& d, const std::vector<int>& in) {
  // The decoder comes from the caller and keeps its state, so a sequence begun in one call can be
  // completed in the next.
  std::vector<std::string> out;
  for (int b : in) {
    Event e = d.feed(static_cast<std::uint8_t>(b));
    switch (e.kind) {
      case Event::Kind::data:
        out.push_back("d" + std::to_string(e.byte));
        break;
      case Event::Kind::negotiation:
        out.push_back("n" + std::to_string(e.byte) + "," + std::to_string(e.option));
        break;
      case Event::Kind::subnegotiation: {
        std::string s = "s";
        // The value lives in the decoder, not in the event, so it is read here before the next
        // byte is fed. Its first byte is the option code, as the 44 in "s44,107,128".
        for (std::size_t i = 0; i < d.sub_size(); ++i)
          s += (i ? "," : "") + std::to_string(d.sub_data()[i]);
        out.push_back(s);
        break;
      }
      case Event::Kind::command:
        out.push_back("c" + std::to_string(e.byte));
        break;
      // Bytes that only move the decoder along, such as an opening 255, add nothing to the list,
      // so there can be fewer events than bytes.
      case Event::Kind::none:
        break;
    }
  }
  return out;
}

TEST(TelnetEncode, DataEscapesIacAndPadsCrOutsideBinary) {
  // The second argument tells whether binary mode is on. It changes only the CR, which gets a NUL
  // after it in text mode; 0xFF is doubled in both modes, and a NUL sent as data stays a single
  // byte.
  EXPECT_EQ(bytes_of(encode_data('A', true)), (std::vector<int>{65}));
  EXPECT_EQ(bytes_of(encode_data(0xFF, true)), (std::vector<int>{255, 255}));
  EXPECT_EQ(bytes_of(encode_data(0xFF, false)), (std::vector<int>{255, 255}));
  EXPECT_EQ(bytes_of(encode_data('\r', true)), (std::vector<int>{13}));
  EXPECT_EQ(bytes_of(encode_data('\r', false)), (std::vector<int>{13, 0}));
  EXPECT_EQ(bytes_of(encode_data(0, false)), (std::vector<int>{0}));
}

TEST(TelnetEncode, SubnegotiationDoublesEveryIacInItsValue) {
  const std::uint8_t speed[5] = {1, 0, 0, 0xFF, 0x10};
  // The framing is 255 250 44 in front and 255 240 behind. Between them the five value bytes
  // become six, because the 0xFF is doubled; undoubled, it would read as the start of a command.
  EXPECT_EQ(bytes_of(encode_subnegotiation(44, speed, 5)),
            (std::vector<int>{255, 250, 44, 1, 0, 0, 255, 255, 16, 255, 240}));
  const std::uint8_t all_iac[8] = {255, 255, 255, 255, 255, 255, 255, 255};
  Bytes b = encode_subnegotiation(44, all_iac, 8);
  // The worst case for eight value bytes: 3 bytes of opening, 16 of doubled value and 2 of
  // closing, 21 in all. The fixed room in Bytes must hold at least that.
  EXPECT_EQ(b.n, 3u + 16u + 2u);
}

TEST(TelnetDecode, SplitsDataCommandsNegotiationsAndSubnegotiations) {
  Decoder d;
  d.set_binary(true);
  EXPECT_EQ(
      decode(d, {65, 255, 255, 66, 255, 241, 255, 251, 44, 255, 250, 44, 107, 128, 255, 240, 67}),
      (std::vector<std::string>{"d65", "d255", "d66", "c241", "n251,44", "s44,107,128", "d67"}));
}

TEST(TelnetDecode, IacInsideSubnegotiationIsOneByteOfTheValue) {
  Decoder d;
  // The first 255 255 is one value byte and the 255 240 after it closes the value. Taking the
  // bytes in other pairs would end the value at the wrong place.
  EXPECT_EQ(decode(d, {255, 250, 44, 101, 0, 0, 255, 255, 255, 240}),
            (std::vector<std::string>{"s44,101,0,0,255"}));
}

TEST(TelnetDecode, ByteBoundariesDoNotMatter) {
  // The same stream fed in one go or byte by byte gives the same events (the decoder
  // keeps its state between bytes).
  std::vector<int> in = {255, 250, 44, 107, 136, 255, 240, 255, 255, 13, 0, 10};
  // Fed singly, the stream is cut inside the sub-negotiation, the doubled 255 and the CR NUL pair.
  // Neither decoder is set to binary, so the NUL after the CR disappears while the LF stays.
  Decoder whole;
  Decoder parts;
  std::vector<std::string> a = decode(whole, in);
  std::vector<std::string> b;
  for (int x : in)
    for (auto& e : decode(parts, {x})) b.push_back(e);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, (std::vector<std::string>{"s44,107,136", "d255", "d13", "d10"}));
}

TEST(TelnetDecode, CrNulIsACrOnlyOutsideBinary) {
  Decoder text;
  // Only a NUL directly after a CR is dropped. CR LF stays two data bytes at this level, and a CR
  // before 'A' is passed on at once.
  EXPECT_EQ(decode(text, {13, 0, 13, 10, 13, 65}),
            (std::vector<std::string>{"d13", "d13", "d10", "d13", "d65"}));
  Decoder binary;
  binary.set_binary(true);
  EXPECT_EQ(decode(binary, {13, 0}), (std::vector<std::string>{"d13", "d0"}));
}

TEST(TelnetDecode, AnOverlongSubnegotiationIsCutNotOverrun) {
  Decoder d;
  std::vector<int> in = {255, 250, 44, 0};
  for (int i = 0; i < 1000; ++i) in.push_back('x');
  in.push_back(255);
  in.push_back(240);
  in.push_back('A');
  auto events = decode(d, in);
  // The cut value still counts as one event, followed by the 'A'. The surplus bytes must not show
  // up as data, and the check has to stop the test here because events[1] is read below.
  ASSERT_EQ(events.size(), 2u);
  // These are read after the 'A' was fed, so a plain data byte leaves the stored value and its
  // truncated mark in place.
  EXPECT_EQ(d.sub_size(), Decoder::kSubCapacity);
  EXPECT_TRUE(d.truncated());
  EXPECT_EQ(events[1], "d65");
}

TEST(TelnetDecode, ASubnegotiationCutShortByACommandIsDropped) {
  Decoder d;
  d.set_binary(true);
  // The 255 253 arrives where only a doubled 255 or the closing 240 would fit. The gathered 44 107
  // is thrown away, the new command is reported in full as "n253,1", and 65 is data again.
  EXPECT_EQ(decode(d, {255, 250, 44, 107, 255, 253, 1, 65}),
            (std::vector<std::string>{"n253,1", "d65"}));
}

TEST(TelnetNegotiator, RefusesWhatItDoesNotKnow) {
  Negotiator n;
  // No option was accepted beforehand, so each offer is declined in kind: DO gets WONT, WILL gets
  // DONT.
  EXPECT_EQ(bytes_of(n.receive(kDo, kOptEcho)), (std::vector<int>{255, kWont, 1}));
  EXPECT_EQ(bytes_of(n.receive(kWill, 24)), (std::vector<int>{255, kDont, 24}));
  // Refusals of a mode that is off are not answered.
  EXPECT_TRUE(bytes_of(n.receive(kWont, 24)).empty());
  EXPECT_TRUE(bytes_of(n.receive(kDont, kOptEcho)).empty());
}

TEST(TelnetNegotiator, AnswersOnlyChangesSoNoLoopCanStart) {
  Negotiator n;
  // Local and remote are separate permissions for the same option: local answers DO and DONT,
  // remote answers WILL and WONT. Both must be given before the exchange, or the offers below
  // would be refused.
  n.accept_local(kOptBinary);
  n.accept_remote(kOptBinary);
  // Our request, then the grant: no answer to the grant.
  EXPECT_EQ(bytes_of(n.request_local(kOptBinary)), (std::vector<int>{255, kWill, 0}));
  // The first request is still waiting for its answer, so repeating it sends nothing.
  EXPECT_TRUE(bytes_of(n.request_local(kOptBinary)).empty());
  EXPECT_TRUE(bytes_of(n.receive(kDo, kOptBinary)).empty());
  EXPECT_EQ(n.local(kOptBinary), Negotiator::State::yes);
  EXPECT_TRUE(bytes_of(n.receive(kDo, kOptBinary)).empty());
  // The other end offers on its own: agree once.
  EXPECT_EQ(bytes_of(n.receive(kWill, kOptBinary)), (std::vector<int>{255, kDo, 0}));
  EXPECT_TRUE(bytes_of(n.receive(kWill, kOptBinary)).empty());
  // Switching off is acknowledged once.
  EXPECT_EQ(bytes_of(n.receive(kWont, kOptBinary)), (std::vector<int>{255, kDont, 0}));
  EXPECT_TRUE(bytes_of(n.receive(kWont, kOptBinary)).empty());
  // The WONT above switched off only the remote side. The local side was still on, which is why
  // this DONT is a change and gets its one acknowledgement.
  EXPECT_EQ(bytes_of(n.receive(kDont, kOptBinary)), (std::vector<int>{255, kWont, 0}));
  EXPECT_EQ(n.local(kOptBinary), Negotiator::State::no);
}

TEST(TelnetNegotiator, ARefusedRequestIsNotAnswered) {
  Negotiator n;
  n.accept_remote(kOptBinary);
  EXPECT_EQ(bytes_of(n.request_remote(kOptBinary)), (std::vector<int>{255, kDo, 0}));
  // Here the WONT answers our own DO, so it ends the request silently. In the test above the mode
  // was already on, and the same WONT had to be acknowledged.
  EXPECT_TRUE(bytes_of(n.receive(kWont, kOptBinary)).empty());
  EXPECT_EQ(n.remote(kOptBinary), Negotiator::State::no);
}

}  // namespace
}  // namespace rv::telnet
