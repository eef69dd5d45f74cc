// --help and --version of the three programs: the usage or "NAME VERSION", then status 0.
#include "common/help_version.h"

namespace rv {

std::string version_line(std::string_view program) {
  return std::string(program) + " " + RELLAVOX_VERSION;
}

std::optional<int> help_or_version(std::string_view arg, std::string_view program,
                                   const UsagePrinter& usage, std::FILE* out) {
  if (arg == "--help") {
    usage(out);
  } else if (arg == "--version") {
    std::fputs((version_line(program) + "\n").c_str(), out);
  } else {
    return std::nullopt;
  }
  std::fflush(out);
  return 0;
}

}  // namespace rv
