// The serial ports' settings as found, kept so that a signal handler can put them back.
#include "common/platform/posix/port_settings_keeper.h"

#include <csignal>
#include <cstddef>

namespace rv {
namespace {

struct Kept {
  volatile sig_atomic_t in_use = 0;  // set last, cleared first: a handler sees whole entries
  int fd = -1;
  termios settings{};
};
constexpr std::size_t kPorts = 4;
Kept g_kept[kPorts];

}  // namespace

void keep_port_settings(int fd, const termios& settings) {
  forget_port_settings(fd);
  for (Kept& k : g_kept) {
    if (k.in_use) continue;
    k.fd = fd;
    k.settings = settings;
    k.in_use = 1;
    return;
  }
}

void forget_port_settings(int fd) {
  for (Kept& k : g_kept)
    if (k.in_use && k.fd == fd) k.in_use = 0;
}

void put_back_port_settings_now() {
  for (Kept& k : g_kept)
    if (k.in_use) ::tcsetattr(k.fd, TCSANOW, &k.settings);
}

}  // namespace rv
