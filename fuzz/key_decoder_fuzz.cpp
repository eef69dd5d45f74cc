// The terminal key decoder: any bytes at any pace. A byte never adds more keys than
// promised, the key queue stays bounded, what waits is settled by its time-out, and a
// printable ASCII byte read with nothing pending is that key.
#include <cstdint>

#include "common/protocol/key_decoder.h"
#include "support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rv::KeyDecoder decoder;
  std::int64_t now = 1000;
  // Pairs: a gap in milliseconds (0 to 255) and a byte; now and then the reader takes keys.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    now += data[i];
    const std::int64_t wait = decoder.ms_until_expiry(now);
    FUZZ_CHECK(decoder.pending() ? wait >= 0 && wait <= rv::KeyDecoder::kSequenceTimeoutMs
                                 : wait == -1);
    decoder.expire(now);
    const bool plain = !decoder.pending() && decoder.room() >= rv::KeyDecoder::kMaxKeysPerByte;
    const std::size_t room = decoder.room();
    // Keys already queued come out first; the plain byte's key is the last one.
    const std::uint8_t b = data[i + 1];
    decoder.feed(b, now);
    FUZZ_CHECK(decoder.room() <= rv::KeyDecoder::kMaxKeys);
    FUZZ_CHECK(decoder.room() <= room && room - decoder.room() <= rv::KeyDecoder::kMaxKeysPerByte);
    if (plain && b >= 0x20 && b < 0x7F) {
      FUZZ_CHECK(room - decoder.room() == 1);
      rv::Key last{};
      while (decoder.has_key()) last = decoder.next_key();
      FUZZ_CHECK(last == rv::Key::ch(b));
    } else if (b & 0x40) {
      while (decoder.has_key()) decoder.next_key();
    }
  }
  now += rv::KeyDecoder::kSequenceTimeoutMs + 1;
  decoder.expire(now);
  FUZZ_CHECK(!decoder.pending());
  FUZZ_CHECK(decoder.ms_until_expiry(now) == -1);
  return 0;
}
