// The configuration without the form: the label table against the form, the --show lines,
// the checks a --set value passes (a table of values taken and refused), the round trip
// of every --show line, and the escapes of a field's bytes.
#include "editor/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/form_layout.h"
#include "editor/setting_text.h"
#include "editor/support/editor_harness.h"
#include "support/case_name.h"

namespace rv::test {
namespace {

DoorConfig working_set() {
  DoorConfig c;
  c.port = 1;
  c.val_sec = 50;
  set_text(c.log_file, "rellavox.log");
  set_text(c.val_flag[0], "X???????");
  set_text(c.init_string, "AT&FE0V1X4&C1&D2");
  set_text(c.hang_string, "ATH0");
  set_text(c.dial_string, "ATDT");
  set_text(c.off_string, "ATM0H1");
  c.pcp = 1;
  set_text(c.in_dial, "5551234");
  set_text(c.pcp_account, "ACCT42");
  set_text(c.pcp_pass, "s3cret");
  return c;
}

// What the form can never type, and bytes behind the texts' NULs: only --show's lines
// given back can keep them.
DoorConfig odd_record() {
  DoorConfig c = working_set();
  c.port = 300;
  c.ld = 7;
  c.dupe = -1;
  c.val_sec = -20;
  set_text(c.log_file, "C:\\LOG FILE");
  set_text(c.in_dial, "            ");  // as the form leaves it after PC Pursuit goes off
  set_text(c.special_string, "\nAT\x1b\x7f\xe9\t=x");
  set_text(c.ld_string, std::string(79, 'L'));
  c.val_flag[1].fill('?');  // nine characters and no NUL at all
  c.init_string[70] = 'q';
  c.pcp_pass[13] = '\x01';
  return c;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
    out.push_back(text.substr(from, nl - from));
  return out;
}

TEST(SettingsTest, ShowPrintsEveryFieldAsTheFormLabelsItInTheFormsOrder) {
  EXPECT_EQ(show_settings(working_set(), false),
            "COM Port=1\n"
            "Allow LD?=NO\n"
            "Allow PC Pursuit?=YES\n"
            "Local PC Pursuit INDIAL=5551234\n"
            "PC Pursuit Account Number=ACCT42\n"
            "PC Pursuit Password=(hidden; --show-secrets shows it)\n"
            "Validated SEC Level=50\n"
            "Allow DUPE Phone #?=NO\n"
            "Log=rellavox.log\n"
            "Flag A=X???????\n"
            "Flag B=\n"
            "Flag C=\n"
            "Flag D=\n"
            "Initialization String=AT&FE0V1X4&C1&D2\n"
            "Hangup String=ATH0\n"
            "Dialing Prefix=ATDT\n"
            "Long Distance Prefix=\n"
            "2400 Baud String=\n"
            "Off Hook String=ATM0H1\n");
  const std::vector<std::string> secret = lines_of(show_settings(working_set(), true));
  EXPECT_EQ(secret[5], "PC Pursuit Password=s3cret");
  // Nothing to hide in an empty password: the diff of two nodes shows which has one.
  DoorConfig none = working_set();
  clear_text(none.pcp_pass);
  EXPECT_EQ(lines_of(show_settings(none, false))[5], "PC Pursuit Password=");
}

// Every label is a text the form itself shows (the one label over the four flag masks
// names each of them), and every field of the form and the box is in the table once.
TEST(SettingsTest, LabelsAreTheFormsOwn) {
  std::vector<std::string> form_labels;
  for (const auto& l : form::kLabels) form_labels.emplace_back(l.text);
  for (const char* box :
       {"Local PC Pursuit INDIAL", "PC Pursuit Account Number", "PC Pursuit Password"})
    form_labels.emplace_back(box);
  const std::string flags(form::kLabels[6].text);
  ASSERT_EQ(all_settings().size(), 19u);
  for (const Setting& s : all_settings()) {
    const std::string label(s.label);
    const bool flag = label.starts_with("Flag ") && flags.find(label) != std::string::npos;
    EXPECT_TRUE(flag ||
                std::find(form_labels.begin(), form_labels.end(), label) != form_labels.end())
        << label;
    EXPECT_EQ(find_setting(label), &s);
  }
}

TEST(SettingsTest, LabelsMatchInAnyLetterCaseWithSpacesAroundThem) {
  ASSERT_NE(find_setting("COM Port"), nullptr);
  EXPECT_EQ(find_setting("  com port "), find_setting("COM Port"));
  EXPECT_EQ(find_setting("ALLOW dupe phone #?"), find_setting("Allow DUPE Phone #?"));
  EXPECT_EQ(find_setting("COM  Port"), nullptr);  // inside the label spaces count
  EXPECT_EQ(find_setting("COM"), nullptr);
  EXPECT_EQ(find_setting("Flag"), nullptr);

  DoorConfig c;
  EXPECT_TRUE(apply_settings(c, std::vector<std::string>{" com port = 2 ", "LOG = a.log"}).empty());
  EXPECT_EQ(c.port, 2);
  EXPECT_EQ(str(c.log_file), "a.log");
}

struct ValueCase {
  const char* label;
  std::string value;
  std::string why;     // "" when the value is taken
  std::string stored;  // what --show prints afterwards (taken values)
};

void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.label << "=" << printable(c.value);
}

// Numbered, since values such as "" and "-" print alike in a name.
std::string value_case_name(const ::testing::TestParamInfo<ValueCase>& p) {
  return std::to_string(p.index) + "_" + case_name(::testing::PrintToString(p.param));
}

class SettingValueTest : public ::testing::TestWithParam<ValueCase> {};

// Each value is set on the working set; a refused one leaves the record as it was.
TEST_P(SettingValueTest, TakenAsTheFormWouldOrRefusedWithTheReason) {
  const ValueCase& v = GetParam();
  const Setting* s = find_setting(v.label);
  ASSERT_NE(s, nullptr);
  DoorConfig c = working_set();
  const std::string why = set_value(*s, c, v.value);
  EXPECT_EQ(why, v.why);
  if (v.why.empty())
    EXPECT_EQ(shown_value(*s, c, true), v.stored);
  else
    EXPECT_EQ(c, working_set());
}

INSTANTIATE_TEST_SUITE_P(
    Values, SettingValueTest,
    ::testing::Values(
        // Numbers: as many characters as the form's field takes, a minus counted.
        ValueCase{"COM Port", "2", "", "2"}, ValueCase{"COM Port", "99", "", "99"},
        ValueCase{"COM Port", "-9", "", "-9"}, ValueCase{"COM Port", "07", "", "7"},
        ValueCase{"COM Port", "123", "3 characters: the field takes at most 2", ""},
        ValueCase{"COM Port", "-10", "3 characters: the field takes at most 2", ""},
        ValueCase{"COM Port", "", "not a whole number", ""},
        ValueCase{"COM Port", "-", "not a whole number", ""},
        ValueCase{"COM Port", "+2", "not a whole number", ""},
        ValueCase{"COM Port", "2x", "not a whole number", ""},
        ValueCase{"COM Port", "0x2", "not a whole number", ""},
        ValueCase{"Validated SEC Level", "255", "", "255"},
        ValueCase{"Validated SEC Level", "-99", "", "-99"},
        ValueCase{"Validated SEC Level", "1000", "4 characters: the field takes at most 3", ""},
        // Switches.
        ValueCase{"Allow LD?", "YES", "", "YES"}, ValueCase{"Allow LD?", "yes", "", "YES"},
        ValueCase{"Allow PC Pursuit?", "No", "", "NO"},
        ValueCase{"Allow DUPE Phone #?", "Y", "neither YES nor NO", ""},
        ValueCase{"Allow LD?", "1", "neither YES nor NO", ""},
        ValueCase{"Allow LD?", "", "neither YES nor NO", ""},
        // Texts: the lengths the form takes, escapes for the bytes it can store.
        ValueCase{"Log", std::string(50, 'a'), "", std::string(50, 'a')},
        ValueCase{"Log", std::string(51, 'a'), "51 characters: the field takes at most 50", ""},
        ValueCase{"Log", "", "", ""}, ValueCase{"Log", "C:\\\\RELLA.LOG", "", "C:\\\\RELLA.LOG"},
        ValueCase{"Flag D", "X-?x", "", "X-?x"},
        ValueCase{"Flag B", "XXXXXXXXX", "9 characters: the field takes at most 8", ""},
        ValueCase{"Initialization String", std::string(60, 'Z'), "", std::string(60, 'Z')},
        ValueCase{"Off Hook String", std::string(61, 'Z'),
                  "61 characters: the field takes at most 60", ""},
        ValueCase{"Local PC Pursuit INDIAL", "1234567890123", "", "1234567890123"},
        ValueCase{"PC Pursuit Password", "12345678901234",
                  "14 characters: the field takes at most 13", ""},
        ValueCase{"Dialing Prefix", "AT\\x01D\\t\\xFF\\xe9", "", "AT\\x01D\\x09\\xFF\\xE9"},
        ValueCase{"Hangup String", "AT H0",
                  "a space at character 3: the form ends a text at its first space", ""},
        ValueCase{"Hangup String", "ATH0\\x20",
                  "a space at character 5: the form ends a text at "
                  "its first space",
                  ""},
        ValueCase{"Hangup String", "AT\\rH0",
                  "a carriage return (\\r) at character 3: the form "
                  "cannot store it",
                  ""},
        ValueCase{"Hangup String", "\\nATH0",
                  "a line feed (\\n) at character 1: the form cannot "
                  "store it",
                  ""},
        ValueCase{"Hangup String", "AT\\e", "ESC (\\e) at character 3: the form cannot store it",
                  ""},
        ValueCase{"Hangup String", "\\x08",
                  "Backspace (\\x08) at character 1: the form cannot "
                  "store it",
                  ""},
        ValueCase{"Hangup String", "A\\x7F", "DEL (\\x7F) at character 2: the form cannot store it",
                  ""},
        ValueCase{"Hangup String", "A\\x00B", "NUL at character 2: the form cannot store it", ""},
        ValueCase{"Hangup String", "AT\\H0",
                  "\\H is no escape (write a backslash as \\\\; escapes: \\r \\n \\t \\e \\xNN)",
                  ""},
        ValueCase{"Hangup String", "ATH0\\", "it ends in a lone \\ (write a backslash as \\\\)",
                  ""},
        ValueCase{"Hangup String", "AT\\x4", "\\x needs two hex digits", ""},
        ValueCase{"Hangup String", "AT\xc3\xa9",
                  "a byte above 127 must be written \\xNN (its code page 437 value)", ""},
        ValueCase{"Hangup String", "AT\tH0", "a control byte must be written \\xNN (\\x09)", ""},
        // The password's mask keeps a password there is, and is no password itself.
        ValueCase{"PC Pursuit Password", std::string(kHiddenSecret), "", "s3cret"},
        ValueCase{"PC Pursuit Password", "n3w", "", "n3w"}),
    value_case_name);

TEST(SettingsTest, TheMaskOfAnEmptyPasswordIsRefused) {
  DoorConfig c;
  const Setting* s = find_setting("PC Pursuit Password");
  EXPECT_EQ(set_value(*s, c, kHiddenSecret),
            "that is what --show prints for a hidden password, and this file holds none: give "
            "the password itself (rellset --show-secrets prints it)");
  EXPECT_EQ(str(c.pcp_pass), "");
}

// Every --show line given back keeps the record byte for byte, whatever it holds: values
// the form cannot type, spaces, control bytes, bytes behind the NULs; and so does the
// masked password line.
TEST(SettingsTest, EveryShowLineGivenBackKeepsTheRecordByteForByte) {
  for (bool secrets : {true, false}) {
    DoorConfig c = odd_record();
    const std::vector<std::string> lines = lines_of(show_settings(c, secrets));
    EXPECT_EQ(apply_settings(c, lines), std::vector<std::string>{}) << secrets;
    EXPECT_EQ(bytes_of(c), bytes_of(odd_record())) << secrets;
  }
  // The lines of a record typed on the form give another node the same settings.
  DoorConfig other;
  EXPECT_TRUE(apply_settings(other, lines_of(show_settings(working_set(), true))).empty());
  EXPECT_EQ(bytes_of(other), bytes_of(working_set()));
}

TEST(SettingsTest, ShowWritesOddBytesAsVisibleEscapes) {
  const std::vector<std::string> lines = lines_of(show_settings(odd_record(), false));
  EXPECT_EQ(lines[0], "COM Port=300");
  EXPECT_EQ(lines[1], "Allow LD?=7");
  std::string twelve_spaces;
  for (int i = 0; i < 12; ++i) twelve_spaces += "\\x20";
  EXPECT_EQ(lines[3], "Local PC Pursuit INDIAL=" + twelve_spaces);
  EXPECT_EQ(lines[6], "Validated SEC Level=-20");
  EXPECT_EQ(lines[7], "Allow DUPE Phone #?=-1");
  EXPECT_EQ(lines[8], "Log=C:\\\\LOG\\x20FILE");
  EXPECT_EQ(lines[10], "Flag B=??????????");
  EXPECT_EQ(lines[17], "2400 Baud String=\\nAT\\e\\x7F\\xE9\\x09=x");
}

// Refused settings are all named, and none of the others is taken.
TEST(SettingsTest, OneRefusedSettingLeavesTheRecordAsItWas) {
  DoorConfig c = working_set();
  const std::vector<std::string> refused = apply_settings(
      c,
      std::vector<std::string>{"COM Port=2", "Allow LD?=maybe", "Hangup String=ATH0",
                               "PC Pursuit Password=far too long pw", "Nonesuch=1", "COM Port=3"});
  EXPECT_EQ(c, working_set());
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_EQ(refused[0], "Allow LD?=maybe: neither YES nor NO");
  // A password is not echoed, even a refused one.
  EXPECT_EQ(refused[1],
            "PC Pursuit Password=(not shown): 15 characters: the field takes at most 13");
  EXPECT_TRUE(
      refused[2].starts_with("no field is labelled \"Nonesuch\"; the labels are:\n"
                             "  COM Port\n  Allow LD?\n"))
      << refused[2];
  EXPECT_TRUE(refused[2].ends_with("\n  2400 Baud String\n  Off Hook String")) << refused[2];
}

TEST(SettingsTest, ALaterSettingOfTheSameFieldWins) {
  DoorConfig c;
  EXPECT_TRUE(
      apply_settings(c, std::vector<std::string>{"COM Port=1", "Log=a", "com port=4"}).empty());
  EXPECT_EQ(c.port, 4);
}

// Setting a text changes its bytes up to its new NUL; what lies behind stays, as on the form.
TEST(SettingsTest, ATextSetKeepsTheBytesBehindItsEnd) {
  DoorConfig c;
  set_text(c.init_string, "ATZXYZ");
  EXPECT_TRUE(apply_settings(c, std::vector<std::string>{"Initialization String=AT"}).empty());
  DoorConfig want;
  set_text(want.init_string, "ATZXYZ");
  want.init_string[2] = '\0';
  EXPECT_EQ(bytes_of(c), bytes_of(want));
}

TEST(SettingTextTest, EveryByteRoundTripsThroughPlainVisibleAscii) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string shown = escape_setting(all);
  for (char c : shown) ASSERT_TRUE(c > 32 && c < 127) << static_cast<int>(c);
  std::string why;
  EXPECT_EQ(unescape_setting(shown, &why), all) << why;
  EXPECT_EQ(escape_setting("a b\\c\r\n\t\x1b"), "a\\x20b\\\\c\\r\\n\\x09\\e");
  EXPECT_EQ(unescape_setting("a b\\x41\\x6a\\t", &why), "a bAj\t");
}

}  // namespace
}  // namespace rv::test
