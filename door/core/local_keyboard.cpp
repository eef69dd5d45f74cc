// The local keyboard as DOS read it: one byte per call, an extended key as 0 and then its
// scan code.
#include "door/core/door.h"

namespace rv {

// A key is waiting, or the second byte of an extended key. Without a local keyboard there
// is never one.
bool Door::local_key_waiting() {
  if (pending_scan_code) return true;
  return platform.keyboard.present() && platform.keyboard.key_waiting();
}

// The next byte of the local keyboard; only called after local_key_waiting().
std::uint8_t Door::local_key_read() {
  if (pending_scan_code) {
    std::uint8_t scan_code = *pending_scan_code;
    pending_scan_code.reset();
    return scan_code;
  }
  Key key = platform.keyboard.read_key();
  if (!key.is_extended()) return key.code;
  pending_scan_code = key.code;
  return 0;
}

}  // namespace rv
