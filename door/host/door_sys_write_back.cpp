/*
 * Puts an upgrade into an existing drop file. write() reads the file afresh, checks that it is
 * still the file and the caller the run began with, has door_sys_with_upgrade() build the new
 * bytes in memory, and hands them to the atomic replace.
 */
#include "door/host/door_sys_write_back.h"

#include <fcntl.h>

#include <cstring>

#include "common/atomic_file.h"
#include "door/host/bounded_read.h"
#include "door/host/door_sys_flags.h"
#include "door/host/text_lines.h"

namespace rv {

namespace {

constexpr std::size_t kMostBytes = 65536;
constexpr std::size_t kLevelLine = 15, kFlagsLine = 23, kNameLine = 10;
constexpr std::size_t kNameChars = 39;  // what the run keeps of a name

}  // namespace

std::optional<std::vector<std::uint8_t>> door_sys_with_upgrade(std::span<const std::uint8_t> bytes,
                                                               std::uint16_t level,
                                                               std::uint32_t flags) {
  const TextLines lines(bytes);
  const TextLine* level_line = lines.at(kLevelLine);
  if (!level_line) return std::nullopt;
  struct Change {
    const TextLine* line;
    std::string text;
  };
  std::vector<Change> changes = {{level_line, std::to_string(level)}};
  if (door_sys_flag_letters(lines.line(kFlagsLine)))
    changes.push_back({lines.at(kFlagsLine), door_sys_flag_line(flags)});
  std::vector<std::uint8_t> out;
  // The spare bytes cover the growth: a level has at most five digits, and the flag line stays at
  // 26 characters.
  out.reserve(bytes.size() + 8);
  std::size_t at = 0;
  for (const Change& c : changes) {  // in file order: line 15, then line 23
    // Copies what lies between the last change and this one, then skips the old text: a level "50"
    // made "100" adds three bytes and moves past two. The changes must stay in file order, or this
    // range would run backwards.
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(c.line->start));
    out.insert(out.end(), c.text.begin(), c.text.end());
    at = c.line->start + c.line->length;
  }
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return out;
}

std::string DoorSysWriteBack::write(const Upgrade& upgrade) {
  std::vector<std::uint8_t> bytes;
  const BoundedRead got = read_bounded(io_, path_, O_RDONLY, kMostBytes, bytes);
  if (!got.ok)
    return std::string(got.opened ? "read failed: " : "open failed: ") +
           error_text(got.error_number);
  // Each test below that fails sets the reason and skips the write; a reason still empty at the
  // end means the file was replaced. Without an identity from the run's start, the device and
  // inode are not compared.
  std::string reason;
  if (got.too_large) {
    reason = "the file is larger than a drop file";
  } else if (read_ && (got.st.st_dev != read_->device || got.st.st_ino != read_->inode)) {
    reason = "another file was put in its place during the run";
  } else if (TextLines(bytes).trimmed(kNameLine).substr(0, kNameChars) != upgrade.name) {
    // Only the first 39 characters are compared, so upgrade.name has to be cut to the same length.
    reason = "the file now holds another caller";
  } else if (std::optional<std::vector<std::uint8_t>> changed =
                 door_sys_with_upgrade(bytes, upgrade.level, flags_word(upgrade.flags))) {
    const ReplaceResult replaced = write_file_atomically(path_, *changed, io_);
    wipe(*changed);
    if (!replaced.replaced) reason = replaced.error;
  } else {
    reason = "the file has no line 15 for the level";
  }
  wipe(bytes);
  return reason;
}

}  // namespace rv
