// The operating system's standard output stream, apart from the local screen window: the
// door writes only its start-up failure messages and a clear-screen sequence there, the
// editor only its notice that it creates a missing configuration file.
#pragma once

#include <string>
#include <string_view>

namespace rv {

class StdOut {
 public:
  virtual ~StdOut() = default;
  virtual void write(std::string_view bytes) = 0;
};

// Collects what was written (tests, the demo).
class StringStdOut : public StdOut {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

}  // namespace rv
