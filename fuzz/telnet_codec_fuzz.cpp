// The telnet codec, three ways: any bytes decode inside the decoder's bounds; a stream the
// encoders built (data, negotiations, sub-negotiations, binary or not) decodes back to
// exactly what was encoded; and two negotiators that accept different options settle after
// a bounded exchange, whatever either of them asks for.
#include <cstdint>
#include <deque>
#include <vector>

#include "common/protocol/telnet_codec.h"
#include "support/byte_reader.h"
#include "support/fuzz_check.h"

using namespace rv::telnet;

namespace {

struct Item {
  Event::Kind kind;
  std::uint8_t a = 0, b = 0;
  std::vector<std::uint8_t> value;  // sub-negotiation: option first
};

void decode_anything(const std::uint8_t* data, std::size_t size) {
  Decoder d;
  d.set_binary(size > 0 && (data[0] & 1));
  for (std::size_t i = 0; i < size; ++i) {
    Event e = d.feed(data[i]);
    if (e.kind == Event::Kind::subnegotiation) FUZZ_CHECK(d.sub_size() <= Decoder::kSubCapacity);
  }
}

void round_trip(rv::fuzz::ByteReader in) {
  const bool binary = in.byte() & 1;
  std::vector<Item> items;
  std::vector<std::uint8_t> wire;
  auto append = [&](const Bytes& b) { wire.insert(wire.end(), b.begin(), b.end()); };
  while (!in.empty() && items.size() < 512) {
    const std::uint8_t kind = in.byte() % 4;
    if (kind <= 1) {
      const std::uint8_t byte = in.byte();
      items.push_back({Event::Kind::data, byte, 0, {}});
      append(encode_data(byte, binary));
    } else if (kind == 2) {
      const std::uint8_t cmd = static_cast<std::uint8_t>(kWill + in.byte() % 4);
      const std::uint8_t option = in.byte();
      items.push_back({Event::Kind::negotiation, cmd, option, {}});
      append(encode_negotiation(cmd, option));
    } else {
      const std::uint8_t option = in.byte();
      std::string value = in.piece(8);
      Item item{Event::Kind::subnegotiation, 0, 0, {}};
      item.value.push_back(option);
      item.value.insert(item.value.end(), value.begin(), value.end());
      items.push_back(item);
      append(encode_subnegotiation(option, reinterpret_cast<const std::uint8_t*>(value.data()),
                                   value.size()));
    }
  }
  Decoder d;
  d.set_binary(binary);
  std::size_t next = 0;
  for (std::uint8_t byte : wire) {
    Event e = d.feed(byte);
    if (e.kind == Event::Kind::none) continue;
    FUZZ_CHECK(next < items.size());
    const Item& want = items[next++];
    FUZZ_CHECK(e.kind == want.kind);
    if (e.kind == Event::Kind::data) FUZZ_CHECK(e.byte == want.a);
    if (e.kind == Event::Kind::negotiation) FUZZ_CHECK(e.byte == want.a && e.option == want.b);
    if (e.kind == Event::Kind::subnegotiation) {
      FUZZ_CHECK(!d.truncated());
      FUZZ_CHECK(std::vector<std::uint8_t>(d.sub_data(), d.sub_data() + d.sub_size()) ==
                 want.value);
    }
  }
  FUZZ_CHECK(next == items.size());
}

void negotiators_settle(rv::fuzz::ByteReader in) {
  Negotiator ends[2];
  // A few options each end accepts, then requests from either end.
  for (int k = 0; k < 8; ++k) {
    const std::uint8_t who = in.byte(), option = in.byte() % 8;
    if (who & 1) ends[who >> 7].accept_local(option);
    if (who & 2) ends[who >> 7].accept_remote(option);
  }
  std::deque<std::pair<int, Bytes>> wire;  // (receiver, bytes)
  int messages = 0;
  while (!in.empty()) {
    const std::uint8_t req = in.byte();
    const int from = req >> 7;
    const std::uint8_t option = req % 8;
    Bytes b = (req & 8) ? ends[from].request_local(option) : ends[from].request_remote(option);
    if (b.n) wire.push_back({1 - from, b});
    // Deliver some of what is in flight (never all at once: requests cross on the way).
    for (std::uint8_t k = in.byte() % 4; k > 0 && !wire.empty(); --k) {
      auto [to, msg] = wire.front();
      wire.pop_front();
      FUZZ_CHECK(msg.n == 3 && msg.b[0] == kIac);
      Bytes answer = ends[to].receive(msg.b[1], msg.b[2]);
      if (answer.n) wire.push_back({1 - to, answer});
      FUZZ_CHECK(++messages < 100000);
    }
  }
  for (int guard = 0; !wire.empty(); ++guard) {
    FUZZ_CHECK(guard < 4096);
    auto [to, msg] = wire.front();
    wire.pop_front();
    Bytes answer = ends[to].receive(msg.b[1], msg.b[2]);
    if (answer.n) wire.push_back({1 - to, answer});
  }
  // Settled: no option is left half asked on an end whose peer has answered everything.
  for (int e = 0; e < 2; ++e)
    for (int option = 0; option < 8; ++option) {
      FUZZ_CHECK(ends[e].local(static_cast<std::uint8_t>(option)) != Negotiator::State::asked);
      FUZZ_CHECK(ends[e].remote(static_cast<std::uint8_t>(option)) != Negotiator::State::asked);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decode_anything(data, size);
  round_trip({data, size});
  negotiators_settle({data, size});
  return 0;
}
