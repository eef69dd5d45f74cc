// Reads the sysop's text lists (LOCAL.LST, PCP.DAT) the way the PC's text-mode line reader
// did: CR LF counts as one line end, a Ctrl-Z ends the file, and a line comes out in pieces
// of at most 79 characters (a longer line gives several pieces). A piece keeps its line end.
// The file is read in blocks of 64 KiB (one read each), a block is searched for a Ctrl-Z
// once, and a piece's line end is found eight bytes at a time, so a long list costs little more
// than reading it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>

#include "common/file_ops.h"

namespace rv {

class TextPieceReader {
 public:
  static constexpr std::size_t kPieceChars = 79;

  // Opens the file, which must be a regular file, through `ops`.
  explicit TextPieceReader(const std::filesystem::path& path, FileOps& ops = system_file_ops());
  ~TextPieceReader();
  TextPieceReader(const TextPieceReader&) = delete;
  TextPieceReader& operator=(const TextPieceReader&) = delete;

  // False when the file could not be opened; errno then tells why.
  bool is_open() const { return fd_ >= 0; }
  // The errno of a read that failed (0 while none has): the text then ended there, and
  // it is not the whole file.
  int read_error() const { return read_error_; }
  void rewind();

  // Reads the next piece into dst (at most kPieceChars characters and never more than
  // dst holds, NUL-terminated; empty when nothing was left). Returns false when the read
  // met the end of the file: the text it returned had no line end behind it.
  bool next(std::span<char> dst);
  // The last piece's length up to its first NUL (what text_of gives for it), known
  // without a search: the reader notes where the NUL bytes of a block are.
  std::size_t length() const { return length_; }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  static constexpr std::size_t kSlack = 8;  // past the block, for the line-end search

  bool fill();  // the next block; false at the end of the file or a read error
  std::size_t find_in_block(char c, std::size_t from) const;  // len_ when it is not there

  FileOps& ops_;
  int fd_ = -1;
  int read_error_ = 0;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0, len_ = 0;
  std::size_t ctrl_z_ = 0;  // where the block's first Ctrl-Z is (len_ when it has none)
  std::size_t nul_ = 0;     // where its next NUL not yet read is (len_ when none is left)
  std::size_t length_ = 0;
  bool at_end_ = false;  // the end of the text (end of file or Ctrl-Z) has been met
};

}  // namespace rv
