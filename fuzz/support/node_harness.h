// One node over simulated backends for the whole fuzzing process (a fresh node directory
// for every input would cost more than the code under test): each input writes the files
// it needs and builds a fresh run with the state the routine reads.
#pragma once

#include <optional>
#include <string>

#include "harness/door_harness.h"

namespace rv::fuzz {

// Destroyed at exit, which removes its node directory.
inline test::RemoteCaller& node() {
  static test::RemoteCaller harness;
  return harness;
}

// A new run over the node for one input, built from `setup` (by default the node's remote
// caller's); the run of the input before is gone.
inline Door& fresh_run(DoorSetup setup = test::RemoteCaller::remote_setup()) {
  static std::optional<Door> run;
  run.reset();
  test::RemoteCaller& h = node();
  run.emplace(Platform{h.screen, h.keyboard, h.clock, h.out, nullptr, h.dir.path(), &h.stop},
              std::move(setup));
  return *run;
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
