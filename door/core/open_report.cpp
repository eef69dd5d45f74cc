// The door's own messages for a missing node file name no directory and no cause; this
// line on standard error gives the sysop both.
#include <cstring>
#include <string>
#include <system_error>

#include "door/core/door.h"

namespace rv {

void Door::report_not_opened(const char* file_name, int error_number, std::string_view advice) {
  std::error_code ec;
  const std::filesystem::path path = node_file(file_name);
  std::filesystem::path shown = std::filesystem::absolute(path, ec);
  if (ec) shown = path;
  shown = shown.lexically_normal();
  std::string message = "rellavox: ";
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    message += "cannot open " + shown.string() + ": " +
               (error_number != 0 ? std::strerror(error_number) : "unknown error");
  } else {
    message +=
        std::string("no ") + file_name + " (in any letter case) in " + shown.parent_path().string();
  }
  if (!advice.empty()) {
    message += "; ";
    message += advice;
  }
  p.std_out.report(message);
}

}  // namespace rv
