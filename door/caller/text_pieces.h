// Reads the sysop's text lists (LOCAL.LST, PCP.DAT) the way the PC's text-mode line reader
// did: CR LF counts as one line end, a Ctrl-Z ends the file, and a line comes out in pieces
// of at most 79 characters (a longer line gives several pieces). A piece keeps its line end.
#pragma once

#include <cstdio>
#include <filesystem>
#include <span>

namespace rv {

class TextPieceReader {
 public:
  static constexpr std::size_t kPieceChars = 79;

  explicit TextPieceReader(const std::filesystem::path& path);
  ~TextPieceReader();
  TextPieceReader(const TextPieceReader&) = delete;
  TextPieceReader& operator=(const TextPieceReader&) = delete;

  bool is_open() const { return file_ != nullptr; }
  void rewind();

  // Reads the next piece into dst (at most kPieceChars characters and never more than
  // dst holds, NUL-terminated; empty when nothing was left). Returns false when the read
  // met the end of the file: the text it returned had no line end behind it.
  bool next(std::span<char> dst);

 private:
  int get();  // next byte with CR LF folded to LF; EOF at the end or at a Ctrl-Z

  std::FILE* file_ = nullptr;
  bool at_end_ = false;
};

}  // namespace rv
