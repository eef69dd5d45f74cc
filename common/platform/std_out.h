// The operating system's standard output stream, apart from the local screen window: the
// door writes only its start-up failure messages and a clear-screen sequence there, the
// editor only its notice that it creates a missing configuration file. report() is the
// operator's standard error: a detail the program's own message leaves out (which
// directory was searched, why a file that is there could not be read).
#pragma once

#include <string>
#include <string_view>

namespace rv {

class StdOut {
 public:
  virtual ~StdOut() = default;
  virtual void write(std::string_view bytes) = 0;
  // One line for standard error, without its line end.
  virtual void report(std::string_view line) { (void)line; }
};

// Collects what was written (tests, the demo).
class StringStdOut : public StdOut {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  void report(std::string_view line) override {
    reports.append(line);
    reports += '\n';
  }
  std::string text;
  std::string reports;
};

}  // namespace rv
