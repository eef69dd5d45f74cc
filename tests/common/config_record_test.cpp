// The configuration record: every field at its offset, every byte encoded back, files of
// any length.
#include "common/config_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/temp_dir.h"

namespace rv {
namespace {

// A byte image of the record built from the layout table, not from the encoder.
std::vector<std::uint8_t> image() {
  // Starting from zeros leaves a terminator behind each text without writing one. The last field
  // ends at byte 651 (638 + 14 - 1), so the record must be at least that long or these writes
  // would run past the vector.
  std::vector<std::uint8_t> b(kConfigSize, 0);
  auto text = [&](std::size_t off, std::size_t width, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) b[off + i] = static_cast<std::uint8_t>(s[i]);
    // Begins one past the terminator, so the rest of the field holds non-zero filler. "X-?x" in
    // ten bytes gives four letters, a zero at index 4 and 0xC5 to 0xC9 behind it.
    for (std::size_t i = s.size() + 1; i < width; ++i)
      b[off + i] = static_cast<std::uint8_t>(0xC0 + i % 16);
  };
  auto word = [&](std::size_t off, std::uint16_t v) {
    // Low byte first: 0xFFEC is stored as EC FF.
    b[off] = static_cast<std::uint8_t>(v & 0xFF);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  text(0, 10, "X-?x");
  text(10, 10, "????????");
  text(20, 10, "--------");
  text(30, 10, "xxxxxxxx");
  word(40, 0xFFEC);  // -20
  word(42, 1);
  text(44, 80, "ATZ");
  text(124, 80, "ATDT");
  text(204, 80, "ATH0");
  text(284, 80, "\nAT&N3");
  text(364, 80, "ATDT9,");
  text(444, 80, "ATH1");
  word(524, 2);
  word(526, 1);
  text(528, 80, "C:\\LOG FILE");
  // The two bytes differ, so a decoder that swapped them would read 1 where 256 is expected.
  word(608, 0x0100);
  text(610, 14, "555-1212");
  text(624, 14, "ACCT12345");
  text(638, 14, "secret");
  return b;
}

TEST(ConfigRecord, DecodesEveryFieldAtItsOffset) {
  auto bytes = image();
  DoorConfig c = decode_config(bytes);
  EXPECT_EQ(text_of(c.val_flag[0]), "X-?x");
  EXPECT_EQ(text_of(c.val_flag[1]), "????????");
  EXPECT_EQ(text_of(c.val_flag[2]), "--------");
  EXPECT_EQ(text_of(c.val_flag[3]), "xxxxxxxx");
  // Holds only if the word is read as signed 16 bits: 65516 - 65536 = -20.
  EXPECT_EQ(c.val_sec, -20);
  EXPECT_EQ(c.dupe, 1);
  EXPECT_EQ(text_of(c.init_string), "ATZ");
  EXPECT_EQ(text_of(c.dial_string), "ATDT");
  EXPECT_EQ(text_of(c.hang_string), "ATH0");
  EXPECT_EQ(text_of(c.special_string), "\nAT&N3");
  EXPECT_EQ(text_of(c.ld_string), "ATDT9,");
  EXPECT_EQ(text_of(c.off_string), "ATH1");
  EXPECT_EQ(c.port, 2);
  EXPECT_EQ(c.ld, 1);
  EXPECT_EQ(text_of(c.log_file), "C:\\LOG FILE");
  EXPECT_EQ(c.pcp, 256);
  EXPECT_EQ(text_of(c.in_dial), "555-1212");
  EXPECT_EQ(text_of(c.pcp_account), "ACCT12345");
  EXPECT_EQ(text_of(c.pcp_pass), "secret");
}

TEST(ConfigRecord, EncodesBackEveryByteIncludingThoseBehindTheTexts) {
  auto bytes = image();
  auto out = encode_config(decode_config(bytes));
  // The filler behind each terminator must come back too, so decoding has to keep whole fields and
  // not just the text up to the zero.
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()), bytes);
}

TEST(ConfigRecord, ShortInputReadsAsZerosAndLongerInputIsCut) {
  auto bytes = image();
  // The cut falls inside init_string, which starts at 44: "ATZ" and its zero survive, while port
  // at 524 lies beyond the end.
  std::vector<std::uint8_t> shorter(bytes.begin(), bytes.begin() + 100);
  DoorConfig c = decode_config(shorter);
  EXPECT_EQ(text_of(c.init_string), "ATZ");
  EXPECT_EQ(c.port, 0);
  EXPECT_EQ(text_of(c.pcp_pass), "");
  // A word cut in half keeps its low byte.
  std::vector<std::uint8_t> half(bytes.begin(), bytes.begin() + 525);
  EXPECT_EQ(decode_config(half).port, 2);

  std::vector<std::uint8_t> longer = bytes;
  longer.resize(700, 0xEE);
  EXPECT_EQ(decode_config(longer), decode_config(bytes));
}

TEST(ConfigRecord, ReadsShortAndLongFiles) {
  test::TempDir dir;
  auto bytes = image();
  std::vector<std::uint8_t> longer = bytes;
  longer.resize(700, 0xEE);
  dir.write("long.cfg", longer);
  dir.write("short.cfg", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
  // One record serves both reads: the long file sets port to 2, so the 0 expected after the short
  // one shows that no earlier value lingers.
  DoorConfig c;
  ASSERT_TRUE(read_config_file(dir / "long.cfg", c, nullptr));
  EXPECT_EQ(c, decode_config(bytes));
  ASSERT_TRUE(read_config_file(dir / "short.cfg", c, nullptr));
  EXPECT_EQ(c.port, 0);
  EXPECT_EQ(text_of(c.init_string), "ATZ");
  std::string why;
  EXPECT_FALSE(read_config_file(dir / "missing.cfg", c, &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace rv
