// A bounded, timed record of what a piece of the simulated world did, for tests and the
// demo's summary: one entry per event with its virtual time. Past its capacity it keeps
// counting what it could not keep instead of growing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/visible_text.h"  // printable(), for the entries

namespace rv {

class EventJournal {
 public:
  static constexpr std::size_t kCapacity = 20000;

  struct Entry {
    std::int64_t at_ms;
    std::string text;
  };

  void add(std::int64_t at_ms, std::string text);
  const std::vector<Entry>& entries() const { return entries_; }
  std::size_t dropped() const { return dropped_; }
  // One entry a line, with the virtual time in ms in front when with_times.
  std::string text(bool with_times = true, std::string_view indent = "") const;
  // True when some entry's text contains `part`.
  bool contains(std::string_view part) const;

 private:
  std::vector<Entry> entries_;
  std::size_t dropped_ = 0;
};

}  // namespace rv
