// What the benchmarks share: a program started as a whole process and timed, and the
// median of a set of timings.
#pragma once

#include <string>
#include <vector>

namespace rv::bench {

// Starts args (a program and its arguments) with standard output on /dev/null and returns
// its wall time in ms; ends the benchmark with a message when it fails.
double run_ms(const std::vector<std::string>& args);

double median(std::vector<double> v);

}  // namespace rv::bench
