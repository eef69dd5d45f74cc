// The Hayes command-line parser: what a line after "AT" splits into, and what is no
// command line at all.
#include "sim/hayes_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace rv {
namespace {

// "E0 V1 D[T555-1234] S7=45 S7? &C1": one word a command, "error" for a syntax error.
std::string render(std::string_view text) {
  auto cmds = parse_at_commands(text);
  if (!cmds) return "error";
  std::string out;
  for (const AtCommand& c : *cmds) {
    if (!out.empty()) out += " ";
    if (c.prefix) out += c.prefix;
    out += c.letter;
    if (c.letter == 'D' && !c.prefix) {
      out += "[" + c.dial + "]";
    } else if (c.letter == 'S' && !c.prefix) {
      out += std::to_string(c.reg) + (c.query ? "?" : "=" + std::to_string(c.value));
    } else if (c.has_value) {
      out += std::to_string(c.value);
    }
  }
  return out;
}

struct ParseCase {
  const char* text;
  const char* expected;
};
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << printable(c.text);
}

class HayesCommandParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HayesCommandParse, SplitsTheLineIntoCommands) {
  EXPECT_EQ(render(GetParam().text), GetParam().expected) << "AT" << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HayesCommandParse,
    ::testing::Values(ParseCase{"", ""}, ParseCase{"Z", "Z"}, ParseCase{"E0V1", "E0 V1"},
                      ParseCase{"e0v1", "E0 V1"}, ParseCase{"M0H1", "M0 H1"}, ParseCase{"H", "H"},
                      ParseCase{"S0=0", "S0=0"}, ParseCase{"&C1&D2S7=45", "&C1 &D2 S7=45"},
                      ParseCase{"S7?", "S7?"}, ParseCase{"S0=", "S0=0"},
                      ParseCase{" E1 Q0 ", "E1 Q0"},
                      // D takes the rest of the line, whatever it holds.
                      ParseCase{"X4DT555-1234", "X4 D[T555-1234]"},
                      ParseCase{"DT1-404-555-1234", "D[T1-404-555-1234]"},
                      ParseCase{"DP 9,W555 1234;E0", "D[P 9,W555 1234;E0]"}, ParseCase{"D", "D[]"},
                      ParseCase{"\\N3%C0", "\\N3 %C0"},
                      // Not commands.
                      ParseCase{"S7", "error"}, ParseCase{"S=45", "error"},
                      ParseCase{"S7=1000", "error"}, ParseCase{"E1234", "error"},
                      ParseCase{"&", "error"}, ParseCase{"1", "error"}, ParseCase{"E0+", "error"},
                      ParseCase{"&1", "error"}),
    test::PrintedName());

}  // namespace
}  // namespace rv
