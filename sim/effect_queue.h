// What a pure protocol core of the simulated world (the Hayes modem's, the outdial
// network's) asks its driver to do, in order, until the driver takes it: bytes to send
// somewhere, a line switched, a call or session begun or ended. Bounded in entries and in
// bytes, so no input can make it grow without end: an entry that finds no room is dropped
// and counted. Bytes for the same place as the last entry join it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace rv {

template <typename K>
class EffectQueue {
 public:
  static constexpr std::size_t kMaxEntries = 4096;
  static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

  struct Entry {
    using Kind = K;
    Kind kind;
    std::string bytes;  // for the kinds that send bytes
    bool on = false;    // for the kinds that switch something on or off
  };

  // Adds an entry; when `joins` and the last entry is of the same kind, its bytes are added
  // to that one. False when it found no room and was dropped.
  bool push(Entry e, bool joins) {
    if (entries_.size() >= kMaxEntries || bytes_ + e.bytes.size() > kMaxBytes) {
      ++dropped_;
      return false;
    }
    bytes_ += e.bytes.size();
    if (joins && !entries_.empty() && entries_.back().kind == e.kind) {
      entries_.back().bytes += e.bytes;
      return true;
    }
    entries_.push_back(std::move(e));
    return true;
  }

  // Everything queued, oldest first; the queue is empty afterwards.
  std::vector<Entry> take() {
    std::vector<Entry> out;
    out.swap(entries_);
    bytes_ = 0;
    return out;
  }

  bool empty() const { return entries_.empty(); }
  // Entries dropped for want of room since the start.
  std::size_t dropped() const { return dropped_; }

 private:
  std::vector<Entry> entries_;
  std::size_t bytes_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace rv
