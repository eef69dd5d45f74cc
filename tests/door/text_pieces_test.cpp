// TextPieceReader: the sysop's lists in pieces of at most 79 characters, CR LF one line end,
// Ctrl-Z the end, read in 64 KiB blocks; the pieces are those of a plain byte-by-byte
// reading of the same bytes wherever the blocks split them.
#include "door/caller/text_pieces.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "harness/temp_dir.h"

namespace rv::test {
namespace {

struct Piece {
  std::string text;
  bool more;
  bool operator==(const Piece&) const = default;
};

// The PC's reading, one byte at a time over the whole text, into pieces for a buffer of
// `room` bytes.
std::vector<Piece> plain_pieces(const std::string& bytes, std::size_t room) {
  std::vector<Piece> out;
  std::size_t at = 0;
  bool end = false;
  auto get = [&]() -> int {
    if (end || at >= bytes.size()) {
      end = true;
      return -1;
    }
    const char c = bytes[at++];
    if (c == '\r' && at < bytes.size() && bytes[at] == '\n') {
      ++at;
      return '\n';
    }
    if (c == 0x1A) {
      end = true;
      return -1;
    }
    return static_cast<unsigned char>(c);
  };
  const std::size_t limit = std::min<std::size_t>(room - 1, 79);
  for (;;) {
    std::string piece;
    while (piece.size() < limit) {
      const int c = get();
      if (c < 0) break;
      piece.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    out.push_back({piece.substr(0, piece.find('\0')), !end});  // as text_of reads it
    if (end) return out;
  }
}

std::vector<Piece> reader_pieces(const std::string& bytes, std::size_t room) {
  TempDir dir;
  dir.write("LIST", bytes);
  TextPieceReader reader(dir / "LIST");
  EXPECT_TRUE(reader.is_open());
  std::vector<Piece> out;
  std::vector<char> dst(room);
  for (;;) {
    const bool more = reader.next(dst);
    out.push_back({dst.data(), more});
    EXPECT_EQ(reader.length(), std::string_view(dst.data()).size());
    if (!more) return out;
  }
}

constexpr std::size_t kBlock = 64 * 1024;

TEST(TextPieceReader, PiecesAreThoseOfAPlainReadingAtEveryBlockBoundary) {
  // Each case puts its bytes right before, across and after the first block boundary.
  const std::vector<std::string> tails = {"",
                                          "\r",
                                          "\n",
                                          "\r\n",
                                          "\r\r\n",
                                          "\x1A",
                                          "\r\x1A",
                                          "x\rx",
                                          "555\r\n",
                                          "\r\n\r",
                                          "\x1A\r\n",
                                          std::string(200, 'y') + "\r\n",
                                          std::string("a\0b\r\n", 5),
                                          std::string("\0\0\r\n", 4)};
  for (const std::string& tail : tails) {
    for (std::size_t shift = 0; shift < 4; ++shift) {
      std::string bytes;
      while (bytes.size() + 12 < kBlock) bytes += "217 Town\r\n";
      bytes.resize(kBlock - shift, 'z');
      bytes += tail;
      bytes += "212\r\nend";
      for (std::size_t room : {std::size_t{80}, std::size_t{2}, std::size_t{200}})
        ASSERT_EQ(reader_pieces(bytes, room), plain_pieces(bytes, room))
            << "tail " << testing::PrintToString(tail) << " shift " << shift << " room " << room;
    }
  }
}

TEST(TextPieceReader, RandomTextsOverSeveralBlocks) {
  std::mt19937 rng(18);
  const char alphabet[] = "0123456789 \r\n\r\nABC\x1A\0";
  for (int round = 0; round < 40; ++round) {
    std::string bytes(static_cast<std::size_t>(rng() % (3 * kBlock)), ' ');
    for (char& c : bytes) {
      c = alphabet[rng() % (sizeof alphabet - 1)];
      if (c == 0x1A && rng() % 50 != 0) c = '5';  // a Ctrl-Z now and then, not at once
    }
    ASSERT_EQ(reader_pieces(bytes, 80), plain_pieces(bytes, 80)) << "round " << round;
  }
}

TEST(TextPieceReader, RewindStartsAgainAndAMissingFileIsNotOpen) {
  TempDir dir;
  dir.write("LIST", std::string("first\r\nsecond"));
  TextPieceReader reader(dir / "LIST");
  char piece[80];
  EXPECT_TRUE(reader.next(piece));
  EXPECT_FALSE(reader.next(piece));
  EXPECT_STREQ(piece, "second");
  reader.rewind();
  EXPECT_TRUE(reader.next(piece));
  EXPECT_STREQ(piece, "first\n");
  TextPieceReader missing(dir / "NONE");
  EXPECT_FALSE(missing.is_open());
  EXPECT_FALSE(missing.next(piece));
  EXPECT_STREQ(piece, "");
}

}  // namespace
}  // namespace rv::test
