// The door's standard-output messages when standard output is the caller's (a
// standard-I/O door): they go to standard error with its reports, never to the caller.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "common/platform/std_out.h"

namespace rv {

class StderrOut : public StdOut {
 public:
  void write(std::string_view bytes) override { write_all(bytes); }
  void report(std::string_view line) override { write_all(std::string(line) + "\n"); }

 private:
  static void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(2, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
};

}  // namespace rv
