// The numbers the door never dials: a list of digit prefixes, from NODIAL.LST in the node
// directory or, without that file, the built-in list (emergency and service codes,
// operator and international access, premium-rate lines, directory assistance).
//
// The file is text, one entry a line (CR LF or LF line ends, a Ctrl-Z ends it, the last
// line counts without a line end too). A `;` starts a comment up to the line end; blank
// lines are ignored; spaces, tabs and dashes inside an entry are dropped, so `555-1212` and
// `5551212` are the same entry. A line with any other character is not an entry and is
// reported, never guessed at. Lines may be of any length; entries and the list are bounded.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_ops.h"
#include "common/fixed_text.h"

namespace rv {

class NoDialList {
 public:
  // Longer than any number the door dials (1, area code, seven digits): a longer prefix
  // could never match, so it is refused as a mistake.
  static constexpr std::size_t kMaxDigits = 15;
  static constexpr std::size_t kMaxEntries = 1000;
  static constexpr std::size_t kMaxNotes = 5;
  using Entry = Text<kMaxDigits + 1>;

  // The list that applies when the node has no NODIAL.LST.
  static NoDialList built_in();
  // The list a NODIAL.LST of this text gives.
  static NoDialList parse(std::string_view text);
  // NODIAL.LST at `path` or, when there is no such file, the built-in list. A file that
  // is there but cannot be read, or not to its end (or is no regular file), gives a list
  // that is unreadable(): no number can be checked against it, and notes() says why.
  static NoDialList load(const std::filesystem::path& path, FileOps& ops = system_file_ops());

  // The longest entry that the digits of `dialed` begin with (every other character is
  // dropped); nothing when none does.
  std::optional<std::string_view> match(std::string_view dialed) const;

  const std::vector<Entry>& entries() const { return entries_; }
  bool from_file() const { return from_file_; }
  // Why the file could not be read ("" when it could, or there was none): then no number
  // may be dialed, since none can be checked against the sysop's list.
  const std::string& unreadable() const { return unreadable_; }
  // What the sysop should hear about the file: lines not taken, a file not readable (the
  // first kMaxNotes of them, then one line with the count of the rest).
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  friend class NoDialParser;
  void note(std::string text);

  std::vector<Entry> entries_;
  std::vector<std::string> notes_;
  std::string unreadable_;
  std::size_t notes_left_out_ = 0;
  bool from_file_ = false;
};

// The built-in list as a NODIAL.LST would hold it (also printed in the README).
extern const char* const kBuiltInNoDialList;

}  // namespace rv
