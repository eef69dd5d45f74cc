#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/visible_text.h"
#include "door/core/door.h"

namespace rv {

// Appends eline to the activity log as one line. The entry goes out in one write() on a
// file opened for appending, so nodes sharing one log never interleave their entries. The
// file holds DOS text: every line feed is stored as CR LF, as the BBS's tools expect. A
// log that cannot be written does not stop the run; the sysop is told once.
void Door::update_log() {
  write_log_entry(text_of(eline));
}

// Text from outside goes into the log with its control bytes made visible, and whole,
// however long it is: it can neither forge a line of its own nor drive the terminal of a
// sysop who types the log out.
void Door::log_outside_text(std::string_view lead, std::string_view raw, std::string_view tail) {
  std::string entry(lead);
  entry += visible_text(raw);
  entry += tail;
  write_log_entry(entry);
}

void Door::write_log_entry(std::string_view text) {
  std::string_view path_text = text_of(config.log_file);
  if (path_text.empty() || path_text[0] == ' ' || path_text[0] == '\r') return;

  std::string entry;
  entry.reserve(text.size() + 2);
  auto put = [&](char c) {
    if (c == '\n') entry.push_back('\r');
    entry.push_back(c);
  };
  for (char c : text) put(c);
  put('\n');
  const std::size_t len = entry.size();

  std::filesystem::path path = p.node_dir / std::filesystem::path(std::string(path_text));
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  int error = 0;
  if (fd < 0) {
    error = errno;
  } else {
    ssize_t written = ::write(fd, entry.data(), len);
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
