// The RFC 2217 client session over bytes: option negotiation, COM-port commands, and data
// passed through.
#include "common/protocol/rfc2217_session.h"

namespace rv {

using namespace telnet;

// Only grants permission and queues nothing. An option not listed here is refused by the
// negotiator whenever the server brings it up.
Rfc2217Session::Rfc2217Session() {
  negotiator_.accept_local(kOptBinary);
  negotiator_.accept_remote(kOptBinary);
  negotiator_.accept_local(kOptSga);
  negotiator_.accept_remote(kOptSga);
  negotiator_.accept_local(kOptComPort);
  negotiator_.accept_remote(kOptComPort);
}

bool Rfc2217Session::binary_send() const {
  return negotiator_.local(kOptBinary) == Negotiator::State::yes;
}
bool Rfc2217Session::binary_receive() const {
  return negotiator_.remote(kOptBinary) == Negotiator::State::yes;
}

// COM-port control is requested in the local direction only; a server that offers it itself is
// still accepted, and on_negotiation() takes either direction as agreement.
void Rfc2217Session::begin() {
  queue(negotiator_.request_local(kOptBinary));
  queue(negotiator_.request_remote(kOptBinary));
  queue(negotiator_.request_local(kOptComPort));
}

// All or nothing: a sequence that does not fit whole is not queued at all, so the server never
// gets half a command. Each byte's data flag goes at its running number modulo the capacity, which
// drop_queued_data() relies on.
bool Rfc2217Session::queue(const Bytes& bytes, bool data) {
  if (output_.room() < bytes.n) return false;
  for (std::uint8_t b : bytes) {
    output_.push(b);
    queued_data_[queued_++ % kOutputCapacity] = data;
  }
  return true;
}

// Empties the ring completely before refilling it, so new flags cannot overwrite ones still to be
// read. The oldest waiting byte has running number queued_ - count: with queued_ 5000 and count 10
// that is 4990, flag slot 894. Bytes put back get new numbers, which keeps the flags matched to
// the last output_.size() bytes queued.
void Rfc2217Session::drop_queued_data() {
  const std::size_t count = output_.size();
  std::array<std::uint8_t, kOutputCapacity> kept{};
  std::size_t keep = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = output_.pop();
    if (!queued_data_[(queued_ - count + i) % kOutputCapacity]) kept[keep++] = b;
  }
  for (std::size_t i = 0; i < keep; ++i) {
    output_.push(kept[i]);
    queued_data_[queued_++ % kOutputCapacity] = false;
  }
}

bool Rfc2217Session::queue_command(std::uint8_t command, std::uint8_t value) {
  std::uint8_t v[2] = {command, value};
  return queue(encode_subnegotiation(kOptComPort, v, 2));
}

// The escape byte carries the data flag too, so drop_queued_data() removes both bytes of a pair or
// neither.
bool Rfc2217Session::send_data(std::uint8_t byte) {
  return queue(encode_data(byte, binary_send()), true);
}

std::size_t Rfc2217Session::receive_room() const {
  // An unfinished negotiation (IAC, or IAC and its command) waits in the decoder: its
  // three-byte reply comes with the byte that ends it.
  // Until the settings have gone out, any negotiation may be the one that sends them.
  constexpr std::size_t kUnfinishedNegotiation = 2;
  // The reserve is 2 + 58 = 60 bytes until the settings have gone out, then 2. With 100 bytes of
  // output room that allows 40 input bytes before and 98 after, if input_ has as much room.
  std::size_t reserve = kUnfinishedNegotiation + (settings_sent_ ? 0 : kSettingsSize);
  std::size_t replies = output_.room() > reserve ? output_.room() - reserve : 0;
  return replies < input_.room() ? replies : input_.room();
}

bool Rfc2217Session::set_modem_control(bool dtr, bool rts) {
  // Room for both commands is checked first, so neither queue_command() below can fail and leave
  // DTR changed without RTS.
  if (output_.room() < kModemControlSize) return false;
  queue_command(rfc2217::kSetControl, dtr ? rfc2217::kDtrOn : rfc2217::kDtrOff);
  queue_command(rfc2217::kSetControl, rts ? rfc2217::kRtsOn : rfc2217::kRtsOff);
  return true;
}

bool Rfc2217Session::purge_input() {
  input_.clear();
  if (!settings_sent_) return true;  // no COM-port control: nothing to ask the server
  // The wait is counted only once the command is queued; otherwise receive() would discard data
  // for a confirmation nobody was asked for. On false, input_ has already been cleared.
  if (!queue_command(rfc2217::kPurgeData, rfc2217::kPurgeReceive)) return false;
  if (purge_acks_due_ < 16) ++purge_acks_due_;
  return true;
}

void Rfc2217Session::send_settings() {
  // on_negotiation() calls this on every COM-port negotiation that leaves the option on, so the
  // flag makes the settings go out once.
  if (settings_sent_) return;
  settings_sent_ = true;
  refused_ = false;
  std::uint8_t ask_speed[5] = {rfc2217::kSetBaudrate, 0, 0, 0, 0};
  queue(encode_subnegotiation(kOptComPort, ask_speed, 5));
  queue_command(rfc2217::kSetDatasize, 8);
  queue_command(rfc2217::kSetParity, rfc2217::kParityNone);
  queue_command(rfc2217::kSetStopsize, rfc2217::kStopOne);
  queue_command(rfc2217::kSetControl, rfc2217::kControlHardwareFlow);
  queue_command(rfc2217::kSetLinestateMask, 0);
  // The mask is 0x80 | 0x08 = 0x88.
  queue_command(rfc2217::kSetModemstateMask, rfc2217::kModemCd | rfc2217::kModemCdChanged);
  // Servers that take this as a question answer with the modem state at once.
  std::uint8_t poll_state[1] = {rfc2217::kNotifyModemstate};
  queue(encode_subnegotiation(kOptComPort, poll_state, 1));
}

void Rfc2217Session::receive(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    Event e = decoder_.feed(bytes[i]);
    switch (e.kind) {
      case Event::Kind::data:
        // During a purge wait only data is discarded. The bytes still pass through the decoder,
        // because the confirmation that ends the wait arrives in the same stream.
        if (purge_acks_due_ == 0) input_.push(e.byte);
        break;
      case Event::Kind::negotiation:
        on_negotiation(e.byte, e.option);
        break;
      case Event::Kind::subnegotiation:
        on_subnegotiation(decoder_.sub_data(), decoder_.sub_size());
        break;
      case Event::Kind::command:
      case Event::Kind::none:
        break;
    }
  }
}

void Rfc2217Session::on_negotiation(std::uint8_t cmd, std::uint8_t option) {
  queue(negotiator_.receive(cmd, option));
  // Taken over right after the negotiator's state changes, so the very next byte is decoded under
  // the new mode. A request still unanswered does not count as binary.
  decoder_.set_binary(binary_receive());
  if (option != kOptComPort) return;
  bool local = negotiator_.local(kOptComPort) == Negotiator::State::yes;
  bool remote = negotiator_.remote(kOptComPort) == Negotiator::State::yes;
  if (local || remote) {
    // Only a DONT before the settings went out counts as a refusal; a WONT does not, and a later
    // agreement clears the flag in send_settings().
    send_settings();
  } else if (cmd == kDont && !settings_sent_) {
    refused_ = true;
  }
}

void Rfc2217Session::on_subnegotiation(const std::uint8_t* p, std::size_t n) {
  // The option and command bytes must both be there before p[1] is read; the value may be empty,
  // so each case checks the length it needs.
  if (n < 2 || p[0] != kOptComPort) return;
  const std::uint8_t* value = p + 2;
  std::size_t value_n = n - 2;
  switch (p[1]) {
    case rfc2217::kServer + rfc2217::kNotifyModemstate:
      if (value_n >= 1) carrier_ = (value[0] & rfc2217::kModemCd) != 0;
      break;
    case rfc2217::kServer + rfc2217::kSetBaudrate:
      // The rate comes most significant byte first: 0, 0, 0x25, 0x80 is 0x2580, or 9600.
      if (value_n >= 4)
        baud_ = (std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
                (std::uint32_t{value[2]} << 8) | std::uint32_t{value[3]};
      break;
    case rfc2217::kServer + rfc2217::kFlowSuspend:
      suspended_ = true;
      break;
    case rfc2217::kServer + rfc2217::kFlowResume:
      suspended_ = false;
      break;
    case rfc2217::kServer + rfc2217::kPurgeData:
      // A confirmation can still arrive after stop_purge_wait() has zeroed the count, which must
      // not go negative.
      if (purge_acks_due_ > 0) --purge_acks_due_;
      break;
    default:
      break;  // other confirmations and line-state reports change nothing here
  }
}

}  // namespace rv
