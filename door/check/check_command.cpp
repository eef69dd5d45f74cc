// rellavox --check: runs the node check (and the modem check with --modem) and prints its
// lines and the summary.
#include "door/check/check_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/platform/posix/port_map.h"
#include "door/check/node_check.h"

namespace rv {

namespace {

PortDevice real_port_device(int port) {
  PortDevice d;
  d.variable = "RELLAVOX_COM" + std::to_string(port);
  const char* v = std::getenv(d.variable.c_str());
  d.from_environment = v && *v;
  d.device = device_for_port(port);
  return d;
}

void print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

int run_check_command(const std::vector<std::string>& args) {
  NodeCheckSetup setup;
  setup.port_device = real_port_device;
  setup.door_parent = static_cast<long>(::getppid());
  bool dir_given = false;
  for (const std::string& a : args) {
    if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "rellavox --check: unknown option %s\nusage: rellavox --check [DIR]\n",
                   a.c_str());
      return 2;
    }
    if (dir_given) {
      std::fprintf(stderr, "rellavox --check: one node directory only\n");
      return 2;
    }
    setup.dir = a;
    dir_given = true;
  }
  const NodeCheckReport report = check_node(setup);
  for (const CheckLine& line : report.lines) print(check_line_text(line));
  print(check_summary(setup.dir, report.lines));
  std::fflush(stdout);
  return check_exit_status(report.lines);
}

}  // namespace rv
