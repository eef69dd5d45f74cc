// The bounded, timed journal of what one piece of the simulated world did.
#include "sim/event_journal.h"

namespace rv {

// Keeps the first kCapacity events and just counts later ones, so a long run keeps its beginning
// and text() ends by telling how many entries are absent. contains() searches the kept entries
// alone, so a dropped event is not found.
void EventJournal::add(std::int64_t at_ms, std::string text) {
  if (entries_.size() >= kCapacity) {
    ++dropped_;
    return;
  }
  entries_.push_back({at_ms, std::move(text)});
}

std::string EventJournal::text(bool with_times, std::string_view indent) const {
  std::string out;
  for (const Entry& e : entries_) {
    out += indent;
    if (with_times) out += std::to_string(e.at_ms) + " ";
    out += e.text;
    out += "\n";
  }
  if (dropped_ > 0) {
    out += indent;
    out += "(" + std::to_string(dropped_) + " more entries not kept)\n";
  }
  return out;
}

bool EventJournal::contains(std::string_view part) const {
  for (const Entry& e : entries_)
    if (e.text.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace rv
