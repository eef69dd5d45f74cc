// The part of a wait source that the real clock's poll() watches: a real backend's
// descriptors, and how long a wait may go without looking at the source again.
#pragma once

#include "common/platform/wait_source.h"

namespace rv {

class PolledSource {
 public:
  virtual ~PolledSource() = default;
  // A descriptor that becomes readable (or hangs up) on input; -1 for none.
  virtual int poll_fd() const { return -1; }
  // A second descriptor that becomes readable when something poll_fd() does not report has
  // changed (a tty's carrier, watched by a helper thread); -1 for none.
  virtual int change_fd() const { return -1; }
  // Longest a wait may block before this source must be looked at again, for changes no
  // descriptor reports (a tty's carrier line); -1 for no limit.
  virtual int max_block_ms() const { return -1; }
};

// The source's polled part; nullptr when it has none (a simulated source).
inline const PolledSource* polled_part(const WaitSource* source) {
  return dynamic_cast<const PolledSource*>(source);
}

}  // namespace rv
