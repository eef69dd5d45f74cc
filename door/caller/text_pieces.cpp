// Reading the sysop's text lists (LOCAL.LST, PCP.DAT) line by line in pieces of at most
// 79 characters, as the PC's reader did.
#include "door/caller/text_pieces.h"

#include <fcntl.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace rv {

namespace {

constexpr char kCtrlZ = 0x1A;

// Where the first LF of the n bytes at p is (n when there is none), eight bytes at a time:
// lines are short, and a call to memchr for each would cost more than the search. Reads
// up to seven bytes past p + n, which the block's slack holds.
std::size_t find_lf(const char* p, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  for (std::size_t at = 0; at < n; at += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + at, 8);
    w ^= '\n' * kOnes;
    // The lowest zero byte of w (an LF) is always flagged; bytes above it may be too.
    const std::uint64_t zero = (w - kOnes) & ~w & kHigh;
    if (zero != 0) {
      const std::size_t found = at + static_cast<std::size_t>(std::countr_zero(zero) / 8);
      return found < n ? found : n;
    }
  }
  return n;
}

}  // namespace

TextPieceReader::TextPieceReader(const std::filesystem::path& path, FileOps& ops)
    : ops_(ops), fd_(open_regular(ops, path.c_str(), O_RDONLY)) {
  if (fd_ >= 0) block_ = std::make_unique<char[]>(kBlock + kSlack);
}

TextPieceReader::~TextPieceReader() {
  if (fd_ >= 0) ops_.close(fd_);
}

void TextPieceReader::rewind() {
  if (fd_ >= 0 && ops_.seek(fd_, 0, SEEK_SET) != 0 && read_error_ == 0) read_error_ = errno;
  pos_ = len_ = 0;
  at_end_ = false;
}

bool TextPieceReader::fill() {
  if (fd_ < 0 || read_error_ != 0) return false;
  for (;;) {
    const ssize_t n = ops_.read(fd_, block_.get(), kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_error_ = errno;
    pos_ = 0;
    len_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    ctrl_z_ = find_in_block(kCtrlZ, 0);
    nul_ = find_in_block('\0', 0);
    return len_ > 0;
  }
}

std::size_t TextPieceReader::find_in_block(char c, std::size_t from) const {
  const void* at = std::memchr(block_.get() + from, c, len_ - from);
  return at ? static_cast<std::size_t>(static_cast<const char*>(at) - block_.get()) : len_;
}

bool TextPieceReader::next(std::span<char> dst) {
  length_ = 0;
  if (dst.empty()) return false;
  bool nul = false;  // a NUL among the piece's characters
  const std::size_t limit = std::min(dst.size() - 1, kPieceChars);
  std::size_t n = 0;
  // Plain characters are copied a run at a time; a CR right before an LF and the LF make
  // one line end, also across two blocks.
  while (!at_end_ && n < limit) {
    if (pos_ == len_ && !fill()) {
      at_end_ = true;
      break;
    }
    // The run ends at the first LF, the Ctrl-Z or what the piece has room for. A CR is a
    // character of its own unless an LF follows it, which shows when the LF is reached.
    const char* from = block_.get() + pos_;
    const std::size_t window = std::min(std::min(len_, ctrl_z_) - pos_, limit - n);
    const std::size_t run = find_lf(from, window);
    std::memcpy(dst.data() + n, from, run);
    n += run;
    pos_ += run;
    if (nul_ < pos_) {
      nul = true;
      nul_ = find_in_block('\0', pos_);
    }
    if (n == limit) {
      // The last character a CR: an LF behind it makes it the line end.
      if (dst[n - 1] == '\r' && (pos_ < len_ || fill()) && block_[pos_] == '\n') {
        ++pos_;
        dst[n - 1] = '\n';
      }
      break;
    }
    if (pos_ == len_) continue;
    if (pos_ == ctrl_z_) {
      at_end_ = true;
      break;
    }
    ++pos_;                                // the LF
    if (n > 0 && dst[n - 1] == '\r') --n;  // CR LF
    dst[n++] = '\n';
    break;
  }
  dst[n] = '\0';
  length_ = nul ? static_cast<std::size_t>(
                      static_cast<const char*>(std::memchr(dst.data(), '\0', n)) - dst.data())
                : n;
  return !at_end_;
}

}  // namespace rv
