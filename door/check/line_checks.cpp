// The run's lines as --check sees them: where the caller is (the drop file's comm type and
// the options), whether a run could call them back, and the dial line's device.
#include <fcntl.h>

#include <cstdint>
#include <vector>

#include "door/check/check_context.h"
#include "door/host/bounded_read.h"
#include "door/host/drop_file_format.h"
#include "door/host/drop_file_search.h"

namespace rv::check {

namespace {

constexpr std::size_t kMostDropFileBytes = 65536;

}  // namespace

LinePlan check_lines(Context& c, const std::filesystem::path& cfg, int port) {
  int comm_type = -1;
  long handle = -1;
  std::filesystem::path drop_path = cfg;
  const DropFileSearch search = find_drop_file(c.setup.dir, c.setup.run_options.drop_file);
  if (search.found && search.found->kind == DropFileKind::door32_sys) {
    std::vector<std::uint8_t> bytes;
    if (read_bounded(system_file_ops(), search.found->path, O_RDONLY, kMostDropFileBytes, bytes)
            .ok) {
      const CallerRecord r = drop_file_format(DropFileKind::door32_sys).read(bytes);
      comm_type = r.comm_type;
      handle = r.comm_handle;
      drop_path = search.found->path;
    }
  }
  const LinePlan plan = plan_lines(c.setup.run_options, comm_type, handle);
  if (!plan.refused.empty()) {
    c.problem(drop_path, plan.refused);
    return plan;
  }
  if (!plan.two_lines()) return plan;
  c.note(cfg, "the caller stays on " + caller_line_name(plan, port) +
                  " (never hung up); callbacks go out on the dial line " + plan.dial->device +
                  " (from " + plan.dial->origin + ")");
  PortDevice dial;
  dial.device = plan.dial->device;
  dial.variable = plan.dial->origin;
  dial.from_environment = true;
  check_device(c, cfg, dial, "The dial line");
  return plan;
}

}  // namespace rv::check
