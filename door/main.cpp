// rellavox: the callback-validation door. Started by the BBS in the node directory, with
// the caller on line; takes no arguments.
#include <unistd.h>

#include "common/platform/no_keyboard.h"
#include "common/platform/posix/port_map.h"
#include "common/platform/posix/system_clock.h"
#include "door/core/door.h"

namespace {

class FdStdOut : public rv::StdOut {
 public:
  void write(std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
};

}  // namespace

int main() {
  rv::Screen screen;
  rv::NoKeyboard keyboard;
  rv::SystemClock clock;
  FdStdOut out;
  rv::Door door(rv::Platform{screen, keyboard, clock, out, rv::open_port, "."});
  return door.run();
}
