// Code page 437: the PC's glyphs for every kind of byte, and the keys a terminal sends.
#include "common/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace rv {
namespace {

// Pairs a byte with the code point expected for it; char32_t holds any code point in one unit.
struct Glyph {
  std::uint8_t byte;
  char32_t code_point;
};

TEST(Cp437, ShowsThePcGlyphs) {
  const Glyph cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0D, U'♪'},
      {0x1B, U'←'}, {0x1F, U'▼'}, {0x20, U' '}, {'A', U'A'},  {'~', U'~'},  {0x7F, U'⌂'},
      {0x80, U'Ç'}, {0x9E, U'₧'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xBA, U'║'}, {0xBB, U'╗'},
      {0xC4, U'─'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE3, U'π'},
      {0xEA, U'Ω'}, {0xF8, U'°'}, {0xFE, U'■'}, {0xFF, U' '},
  };
  for (const Glyph& g : cases)
    EXPECT_EQ(cp437_to_unicode(g.byte), g.code_point) << "byte " << int(g.byte);
}

TEST(Cp437, NeverYieldsAControlCharacter) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int b = 0; b < 256; ++b) {
    char32_t cp = cp437_to_unicode(static_cast<std::uint8_t>(b));
    // The ranges are the controls below 0x20, then DEL and the C1 controls, 0x7F to 0x9F. Byte
    // 0x1B, for one, must come out as an arrow and not as ESC.
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "byte " << b;
  }
}

TEST(Cp437, UpperHalfGlyphsAreDistinctAndRoundTrip) {
  std::set<char32_t> seen;
  for (int b = 0x80; b < 0xFF; ++b) {
    char32_t cp = cp437_to_unicode(static_cast<std::uint8_t>(b));
    // insert() reports false for a code point already seen. Two bytes sharing a glyph could not
    // both survive the way back checked next.
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b;
    EXPECT_EQ(cp437_from_unicode(cp), std::optional<std::uint8_t>(b)) << "byte " << b;
  }
}

TEST(Cp437, TypedUnicodeMapsToTheByteOrNothing) {
  EXPECT_EQ(cp437_from_unicode(U'a'), 'a');
  EXPECT_EQ(cp437_from_unicode(U'é'), 0x82);
  EXPECT_EQ(cp437_from_unicode(U'Ñ'), 0xA5);
  EXPECT_EQ(cp437_from_unicode(U'β'), 0xE1);  // the PC's beta is the sharp s
  EXPECT_EQ(cp437_from_unicode(U'\u00A0'), 0xFF);
  EXPECT_EQ(cp437_from_unicode(U'☺'), std::nullopt);  // would be Ctrl-A
  EXPECT_EQ(cp437_from_unicode(U'€'), std::nullopt);
  EXPECT_EQ(cp437_from_unicode(U'ł'), std::nullopt);
  // One past U+10FFFF, the last code point: out-of-range input must give nothing.
  EXPECT_EQ(cp437_from_unicode(0x110000), std::nullopt);
}

}  // namespace
}  // namespace rv
