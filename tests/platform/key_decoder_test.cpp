// Decoding a terminal's key bytes into PC keys: the table of sequences, the ESC time-out,
// stalled and split sequences, a full queue.
#include "common/protocol/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace rv {
namespace {

using Keys = std::vector<Key>;

// Takes an int so that the table can mix character literals with codes above 127, such as 0xE9,
// without a cast at each entry.
Key ch(int c) {
  return Key::ch(static_cast<std::uint8_t>(c));
}
// Extended codes are numbered apart from characters: ext(72) is the up arrow, while ch(72) is the
// letter H.
Key ext(int s) {
  return Key::ext(static_cast<std::uint8_t>(s));
}

// Empties the queue in order but does not move time on, so an unfinished sequence stays pending in
// the decoder.
Keys drain(KeyDecoder& d) {
  Keys out;
  while (d.has_key()) out.push_back(d.next_key());
  return out;
}

// Keys are compared as text so that a failure prints readable lists. The prefix keeps apart equal
// codes of different kinds: the up arrow gives "ext:72 ", H gives "ch:72 ", and no keys give an
// empty string.
std::string show(const Keys& keys) {
  std::string s;
  for (const Key& k : keys) s += (k.is_extended() ? "ext:" : "ch:") + std::to_string(k.code) + " ";
  return s;
}

struct Case {
  const char* name;
  std::string bytes;
  Keys keys;           // what the bytes give, all read at one moment
  // Also set where the decoder is left waiting but no key ever comes, as for ESC [ alone.
  bool waits = false;  // the last key comes only after the timeout
};

// In the rows for swallowed input, the trailing x shows where the sequence ended: it must come out
// as a plain character, neither eaten nor preceded by leftovers. Some literals are split because a
// hex escape takes in every hex digit that follows, so "\xe9" and "a" in one literal would be read
// as a single number. The row with a NUL passes its length, or the string would stop after the
// first letter.
const Case kCases[] = {
    // Characters.
    {"letters", "aZ", {ch('a'), ch('Z')}},
    {"semicolon is a character, not F1", ";", {ch(';')}},
    {"ctrl keys pass", "\x01\x09\x1a", {ch(1), ch(9), ch(26)}},
    {"CR is Enter", "\r", {ch(13)}},
    {"LF is Enter", "\n", {ch(13)}},
    {"CR LF is one Enter", "\r\n", {ch(13)}},
    {"two Enters", "\r\r", {ch(13), ch(13)}},
    {"DEL is Backspace", "\x7f", {ch(8)}},
    {"BS is Backspace", "\x08", {ch(8)}},
    {"NUL is dropped", std::string("a\0b", 3), {ch('a'), ch('b')}},
    {"UTF-8 e acute", "\xc3\xa9", {ch(0x82)}},
    {"UTF-8 sharp s", "\xc3\x9f", {ch(0xE1)}},
    {"UTF-8 box drawing", "\xe2\x95\x94", {ch(0xC9)}},
    {"UTF-8 without PC glyph dropped",
     "\xe2\x82\xac"
     "x",
     {ch('x')}},
    {"UTF-8 four bytes dropped",
     "\xf0\x9f\x98\x80"
     "x",
     {ch('x')}},
    {"UTF-8 smiley is not Ctrl-A", "\xe2\x98\xba", {}},
    {"raw high byte", "\x82", {ch(0x82)}},
    {"raw 255", "\xff", {ch(255)}},
    {"broken UTF-8 passes as bytes",
     "\xe9"
     "a",
     {ch(0xE9), ch('a')}},
    {"overlong UTF-8 passes as bytes", "\xe0\x80\x80", {ch(0xE0), ch(0x80), ch(0x80)}},
    {"lone lead byte waits", "\xc3", {ch(0xC3)}, true},
    // xterm.
    {"xterm F1", "\x1bOP", {ext(59)}},
    {"xterm F2", "\x1bOQ", {ext(60)}},
    {"xterm F3", "\x1bOR", {ext(61)}},
    {"xterm F4", "\x1bOS", {ext(62)}},
    {"xterm F5", "\x1b[15~", {ext(63)}},
    {"xterm F6", "\x1b[17~", {ext(64)}},
    {"xterm F7", "\x1b[18~", {ext(65)}},
    {"xterm F8", "\x1b[19~", {ext(66)}},
    {"xterm F9", "\x1b[20~", {ext(67)}},
    {"xterm F10", "\x1b[21~", {ext(68)}},
    {"vt220 F1", "\x1b[11~", {ext(59)}},
    {"xterm up", "\x1b[A", {ext(72)}},
    {"xterm down", "\x1b[B", {ext(80)}},
    {"xterm right", "\x1b[C", {ext(77)}},
    {"xterm left", "\x1b[D", {ext(75)}},
    {"application up", "\x1bOA", {ext(72)}},
    {"xterm home", "\x1b[H", {ext(71)}},
    {"xterm end", "\x1b[F", {ext(79)}},
    {"application home", "\x1bOH", {ext(71)}},
    {"application end", "\x1bOF", {ext(79)}},
    {"insert", "\x1b[2~", {ext(82)}},
    {"delete", "\x1b[3~", {ext(83)}},
    {"page up", "\x1b[5~", {ext(73)}},
    {"page down", "\x1b[6~", {ext(81)}},
    {"ctrl up is up", "\x1b[1;5A", {ext(72)}},
    {"shift F1 is F1", "\x1b[1;2P", {ext(59)}},
    {"ctrl F5 is F5", "\x1b[15;5~", {ext(63)}},
    {"ctrl page down", "\x1b[6;5~", {ext(81)}},
    {"keypad Enter", "\x1bOM", {ch(13)}},
    {"keypad digit", "\x1bOq", {ch('1')}},
    // Linux console.
    {"linux F1", "\x1b[[A", {ext(59)}},
    {"linux F5", "\x1b[[E", {ext(63)}},
    {"linux home", "\x1b[1~", {ext(71)}},
    {"linux end", "\x1b[4~", {ext(79)}},
    // rxvt.
    {"rxvt home", "\x1b[7~", {ext(71)}},
    {"rxvt end", "\x1b[8~", {ext(79)}},
    {"rxvt shift home", "\x1b[7$", {ext(71)}},
    {"rxvt ctrl page up", "\x1b[5^", {ext(73)}},
    {"rxvt shift up", "\x1b[a", {ext(72)}},
    // Alt.
    {"alt x", "\x1bx", {ext(45)}},
    {"alt Q", "\x1bQ", {ext(16)}},
    {"alt 1",
     "\x1b"
     "1",
     {ext(120)}},
    {"alt punctuation dropped", "\x1b;x", {ch('x')}},
    // Unknown sequences are swallowed whole.
    {"F12 has its own code", "\x1b[24~", {ext(134)}},
    {"unknown tilde", "\x1b[99~x", {ch('x')}},
    {"huge number", "\x1b[99999999999999999999~x", {ch('x')}},
    {"many parameters", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18A", {ext(72)}},
    {"cursor report", "\x1b[24;80Rx", {ch('x')}},
    {"private report", "\x1b[?1;2cx", {ch('x')}},
    {"mouse sgr", "\x1b[<0;10;5Mx", {ch('x')}},
    {"focus in", "\x1b[Ix", {ch('x')}},
    {"unknown ss3", "\x1bOzx", {ch('x')}},
    {"intermediate byte", "\x1b[1 qx", {ch('x')}},
    {"linux unknown", "\x1b[[Zx", {ch('x')}},
    {"sequence cut by CR", "\x1b[1\r", {ch(13)}},
    {"sequence cut by ESC", "\x1b[1\x1b[B", {ext(80)}},
    // ESC itself.
    {"lone ESC waits", "\x1b", {ch(27)}, true},
    {"two ESCs", "\x1b\x1b", {ch(27), ch(27)}, true},
    {"ESC then CR", "\x1b\r", {ch(27), ch(13)}},
    {"ESC O alone is alt O", "\x1bO", {ext(24)}, true},
    {"ESC [ alone dropped", "\x1b[", {}, true},
};

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, Decodes) {
  const Case& c = GetParam();
  KeyDecoder d;
  for (char b : c.bytes) d.feed(static_cast<std::uint8_t>(b), 1000);
  Keys at_once = drain(d);
  // Checked before time moves on: only the rows marked as waiting may leave the decoder unsettled.
  EXPECT_EQ(d.pending(), c.waits);
  // One step of the longer limit has to settle a lone ESC as well as a stalled sequence.
  d.expire(1000 + KeyDecoder::kSequenceTimeoutMs);
  Keys later = drain(d);
  EXPECT_FALSE(d.pending());
  Keys all = at_once;
  all.insert(all.end(), later.begin(), later.end());
  EXPECT_EQ(show(all), show(c.keys));
  // The joined list above would also match if a key came late, so rows that do not wait must yield
  // nothing after the timeout.
  if (!c.waits) {
    EXPECT_TRUE(later.empty()) << show(later);
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, KeyDecoderTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           std::string n;
                           // Test names may hold only letters, digits and underscores, so "CR LF
                           // is one Enter" becomes CR_LF_is_one_Enter. Names must still differ
                           // after this replacement, so two rows may not differ in punctuation
                           // alone.
                           for (char c : std::string(param_info.param.name))
                             n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n;
                         });

// The limit is inclusive: one millisecond before it nothing comes, and exactly at it the ESC does.
// An idle decoder reports -1, meaning there is nothing to wait for.
TEST(KeyDecoder, LoneEscComesAfterTheTimeout) {
  KeyDecoder d;
  d.feed(27, 0);
  EXPECT_FALSE(d.has_key());
  EXPECT_EQ(d.ms_until_expiry(0), KeyDecoder::kEscTimeoutMs);
  EXPECT_EQ(d.ms_until_expiry(30), KeyDecoder::kEscTimeoutMs - 30);
  d.expire(KeyDecoder::kEscTimeoutMs - 1);
  EXPECT_FALSE(d.has_key());
  d.expire(KeyDecoder::kEscTimeoutMs);
  EXPECT_EQ(show(drain(d)), show({ch(27)}));
  EXPECT_EQ(d.ms_until_expiry(1000), -1);
}

TEST(KeyDecoder, EscThenCharacterAfterTheTimeoutIsTwoKeys) {
  KeyDecoder d;
  d.feed(27, 0);
  // Feeding a byte must first settle the overdue ESC by the byte's own time; otherwise the pair
  // would be taken as Alt-X, ext(45).
  d.feed('x', KeyDecoder::kEscTimeoutMs + 5);  // no expire() call in between
  EXPECT_EQ(show(drain(d)), show({ch(27), ch('x')}));
}

// At 200 ms the ESC has already been given out as a key, so the bracket opens nothing and the A
// stays a letter instead of completing an up arrow.
TEST(KeyDecoder, EscThenBracketAfterTheTimeoutIsNoSequence) {
  KeyDecoder d;
  d.feed(27, 0);
  d.feed('[', 200);
  d.feed('A', 200);
  EXPECT_EQ(show(drain(d)), show({ch(27), ch('['), ch('A')}));
}

// Only the byte straight after ESC is held to the short limit. Once the bracket has come, the
// longer one applies, so the tilde at 300 ms still completes F5 although a lone ESC would have
// expired by then.
TEST(KeyDecoder, SequenceSpreadOverReadsWithinTheTimeout) {
  KeyDecoder d;
  d.feed(27, 0);
  d.feed('[', 40);
  d.feed('1', 100);
  d.feed('5', 200);
  EXPECT_FALSE(d.has_key());
  d.feed('~', 300);
  EXPECT_EQ(show(drain(d)), show({ext(63)}));
}

TEST(KeyDecoder, StalledSequenceIsDroppedNotLeaked) {
  KeyDecoder d;
  d.feed(27, 0);
  d.feed('[', 0);
  d.feed('1', 0);
  EXPECT_EQ(d.ms_until_expiry(0), KeyDecoder::kSequenceTimeoutMs);
  // If the late bytes were still joined to the old ones, they would complete ESC [ 1 5 ~ and give
  // F5.
  d.feed('5', KeyDecoder::kSequenceTimeoutMs + 1);  // too late: '1' was dropped with ESC [
  d.feed('~', KeyDecoder::kSequenceTimeoutMs + 1);
  EXPECT_EQ(show(drain(d)), show({ch('5'), ch('~')}));
}

// The LF is swallowed only as the close companion of a CR. A second later it counts as a key press
// of its own, unlike the CR LF row in the table, where both arrive at one moment.
TEST(KeyDecoder, LfLongAfterCrIsAnotherEnter) {
  KeyDecoder d;
  d.feed('\r', 0);
  d.feed('\n', 1000);
  EXPECT_EQ(show(drain(d)), show({ch(13), ch(13)}));
}

TEST(KeyDecoder, FullQueueDropsKeysAndStaysSound) {
  KeyDecoder d;
  // Ten keys more than the queue holds; the surplus is dropped and the keys already stored are
  // kept.
  for (std::size_t i = 0; i < KeyDecoder::kMaxKeys + 10; ++i) d.feed('a', 0);
  EXPECT_EQ(d.room(), 0u);
  Keys keys = drain(d);
  EXPECT_EQ(keys.size(), KeyDecoder::kMaxKeys);
  // A key fed after draining must come out alone, which shows that the overflow did not upset the
  // queue's bookkeeping.
  d.feed('b', 0);
  EXPECT_EQ(show(drain(d)), show({ch('b')}));
}

TEST(KeyDecoder, EveryByteAfterEscNeverCrashesOrLeaksControls) {
  // Any two or three bytes after ESC settle into keys and leave the decoder idle.
  for (int a = 0; a < 256; ++a) {
    // The second byte is picked to steer different paths: NUL, another ESC, two bytes that can end
    // a sequence, the bracket that opens one, a UTF-8 continuation byte and 255. The int braces
    // give the list a single element type, which the loop needs to deduce it.
    for (int b : {0, 27, int{'A'}, int{'~'}, int{'['}, 0x80, 0xff}) {
      KeyDecoder d;
      d.feed(27, 0);
      d.feed(static_cast<std::uint8_t>(a), 0);
      d.feed(static_cast<std::uint8_t>(b), 0);
      // Far beyond both time limits, so whatever is still unfinished has to be given out or
      // dropped in this one call.
      d.expire(10'000);
      EXPECT_FALSE(d.pending());
      while (d.has_key()) {
        Key k = d.next_key();
        // NUL is never a character key, so a zero code here would be a raw byte slipping through.
        // Extended keys have their own numbering and are not checked.
        if (!k.is_extended()) {
          EXPECT_NE(k.code, 0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace rv
