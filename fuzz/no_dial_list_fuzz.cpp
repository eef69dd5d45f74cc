// NODIAL.LST: any text gives a bounded list of digit prefixes and bounded notes, and a
// dialed number matches exactly the longest entry its digits begin with.
#include <string>

#include "door/caller/no_dial_list.h"
#include "support/byte_reader.h"
#include "support/fuzz_check.h"

// Takes a dialed number and then the list text from the input, checks the parsed entries, and
// finds the longest matching prefix by a plain scan to hold match() to it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rv::fuzz::ByteReader in(data, size);
  const std::string dialed = in.piece(40);
  const std::string text = in.rest();
  const rv::NoDialList list = rv::NoDialList::parse(text);
  FUZZ_CHECK(list.entries().size() <= rv::NoDialList::kMaxEntries);
  FUZZ_CHECK(list.notes().size() <= rv::NoDialList::kMaxNotes + 1);
  for (const auto& entry : list.entries()) {
    const std::string_view digits = rv::text_of(entry);
    // An empty entry would be a prefix of every number and so match whatever is dialed.
    FUZZ_CHECK(!digits.empty() && digits.size() <= rv::NoDialList::kMaxDigits);
    for (char c : digits) FUZZ_CHECK(c >= '0' && c <= '9');
  }
  // match() gets the number as typed, so it must itself look past punctuation: 1-900-555 counts
  // here as 1900555.
  std::string dialed_digits;
  for (char c : dialed)
    if (c >= '0' && c <= '9') dialed_digits.push_back(c);
  std::string_view longest;
  bool found = false;
  for (const auto& entry : list.entries()) {
    const std::string_view digits = rv::text_of(entry);
    // With entries 1 and 1900, 1900555 gives 1900 in either order; two matches of equal length are
    // the same digits, so ties don't matter.
    if (std::string_view(dialed_digits).starts_with(digits) &&
        (!found || digits.size() > longest.size())) {
      longest = digits;
      found = true;
    }
  }
  const auto match = list.match(dialed);
  FUZZ_CHECK(match.has_value() == found);
  if (found) FUZZ_CHECK(*match == longest);
  return 0;
}
