// LOCAL.LST: any file classes both numbers exactly as a plain in-memory reading of the list
// does (the first line that starts with a digit is the home area code, every later one that
// ends in a line end a local exchange; CR LF is one line end, Ctrl-Z ends the file, and a
// line is read in pieces of at most 79 characters).
#include <array>
#include <string>

#include "door/caller/list_value.h"
#include "support/byte_reader.h"
#include "support/fuzz_check.h"
#include "support/node_harness.h"

namespace {

class PlainPieces {
 public:
  explicit PlainPieces(const std::string& bytes) : bytes_(bytes) {}
  // The next piece; false once the end was met.
  bool next(std::string& piece) {
    piece.clear();
    while (piece.size() < 79) {
      int c = get();
      if (c < 0) break;
      piece.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    return !end_;
  }

 private:
  int get() {
    if (end_ || at_ >= bytes_.size()) {
      end_ = true;
      return -1;
    }
    char c = bytes_[at_++];
    if (c == '\r' && at_ < bytes_.size() && bytes_[at_] == '\n') {
      ++at_;
      return '\n';
    }
    if (c == 0x1A) {
      end_ = true;
      return -1;
    }
    return static_cast<unsigned char>(c);
  }
  const std::string& bytes_;
  std::size_t at_ = 0;
  bool end_ = false;
};

std::array<rv::NumberClass, 2> plain_classes(const std::string& list,
                                             const std::array<std::int16_t, 2>& area,
                                             const std::array<std::int16_t, 2>& exchange) {
  PlainPieces pieces(list);
  std::string piece;
  int home = 0;
  for (;;) {
    bool more = pieces.next(piece);
    if (rv::starts_with_digit(piece)) {
      home = rv::leading_value(piece);
      break;
    }
    if (!more) break;
  }
  using rv::NumberClass;
  std::array<NumberClass, 2> local{NumberClass::long_distance, NumberClass::long_distance};
  for (std::size_t n = 0; n < 2; ++n)
    if (area[n] == 0 || area[n] == home) local[n] = NumberClass::home_area_toll;
  while (pieces.next(piece)) {
    if (!rv::starts_with_digit(piece)) continue;
    for (std::size_t n = 0; n < 2; ++n)
      if (local[n] == NumberClass::home_area_toll && rv::leading_value(piece) == exchange[n])
        local[n] = NumberClass::local;
  }
  return local;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rv::fuzz::ByteReader in(data, size);
  rv::DoorSetup setup = rv::test::RemoteCaller::remote_setup();
  for (std::size_t n = 0; n < 2; ++n) {
    setup.caller.numbers[n].area = static_cast<std::int16_t>(in.word() % 1000);
    setup.caller.numbers[n].pref = static_cast<std::int16_t>(in.word() % 1000);
  }
  const std::string list = in.rest();
  if (list.size() > 8192) return 0;
  rv::fuzz::write_node_file("LOCAL.LST", list);
  rv::Door& door = rv::fuzz::fresh_run(setup);
  FUZZ_CHECK(!rv::test::end_of([&] { door.judge_local_numbers(); }));
  const std::array<std::int16_t, 2> area = {door.caller().numbers[0].area,
                                            door.caller().numbers[1].area};
  const std::array<std::int16_t, 2> exchange = {door.caller().numbers[0].pref,
                                                door.caller().numbers[1].pref};
  FUZZ_CHECK(door.verdicts().number_class == plain_classes(list, area, exchange));
  return 0;
}
