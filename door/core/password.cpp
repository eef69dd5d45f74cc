// The callback password: four random capital letters from the operating system's random
// source.
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <fstream>

#include "door/core/door.h"

namespace rv {
namespace {

// One byte from the kernel's random source (getrandom, or /dev/urandom as a fallback).
std::uint8_t random_byte() {
  std::uint8_t b = 0;
  for (;;) {
    ssize_t n = ::getrandom(&b, 1, 0);
    if (n == 1) return b;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  urandom.read(reinterpret_cast<char*>(&b), 1);
  return b;
}

}  // namespace

// A generator seeded from the clock's hundredths could give only 100 passwords, so anyone
// could guess one; the letters come from the operating system's random source instead.
// Bytes of 234 and above are drawn again, so each letter is equally likely (234 = 9 x 26).
Text<6> make_password() {
  Text<6> pw{};
  for (int i = 0; i < 4; ++i) {
    std::uint8_t b;
    do {
      b = random_byte();
    } while (b >= 234);
    pw[static_cast<std::size_t>(i)] = static_cast<char>('A' + b % 26);
  }
  pw[4] = '\0';
  return pw;
}

}  // namespace rv
