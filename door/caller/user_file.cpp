// Reading USERS.BBS in large blocks of whole records, the record's fields, and the quick
// byte test for a record that cannot match the caller's numbers.
#include "door/caller/user_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace rv {

namespace {

// Where a counted text's characters lie, cut to the field, the buffer's capacity, the record
// and the first NUL.
std::span<const std::uint8_t> counted_text(std::span<const std::uint8_t> record, std::size_t off,
                                           std::size_t max_chars, std::size_t capacity) {
  if (off >= record.size() || capacity == 0) return {};
  std::size_t length = record[off];
  length = std::min({length, max_chars, capacity - 1, record.size() - off - 1});
  auto text = record.subspan(off + 1, length);
  if (const void* nul = std::memchr(text.data(), 0, text.size()))
    text =
        text.first(static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - text.data()));
  return text;
}

}  // namespace

void copy_counted_text(std::span<const std::uint8_t> record, std::size_t off, std::size_t max_chars,
                       std::span<char> dst) {
  if (dst.empty()) return;
  auto text = counted_text(record, off, max_chars, dst.size());
  if (!text.empty()) std::memcpy(dst.data(), text.data(), text.size());
  dst[text.size()] = '\0';
}

std::uint16_t word_at(std::span<const std::uint8_t> record, std::size_t off) {
  if (off + 1 >= record.size()) return 0;
  return static_cast<std::uint16_t>(record[off] | (record[off + 1] << 8));
}

UserFileBlocks::UserFileBlocks(const std::filesystem::path& path)
    : file_(std::fopen(path.c_str(), "rb")) {
  if (!file_) return;
  // Blocks go straight from the file into block_, without a copy through stdio's buffer.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  // The whole records present now; the scan reads no further even if the file grows.
  long size = -1;
  if (std::fseek(file_, 0, SEEK_END) == 0) size = std::ftell(file_);
  std::rewind(file_);
  records_ = size > 0 ? static_cast<std::uint64_t>(size) / kUserRecordSize : 0;
  if (records_ > 0)
    block_.reset(
        static_cast<std::uint8_t*>(::operator new[](kBlockBytes, std::align_val_t{kPageSize})));
}

void UserFileBlocks::AlignedFree::operator()(std::uint8_t* p) const {
  ::operator delete[](p, std::align_val_t{kPageSize});
}

UserFileBlocks::~UserFileBlocks() {
  if (file_) std::fclose(file_);
}

std::span<const std::uint8_t> UserFileBlocks::next_block() {
  if (!file_ || !block_ || handed_out_ >= records_) return {};
  std::uint64_t want = std::min<std::uint64_t>(kBlockRecords, records_ - handed_out_);
  const std::size_t bytes = static_cast<std::size_t>(want) * kUserRecordSize;
  std::size_t got = std::fread(block_.get(), 1, bytes, file_);
  // A file cut short while being read ends the scan at its last whole record.
  std::size_t whole = got / kUserRecordSize;
  if (whole < want) records_ = handed_out_ + whole;
  handed_out_ += whole;
  return {block_.get(), whole * kUserRecordSize};
}

}  // namespace rv
