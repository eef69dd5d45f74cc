// The local keyboard as DOS read it: one byte per call, an extended key as 0 and then its
// scan code.
#include "door/line/caller_line.h"

namespace rv {

// A key is waiting, or the second byte of an extended key. Without a local keyboard there
// is never one.
bool CallerLine::local_key_waiting() {
  if (pending_scan_code_) return true;
  return keyboard_.present() && keyboard_.key_waiting();
}

// The next byte of the local keyboard; only called after local_key_waiting().
std::uint8_t CallerLine::local_key_read() {
  if (pending_scan_code_) {
    std::uint8_t scan_code = *pending_scan_code_;
    pending_scan_code_.reset();
    return scan_code;
  }
  Key key = keyboard_.read_key();
  if (!key.is_extended()) return key.code;
  pending_scan_code_ = key.code;
  return 0;
}

}  // namespace rv
