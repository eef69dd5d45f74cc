// One door over simulated backends for the whole fuzzing process (a fresh node directory
// and door for every input would cost more than the code under test): each input writes
// the files it needs and sets the state the routine reads.
#pragma once

#include <string>

#include "harness/door_harness.h"

namespace rv::fuzz {

// Destroyed at exit, which removes its node directory.
inline test::RemoteCaller& node() {
  static test::RemoteCaller harness;
  return harness;
}

inline void write_node_file(const char* name, const std::string& bytes) {
  node().dir.write(name, bytes);
}

inline std::string read_node_file(const char* name) {
  return node().dir.read(name);
}

// The activity log starts empty for each input.
inline void clear_log() {
  std::error_code ec;
  std::filesystem::remove(node().dir.path() / "door.log", ec);
}

}  // namespace rv::fuzz
