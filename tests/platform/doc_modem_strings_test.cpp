// Every modem command line the README and the manual pages show as an example goes through
// the emulated Hayes modem and gets the answer they promise: OK for a setting, a connection
// for a dial line, NO CARRIER for ATO without a call. The strings are read from the
// documents themselves, so the documents and the emulator cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/hayes_commands.h"
#include "support/modem_test_kit.h"

namespace rv {
namespace {

struct DocString {
  std::string file;
  std::string line;
};

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// `AT...` in Markdown; in a manual page a word that begins with AT after a font change or
// a .B/.I/.RB request (roff's \& and \- unescaped first).
std::vector<DocString> documented_strings() {
  const std::filesystem::path root = RELLAVOX_SOURCE_DIR;
  std::vector<std::filesystem::path> files{root / "README.md", root / "docs" / "reference.md"};
  for (const auto& e : std::filesystem::directory_iterator(root / "man"))
    if (e.path().extension() == ".1") files.push_back(e.path());
  const std::regex markdown("`(AT[^`\\s<>]*)");
  const std::regex roff("(?:\\\\f[BI]|^\\.[BIR]+ +\"?)(AT[A-Z0-9&=?,%\\\\*#!-]*)");
  std::vector<DocString> out;
  std::set<std::string> seen;
  for (const auto& f : files) {
    std::string text = read_all(f);
    const bool is_roff = f.extension() == ".1";
    if (is_roff) {
      text = std::regex_replace(text, std::regex("\\\\&"), "");
      text = std::regex_replace(text, std::regex("\\\\-"), "-");
    }
    std::istringstream lines(text);
    std::string l;
    while (std::getline(lines, l)) {
      const std::regex& re = is_roff ? roff : markdown;
      for (auto it = std::sregex_iterator(l.begin(), l.end(), re); it != std::sregex_iterator();
           ++it) {
        const std::string s = (*it)[1];
        if (seen.insert(s).second) out.push_back({f.filename().string(), s});
      }
    }
  }
  return out;
}

// The last command of the line, when it parses.
char last_command(const std::string& line) {
  auto cmds = parse_at_commands(std::string_view(line).substr(2));
  if (!cmds || cmds->empty()) return 0;
  return cmds->back().prefix == 0 ? cmds->back().letter : 0;
}

TEST(DocumentedModemStrings, AreFoundInTheDocuments) {
  std::set<std::string> found;
  for (const DocString& d : documented_strings()) found.insert(d.line);
  // The README's table of example strings, one of each kind.
  for (const char* s : {"AT&FE0V1X4&C1&D2", "AT&M0", "ATM0H1", "ATH0", "ATDT", "ATDT9,"})
    EXPECT_TRUE(found.count(s)) << s << " is no longer found: the extraction has drifted";
}

TEST(DocumentedModemStrings, AreAcceptedByTheEmulatedModem) {
  for (const DocString& d : documented_strings()) {
    SCOPED_TRACE(d.file + ": " + d.line);
    test::CoreDriver m;
    m.core.set_directory([](const std::string&) { return DialPlan{DialPlan::Kind::answers, 1}; });
    m.type("ATE0\r", 0);
    m.take_dte();
    std::string line = d.line;
    std::string expected = "\r\nOK\r\n";
    switch (last_command(line)) {
      case 'D': {
        // A dialing prefix: the door puts the number behind it.
        int digits = 0;
        for (char c : line) digits += c >= '0' && c <= '9';
        if (digits < 7) line += "555-1234";
        expected = "\r\nCONNECT 2400\r\n";
        break;
      }
      case 'O':
        expected = "\r\nNO CARRIER\r\n";
        break;
      default:
        break;
    }
    m.type(line + "\r", 1000);
    m.run_to(200000);
    EXPECT_EQ(m.take_dte(), expected);
  }
}

}  // namespace
}  // namespace rv
