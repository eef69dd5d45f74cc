// rellavox-demo --sample-node DIR: a ready node directory for a sysop to start from. The
// demo's node (a Hayes modem on COM port 1, the caller Ada Lovelace at 2400 bps, local
// callbacks only, the log in rellavox.log), with a drop file as the BBS writes it for a new
// call: logged in at the time given (now), level and flags not yet raised, every byte the
// door does not read zero. Files that are there already are never overwritten.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "door/sim/node_files.h"

namespace rv::sim {

// The sample's files, the caller logged in at hour:minute.
NodeFiles sample_node(int hour, int minute);

struct SampleNodeResult {
  std::vector<std::string> written;  // the files written, in order
  std::string error;                 // why nothing was written; empty on success
};

// Writes the sample into dir, made when missing (its parent must be there). When any of
// its files is there already, in any letter case, nothing is written and the error names
// them; a write that fails removes what it had written.
SampleNodeResult write_sample_node(const std::filesystem::path& dir, int hour, int minute);

// What rellavox-demo --sample-node prints after writing the sample: the files, the caller
// and the modem settings, and what to do next.
std::string sample_node_summary(const std::filesystem::path& dir, const SampleNodeResult& result,
                                int hour, int minute);

}  // namespace rv::sim
