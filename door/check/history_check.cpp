// The callback history for rellavox --check: the file every run appends its line to and
// counts the callback limits in. A history that cannot be written never stops a run, so
// what is found here is a warning: the run goes through, but unrecorded and unlimited.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_ops.h"
#include "door/check/check_context.h"
#include "door/terms/door_options.h"

namespace rv::check {

void check_history(Context& c) {
  const std::filesystem::path path = c.file(kHistoryFileName);
  constexpr const char* kEffect =
      ": runs would not be recorded and the callback limits not applied";
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      c.warning(path, std::string("the callback history is a folder, not a file") + kEffect);
    } else if (const int e = not_regular_error(st.st_mode); e != 0) {
      c.warning(path, "the callback history cannot be used: " + reason(e) + kEffect);
    } else if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
      c.warning(path,
                "the callback history cannot be read and written: " + reason(errno) + kEffect);
    }
    return;
  }
  // Missing: the first run creates it, when the folder takes a new file. A symbolic link to
  // a history that is not there yet gets it created where it points.
  std::filesystem::path folder = c.setup.dir;
  std::error_code ec;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (target.is_relative()) target = path.parent_path() / target;
    folder = target.parent_path();
  }
  if (::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    c.warning(path, "there is no callback history and the folder takes no new file: " +
                        reason(errno) + kEffect);
  }
}

}  // namespace rv::check
