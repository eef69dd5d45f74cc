// Something a wait can end early for: a serial line, a keyboard. Real backends name a file
// descriptor that poll() watches; simulated ones name the virtual time of their next event.
// A wait ends when a source is ready, a source's event time comes, or the deadline passes;
// callers always look again at everything they watch afterwards.
#pragma once

#include <cstdint>
#include <optional>

namespace rv {

class WaitSource {
 public:
  virtual ~WaitSource() = default;
  // Input (or a change) is pending now.
  virtual bool ready() = 0;
  // Real backends: descriptor that becomes readable (or hangs up) on input; -1 for none.
  virtual int poll_fd() const { return -1; }
  // Real backends: a second descriptor that becomes readable when something poll_fd()
  // does not report has changed (a tty's carrier, watched by a helper thread); -1 for none.
  virtual int change_fd() const { return -1; }
  // Real backends: longest a wait may block before this source must be looked at again,
  // for changes no descriptor reports (a tty's carrier line); -1 for no limit.
  virtual int max_block_ms() const { return -1; }
  // Simulated backends: virtual time in ms of the next scheduled input or change.
  virtual std::optional<std::int64_t> next_event_ms() const { return std::nullopt; }
};

}  // namespace rv
