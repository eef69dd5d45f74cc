// Bytes made visible and read back: every byte survives both forms, the exact form (a
// separated file's field) takes only what its writer writes, and the loose form (a value
// a sysop types) says why it refuses a text.
#include "common/visible_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rv {
namespace {

std::string every_byte() {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  return all;
}

TEST(VisibleText, EveryByteComesBackFromEitherForm) {
  const std::string all = every_byte();
  const std::string field = visible_field(all, '|');
  for (char c : field) ASSERT_TRUE(c >= 32 && c < 127) << static_cast<int>(c);
  EXPECT_EQ(unescape_visible(field, {.separator = '|', .exact = true}), all);
  std::string why;
  EXPECT_EQ(unescape_visible(printable(all), {}, &why), all) << why;
}

struct ReadCase {
  std::string text;
  VisibleForm form;
  std::optional<std::string> bytes;  // nullopt: refused
  std::string why = {};              // the reason given for a refusal
};

constexpr VisibleForm kField{.separator = '|', .exact = true};

TEST(VisibleText, ReadsBackOnlyWhatTheFormAllows) {
  const std::vector<ReadCase> cases = {
      {"a b\\x41\\x6a\\t", {}, "a bAj\t"},  // any byte as \xNN, either case
      {"a\\|b", kField, "a|b"},
      {"\\r\\n\\t\\e\\\\\\x00\\x7F\\xE9", kField, std::string("\r\n\t\x1b\\\0\x7f\xe9", 8)},
      {"a|b", kField, std::nullopt, "a | must be written \\|"},
      {"\\x41", kField, std::nullopt, "\\x41 has a shorter form"},
      {"\\x0D", kField, std::nullopt, "\\x0D has a shorter form"},
      {"\\xe9", kField, std::nullopt, "\\x needs two hex digits"},  // upper case only
      {"\\|",
       {},
       std::nullopt,
       "\\| is no escape (write a backslash as \\\\; escapes: \\r \\n \\t \\e \\xNN)"},
      {"AT\\ H",
       {},
       std::nullopt,
       "\\\\x20 is no escape (write a backslash as \\\\; escapes: \\r \\n \\t \\e \\xNN)"},
      {"ATH0\\", {}, std::nullopt, "it ends in a lone \\ (write a backslash as \\\\)"},
      {"AT\\x4", {}, std::nullopt, "\\x needs two hex digits"},
      {"AT\xe9",
       {},
       std::nullopt,
       "a byte above 127 must be written \\xNN (its code page 437 value)"},
      {"AT\tH0", {}, std::nullopt, "a control byte must be written \\xNN (\\x09)"},
      {"AT\x7f", kField, std::nullopt, "a control byte must be written \\xNN (\\x7F)"},
  };
  for (const ReadCase& c : cases) {
    std::string why;
    EXPECT_EQ(unescape_visible(c.text, c.form, &why), c.bytes) << printable(c.text);
    EXPECT_EQ(why, c.why) << printable(c.text);
  }
}

}  // namespace
}  // namespace rv
