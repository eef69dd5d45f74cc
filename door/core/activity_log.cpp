#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "door/core/door.h"

namespace rv {

// Appends eline to the activity log as one line. The entry goes out in one write() on a
// file opened for appending, so nodes sharing one log never interleave their entries. The
// file holds DOS text: every line feed is stored as CR LF, as the BBS's tools expect. A
// log that cannot be written does not stop the run; the sysop is told once.
void Door::update_log() {
  std::string_view path_text = text_of(config.log_file);
  if (path_text.empty() || path_text[0] == ' ' || path_text[0] == '\r') return;

  // eline is at most 199 bytes; every LF may double, plus the closing CR LF.
  char entry[2 * sizeof eline + 2];
  std::size_t len = 0;
  auto put = [&](char c) {
    if (c == '\n') entry[len++] = '\r';
    entry[len++] = c;
  };
  for (char c : text_of(eline)) put(c);
  put('\n');

  std::filesystem::path path = p.node_dir / std::filesystem::path(std::string(path_text));
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  int error = 0;
  if (fd < 0) {
    error = errno;
  } else {
    ssize_t written = ::write(fd, entry, len);
    if (written < 0) {
      error = errno;
    } else if (static_cast<std::size_t>(written) != len) {
      error = ENOSPC;
    }
    if (::close(fd) != 0 && error == 0) error = errno;
  }
  if (error == 0 || log_failure_reported) return;
  log_failure_reported = true;
  p.screen.put("\r\nCannot write the activity log " + path.string() + ": " + std::strerror(error) +
               "\r\n");
}

}  // namespace rv
