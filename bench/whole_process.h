// What the benchmarks share: a program started as a whole process and timed, the median
// of a set of timings, and programs timed side by side in interleaved rounds.
#pragma once

#include <string>
#include <vector>

namespace rv::bench {

// Starts args (a program and its arguments) with standard output on /dev/null and returns
// its wall time in ms; ends the benchmark with a message when it fails.
double run_ms(const std::vector<std::string>& args);

double median(std::vector<double> v);

// Each program timed once a round, in order, for `runs` rounds after two rounds to warm
// up; the first is the yardstick (cat of the file) and the last the door.
struct Rounds {
  std::vector<double> medians_ms;  // one for each program, in order
  // The last program's time over the first's in one round: the lowest and the highest.
  double lowest_ratio = 0, highest_ratio = 0;
};
Rounds time_rounds(const std::vector<std::vector<std::string>>& programs, int runs);

}  // namespace rv::bench
