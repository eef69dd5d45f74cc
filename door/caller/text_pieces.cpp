// Reading the sysop's text lists (LOCAL.LST, PCP.DAT) line by line in pieces of at most
// 79 characters, as the PC's reader did.
#include "door/caller/text_pieces.h"

namespace rv {

namespace {
constexpr int kCtrlZ = 0x1A;
}

TextPieceReader::TextPieceReader(const std::filesystem::path& path)
    : file_(std::fopen(path.c_str(), "rb")) {}

TextPieceReader::~TextPieceReader() {
  if (file_) std::fclose(file_);
}

void TextPieceReader::rewind() {
  if (file_) std::rewind(file_);
  at_end_ = false;
}

int TextPieceReader::get() {
  if (!file_) at_end_ = true;
  if (at_end_) return EOF;
  int c = std::getc(file_);
  if (c == '\r') {
    int after = std::getc(file_);
    if (after == '\n') return '\n';
    if (after != EOF) std::ungetc(after, file_);
  }
  if (c == EOF || c == kCtrlZ) {
    at_end_ = true;
    return EOF;
  }
  return c;
}

bool TextPieceReader::next(std::span<char> dst) {
  if (dst.empty()) return false;
  std::size_t limit = dst.size() - 1 < kPieceChars ? dst.size() - 1 : kPieceChars;
  std::size_t n = 0;
  while (n < limit) {
    int c = get();
    if (c == EOF) break;
    dst[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  dst[n] = '\0';
  return !at_end_;
}

}  // namespace rv
