// The part of a wait source that the virtual clock jumps to: a simulated backend's next
// scheduled input or change, in virtual time.
#pragma once

#include <cstdint>
#include <optional>

#include "common/platform/wait_source.h"

namespace rv {

class ScheduledSource {
 public:
  virtual ~ScheduledSource() = default;
  // Virtual time in ms of the next scheduled input or change; nullopt for none.
  virtual std::optional<std::int64_t> next_event_ms() const = 0;
};

// The source's scheduled part; nullptr when it has none (a real backend).
inline const ScheduledSource* scheduled_part(const WaitSource* source) {
  return dynamic_cast<const ScheduledSource*>(source);
}

}  // namespace rv
