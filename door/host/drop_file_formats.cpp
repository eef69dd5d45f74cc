// Picking the reader of a drop file by its kind or by its file name, and the helpers the
// text readers share.
#include <algorithm>
#include <cctype>

#include "door/host/formats.h"

namespace rv {

namespace {

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts matter too: toupper is undefined for a negative char, which a file name with bytes above
// 127 can hold.
bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The text ENiGMA writes on both telephone lines of its DOOR.SYS.
constexpr std::string_view kNoNumberPlaceholder = "123-456-7890";

}  // namespace

// drop_file_kind_of() matches file names against these texts, so a changed spelling here also
// changes which files are recognised.
const char* drop_file_kind_name(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::exitinfo_bbs:
      return "EXITINFO.BBS";
    case DropFileKind::door_sys:
      return "DOOR.SYS";
    case DropFileKind::door32_sys:
      return "DOOR32.SYS";
    case DropFileKind::dorinfo_def:
      return "DORINFO1.DEF";
    case DropFileKind::chain_txt:
      return "CHAIN.TXT";
  }
  return "";
}

const DropFileFormat& drop_file_format(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::exitinfo_bbs:
      return exitinfo_format();
    case DropFileKind::door_sys:
      return door_sys_format();
    case DropFileKind::door32_sys:
      return door32_sys_format();
    case DropFileKind::dorinfo_def:
      return dorinfo_format();
    case DropFileKind::chain_txt:
      return chain_txt_format();
  }
  return exitinfo_format();
}

std::optional<DropFileKind> drop_file_kind_of(std::string_view file_name) {
  // dorinfo_def is left out of this list because its eighth character varies; its own test below
  // takes 7 + 1 + 4 = 12 characters, so "dorinfoa.def" counts as well as "DORINFO1.DEF".
  for (DropFileKind kind : {DropFileKind::exitinfo_bbs, DropFileKind::door_sys,
                            DropFileKind::door32_sys, DropFileKind::chain_txt})
    if (same_letters(file_name, drop_file_kind_name(kind))) return kind;
  // DORINFOn.DEF: n is the node, a digit or a letter.
  if (file_name.size() == 12 && same_letters(file_name.substr(0, 7), "DORINFO") &&
      std::isalnum(static_cast<unsigned char>(file_name[7])) &&
      same_letters(file_name.substr(8), ".DEF"))
    return DropFileKind::dorinfo_def;
  return std::nullopt;
}

std::string phone_of_line(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // The placeholder has digits and would pass the next test, so it needs one of its own. A line
  // such as "N/A" is dropped there for having no digit, while " 555-1234 " comes back as
  // "555-1234".
  if (text == kNoNumberPlaceholder) return {};
  if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {};
  return std::string(text);
}

std::optional<unsigned long> com_port_of(std::string_view text) {
  if (text.size() < 4 || !same_letters(text.substr(0, 3), "COM")) return std::nullopt;
  unsigned long port = 0;
  std::size_t i = 3;
  // Reads at most three digits and ignores what follows: "COM1:" gives 1, "COM1234" gives 123.
  for (; i < text.size() && i < 6 && text[i] >= '0' && text[i] <= '9'; ++i)
    port = port * 10 + static_cast<unsigned long>(text[i] - '0');
  // No digit gives nothing rather than 0, because the readers take port 0 as a caller at the
  // console and then leave the speed unread.
  if (i == 3) return std::nullopt;
  return port;
}

}  // namespace rv
