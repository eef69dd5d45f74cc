// The caller's telnet connection as bytes: what the door reads of what the client sends, and
// what goes on the wire for what the door sends.
#include "common/protocol/telnet_caller_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Hands the whole wire to one receive call, then empties the input queue, so the result holds just
// the keys this call produced. The session keeps its place in a half-finished sequence between
// calls, which lets a test call this repeatedly on one session.
Bytes read_all(TelnetCallerSession& s, const Bytes& wire) {
  s.receive(wire.data(), wire.size());
  Bytes out;
  while (!s.input().empty()) out.push_back(s.input().pop());
  return out;
}

// Each byte must be accepted, so data has to fit the output room. With finish left true, a CR
// still held at the end is flushed as CR NUL; with false it stays held in the session and is
// missing from the result.
Bytes wire_of(TelnetCallerSession& s, const Bytes& data, bool finish = true) {
  for (std::uint8_t b : data) EXPECT_TRUE(s.send_data(b));
  if (finish) s.finish_pending();
  Bytes out;
  while (!s.output().empty()) out.push_back(s.output().pop());
  return out;
}

TEST(TelnetCallerSession, InputLosesCommandsAndKeepsEnterAsOneCr) {
  // A CR takes the LF or NUL after it along, so Enter reads as one CR whichever form the client
  // sends. Only one byte is taken: in CR NUL LF the NUL completes the Enter and the LF is a
  // separate key.
  struct Case {
    const char* what;
    Bytes wire;
    Bytes keys;
  } cases[] = {
      {"plain keys", {'1', '2', '3'}, {'1', '2', '3'}},
      {"Enter as CR LF", {'7', '\r', '\n'}, {'7', '\r'}},
      {"Enter as CR NUL", {'7', '\r', 0}, {'7', '\r'}},
      {"two Enters as CR NUL then CR LF", {'\r', 0, '\r', '\n'}, {'\r', '\r'}},
      {"a lone LF is a key", {'a', '\n'}, {'a', '\n'}},
      {"LF after CR NUL is a key of its own", {'\r', 0, '\n'}, {'\r', '\n'}},
      {"escaped 0xFF is one data byte", {0xFF, 0xFF, 'x'}, {0xFF, 'x'}},
      {"negotiations are not keys", {255, 251, 31, 'y', 255, 253, 1, 255, 254, 3}, {'y'}},
      {"sub-negotiation (window size) is not keys",
       {255, 250, 31, 0, 80, 0, 24, 255, 240, 'z'},
       {'z'}},
      {"other commands (AYT, NOP) are not keys", {255, 246, 'q', 255, 241}, {'q'}},
  };
  for (const Case& c : cases) {
    TelnetCallerSession s;
    EXPECT_EQ(read_all(s, c.wire), c.keys) << c.what;
    EXPECT_TRUE(s.output().empty()) << c.what << ": the door answers no negotiation";
  }
}

TEST(TelnetCallerSession, ByteBoundariesDoNotMatter) {
  // The negotiation 255 251 24 sits between the CR and its LF, yet the LF still belongs to that
  // Enter and is swallowed. The doubled 255 gives one 0xFF and the sub-negotiation gives nothing,
  // which leaves four keys.
  const Bytes wire = {'a', '\r', 255, 251, 24, '\n', 255, 255, 255, 250, 24, 0, 'x', 255, 240, 'b'};
  TelnetCallerSession whole;
  TelnetCallerSession split;
  Bytes one_by_one;
  for (std::uint8_t b : wire) {
    // The same session takes every byte, because the state of a split command has to survive from
    // one call to the next.
    Bytes got = read_all(split, {b});
    one_by_one.insert(one_by_one.end(), got.begin(), got.end());
  }
  EXPECT_EQ(read_all(whole, wire), one_by_one);
  EXPECT_EQ(one_by_one, (Bytes{'a', '\r', 0xFF, 'b'}));
}

TEST(TelnetCallerSession, OutputEscapesIacAndBareCr) {
  // What follows a CR decides its form: before LF it goes out unchanged, otherwise a NUL is added.
  // CR then 0xFF therefore takes four bytes, 13 0 255 255.
  struct Case {
    const char* what;
    Bytes data;
    Bytes wire;
  } cases[] = {
      {"plain text", {'H', 'i'}, {'H', 'i'}},
      {"CR LF stays CR LF", {'a', '\r', '\n', 'b'}, {'a', '\r', '\n', 'b'}},
      {"bare CR before text is CR NUL", {'\r', 'x'}, {'\r', 0, 'x'}},
      {"bare CR at the end is CR NUL", {'x', '\r'}, {'x', '\r', 0}},
      {"CR CR LF", {'\r', '\r', '\n'}, {'\r', 0, '\r', '\n'}},
      {"0xFF is doubled", {0xFF}, {0xFF, 0xFF}},
      {"CR then 0xFF", {'\r', 0xFF}, {'\r', 0, 0xFF, 0xFF}},
      {"LF alone stays", {'\n'}, {'\n'}},
  };
  for (const Case& c : cases) {
    TelnetCallerSession s;
    EXPECT_EQ(wire_of(s, c.data), c.wire) << c.what;
  }
}

TEST(TelnetCallerSession, HeldCrWaitsForTheNextByteUntilFinished) {
  TelnetCallerSession s;
  // Without the flush only the 'a' is out, since the session can't yet tell CR LF from a bare CR.
  // The LF sent next settles it, and no NUL is added.
  EXPECT_EQ(wire_of(s, {'a', '\r'}, false), (Bytes{'a'}));
  EXPECT_EQ(wire_of(s, {'\n'}), (Bytes{'\r', '\n'}));
}

TEST(TelnetCallerSession, FullOutputRefusesAndNeverOverflows) {
  TelnetCallerSession s;
  std::size_t taken = 0;
  while (s.send_data(0xFF)) ++taken;
  // Each accepted 0xFF takes two bytes, so an odd size would mean that an escape pair had been
  // split or a refused byte had left something behind.
  EXPECT_EQ(taken * 2, s.output().size());
  EXPECT_LE(s.output().size(), TelnetCallerSession::kOutputCapacity);
  EXPECT_FALSE(s.can_send());
  // Making room lets a CR in again. It may need two bytes, CR and NUL, and the flush must still
  // stay within the capacity.
  s.output().drop_front(8);
  EXPECT_TRUE(s.send_data('\r'));
  s.finish_pending();
  EXPECT_LE(s.output().size(), TelnetCallerSession::kOutputCapacity);
}

TEST(TelnetCallerSession, InputBeyondItsRoomIsDroppedNotOverflowed) {
  TelnetCallerSession s;
  Bytes flood(TelnetCallerSession::kInputCapacity + 100, 'k');
  // Nothing is popped here, so the queue fills up and the last 100 keys are lost. A receive room
  // of zero is how the session reports that it is full.
  s.receive(flood.data(), flood.size());
  EXPECT_EQ(s.input().size(), TelnetCallerSession::kInputCapacity);
  EXPECT_EQ(s.receive_room(), 0u);
}

}  // namespace
}  // namespace rv
