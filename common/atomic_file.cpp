// Saving a file whole or not at all: the temporary beside it, its flush, the rename over
// the old file, and the mode, owner and shared link the old file had.
#include "common/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>

namespace rv {
namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinkHops = 40;
constexpr int kTempNameTries = 100;

std::string failure(const std::string& what, const std::filesystem::path& p, int err) {
  return what + " " + p.string() + ": " + std::strerror(err);
}

// The file that path names once every symbolic link on the way is followed; a link to
// nothing yet names the file that is to be created. nullopt (with the reason) for a loop.
std::optional<std::filesystem::path> link_target(const std::filesystem::path& path,
                                                 std::string* why) {
  std::filesystem::path p = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) return p;
    std::filesystem::path to = std::filesystem::read_symlink(p, ec);
    if (ec) {
      *why = failure("cannot follow the link", p, ec.value());
      return std::nullopt;
    }
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  *why = failure("cannot follow the link", path, ELOOP);
  return std::nullopt;
}

// A name for the temporary file beside the target, different on every try.
std::filesystem::path temp_name(const std::filesystem::path& dir,
                                const std::filesystem::path& target, int attempt) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  auto mix = static_cast<std::uint64_t>(now.tv_nsec) ^
             (static_cast<std::uint64_t>(::getpid()) << 20) ^
             (static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15ull);
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back(kChars[mix % 36]);
    mix /= 36;
  }
  return dir / ("." + target.filename().string() + "." + suffix);
}

struct OldFile {
  uid_t owner;
  gid_t group;
  mode_t mode;
};

class Replace {
 public:
  Replace(FileOps& ops, std::filesystem::path target, std::filesystem::path dir)
      : ops_(ops), target_(std::move(target)), dir_(std::move(dir)) {}

  ReplaceResult run(std::span<const std::uint8_t> bytes, const std::optional<OldFile>& old) {
    // A replaced file gets the old one's mode below; until then only its owner may read it.
    // A new one is created 0660 and the kernel takes the umask off.
    const mode_t create_mode = old ? S_IRUSR | S_IWUSR : S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
    for (int attempt = 0; fd_ < 0; ++attempt) {
      temp_ = temp_name(dir_, target_, attempt);
      fd_ = ops_.create_exclusive(temp_.c_str(), create_mode);
      if (fd_ < 0 && (errno != EEXIST || attempt + 1 >= kTempNameTries))
        return {failure("cannot create a temporary file in", dir_, errno)};
    }
    if (old) {
      if (std::string why = keep_owner_and_mode(*old); !why.empty()) return abandon(why);
    }
    if (std::string why = write_all(bytes); !why.empty()) return abandon(why);
    if (ops_.fsync(fd_) != 0) return abandon(failure("cannot flush", target_, errno));
    int fd = fd_;
    fd_ = -1;
    if (ops_.close(fd) != 0) return abandon(failure("cannot close", target_, errno));
    if (ops_.rename(temp_.c_str(), target_.c_str()) != 0)
      return abandon(failure("cannot replace", target_, errno));
    temp_.clear();
    return flush_directory();
  }

 private:
  // The owner and group as far as this account may set them: anyone may keep their own,
  // a member of the old group may keep that group, and only root may give a file away.
  std::string keep_owner_and_mode(const OldFile& old) {
    if (ops_.fchown(fd_, old.owner, old.group) != 0) {
      if (errno != EPERM) return failure("cannot set the owner of", target_, errno);
      if (ops_.fchown(fd_, static_cast<uid_t>(-1), old.group) != 0 && errno != EPERM)
        return failure("cannot set the group of", target_, errno);
    }
    // After the owner: a change of owner clears the set-id bits.
    if (ops_.fchmod(fd_, old.mode) != 0)
      return failure("cannot set the permissions of", target_, errno);
    return {};
  }

  std::string write_all(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ops_.write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return failure("cannot write", target_, errno);
      if (n == 0)
        return "cannot write " + target_.string() + ": only " + std::to_string(done) + " of " +
               std::to_string(bytes.size()) + " bytes written";
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  // The rename is made durable by flushing the directory that holds it.
  ReplaceResult flush_directory() {
    int dfd = ops_.open_directory(dir_.c_str());
    int err = errno;
    if (dfd >= 0) {
      int rc = ops_.fsync(dfd);
      err = errno;
      ops_.close(dfd);
      // Some file systems cannot flush a directory at all; that is no failure.
      if (rc == 0 || err == EINVAL || err == ENOTSUP) return {{}, true};
    }
    return {failure("cannot flush directory", dir_, err), true};
  }

  // Closes and removes the temporary file; the old file was never touched.
  ReplaceResult abandon(std::string why) {
    int err = errno;
    if (fd_ >= 0) ops_.close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ops_.unlink(temp_.c_str());
    errno = err;
    return {std::move(why)};
  }

  FileOps& ops_;
  std::filesystem::path target_;
  std::filesystem::path dir_;
  std::filesystem::path temp_;
  int fd_ = -1;
};

}  // namespace

ReplaceResult write_file_atomically(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes, FileOps& ops) {
  std::string why;
  std::optional<std::filesystem::path> target = link_target(path, &why);
  if (!target) return {why};
  std::filesystem::path dir = target->parent_path();
  if (dir.empty()) dir = ".";

  std::optional<OldFile> old;
  struct stat st {};
  if (::stat(target->c_str(), &st) == 0) {
    old = OldFile{st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
  } else if (errno != ENOENT) {
    return {failure("cannot look at", *target, errno)};
  }
  return Replace(ops, *target, dir).run(bytes, old);
}

}  // namespace rv
