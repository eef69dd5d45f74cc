// The list of numbers the door never dials: read from NODIAL.LST or built in, and matched
// against a dial line's number.
#include "door/caller/no_dial_list.h"

#include <fcntl.h>

#include <cerrno>

namespace rv {

const char* const kBuiltInNoDialList =
    "; N11 service codes: community services, city services, directory assistance,\r\n"
    "; repair, relay services, emergency (alone, as an exchange, or after a 1)\r\n"
    "211\r\n311\r\n411\r\n511\r\n611\r\n711\r\n811\r\n911\r\n"
    "1211\r\n1311\r\n1411\r\n1511\r\n1611\r\n1711\r\n1811\r\n1911\r\n"
    "; operator and international access, carrier selection (10-10-XXX)\r\n"
    "0\r\n00\r\n01\r\n011\r\n10\r\n"
    "; premium-rate lines, with and without the 1, and 976 as an exchange\r\n"
    "900\r\n1900\r\n976\r\n1976\r\n"
    "; directory assistance in any area\r\n"
    "555-1212\r\n";

namespace {
constexpr int kCtrlZ = 0x1A;
}

// Takes a NODIAL.LST one byte at a time, so a line of any length costs no more than one
// entry's room.
class NoDialParser {
 public:
  explicit NoDialParser(NoDialList& list) : list_(list) {}

  // False once a Ctrl-Z has ended the text.
  bool feed(char c) {
    if (c == static_cast<char>(kCtrlZ)) {
      end_line();
      return false;
    }
    if (c == '\n') {
      end_line();
      return true;
    }
    if (in_comment_) return true;
    if (c == ';') {
      in_comment_ = true;
    } else if (c == ' ' || c == '\t' || c == '-' || c == '\r') {
      // dropped: layout only
    } else if (c >= '0' && c <= '9') {
      if (count_ < NoDialList::kMaxDigits) {
        digits_[count_++] = c;
      } else {
        too_long_ = true;
      }
    } else {
      bad_char_ = true;
    }
    return true;
  }

  void finish() {
    end_line();
    if (list_.notes_left_out_ > 0)
      list_.notes_.push_back("NODIAL.LST: " + std::to_string(list_.notes_left_out_) +
                             " more lines ignored");
  }

 private:
  void end_line() {
    ++line_no_;
    const std::string where = "NODIAL.LST line " + std::to_string(line_no_);
    if (bad_char_) {
      list_.note(where + " ignored: an entry holds digits only (and spaces or dashes)");
    } else if (too_long_) {
      list_.note(where + " ignored: longer than " + std::to_string(NoDialList::kMaxDigits) +
                 " digits");
    } else if (count_ > 0) {
      if (list_.entries_.size() < NoDialList::kMaxEntries) {
        NoDialList::Entry entry{};
        set_text(entry, std::string_view(digits_.data(), count_));
        list_.entries_.push_back(entry);
      } else {
        list_.note(where + " ignored: the list holds at most " +
                   std::to_string(NoDialList::kMaxEntries) + " entries");
      }
    }
    count_ = 0;
    in_comment_ = bad_char_ = too_long_ = false;
  }

  NoDialList& list_;
  Text<NoDialList::kMaxDigits> digits_{};
  std::size_t count_ = 0;
  std::size_t line_no_ = 0;
  bool in_comment_ = false, bad_char_ = false, too_long_ = false;
};

void NoDialList::note(std::string text) {
  if (notes_.size() < kMaxNotes) {
    notes_.push_back(std::move(text));
  } else {
    ++notes_left_out_;
  }
}

NoDialList NoDialList::built_in() {
  return parse(kBuiltInNoDialList);
}

NoDialList NoDialList::parse(std::string_view text) {
  NoDialList list;
  list.from_file_ = true;
  NoDialParser parser(list);
  for (char c : text)
    if (!parser.feed(c)) break;
  parser.finish();
  return list;
}

NoDialList NoDialList::load(const std::filesystem::path& path, FileOps& ops) {
  // Denying nothing, or denying only the built-in list's numbers, would be the unsafe way
  // to fail: a list that cannot be read lets no number through.
  auto unreadable = [&](int error_number) {
    NoDialList list;
    list.unreadable_ = error_text(error_number);
    list.notes_.push_back("NODIAL.LST cannot be read: " + list.unreadable_ +
                          "; no number is called back this run");
    return list;
  };
  const int fd = open_regular(ops, path.c_str(), O_RDONLY);
  if (fd < 0) {
    if (errno != ENOENT) return unreadable(errno);
    NoDialList list = built_in();
    list.from_file_ = false;
    return list;
  }
  NoDialList list;
  list.from_file_ = true;
  NoDialParser parser(list);
  char block[4096];
  int error_number = 0;
  for (bool more = true; more;) {
    const ssize_t got = ops.read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_number = errno;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got && more; ++i) more = parser.feed(block[i]);
  }
  ops.close(fd);
  if (error_number != 0) return unreadable(error_number);
  parser.finish();
  return list;
}

std::optional<std::string_view> NoDialList::match(std::string_view dialed) const {
  Text<64> digits{};
  std::size_t n = 0;
  for (char c : dialed)
    if (c >= '0' && c <= '9' && n + 1 < digits.size()) digits[n++] = c;
  const std::string_view all(digits.data(), n);

  std::optional<std::string_view> best;
  for (const Entry& entry : entries_) {
    std::string_view e = text_of(entry);
    if (!e.empty() && all.starts_with(e) && (!best || e.size() > best->size())) best = e;
  }
  return best;
}

}  // namespace rv
