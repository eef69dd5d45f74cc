// Telnet byte handling for a network serial port: the decoder, the encoders and the option
// negotiator.
#include "common/protocol/telnet_codec.h"

namespace rv::telnet {

// The two escapes exclude each other, so the result is one or two bytes: 0xFF becomes FF FF, and
// CR on a non-binary link becomes 0D 00.
Bytes encode_data(std::uint8_t byte, bool binary) {
  Bytes out;
  out.add(byte);
  if (byte == kIac) out.add(kIac);
  if (byte == '\r' && !binary) out.add(0);
  return out;
}

Bytes encode_negotiation(std::uint8_t cmd, std::uint8_t option) {
  Bytes out;
  out.add(kIac);
  out.add(cmd);
  out.add(option);
  return out;
}

// The limit of 8 values keeps the worst case inside Bytes, whose add() ignores overflow: with
// everything doubled it is 4 + 16 + 2 = 22 of 32 bytes.
Bytes encode_subnegotiation(std::uint8_t option, const std::uint8_t* value, std::size_t n) {
  Bytes out;
  out.add(kIac);
  out.add(kSb);
  out.add(option);
  if (option == kIac) out.add(kIac);
  for (std::size_t i = 0; i < n && i < 8; ++i) {
    out.add(value[i]);
    if (value[i] == kIac) out.add(kIac);
  }
  out.add(kIac);
  out.add(kSe);
  return out;
}

// Each byte gives at most one event, and the state carries over between calls, so a sequence may
// be split across reads at any point.
Event Decoder::feed(std::uint8_t byte) {
  switch (state_) {
    case State::cr:
      // The state is reset before the byte is looked at, so an IAC or a second CR right after a CR
      // gets its normal handling below.
      state_ = State::data;
      // CR NUL stands for a bare CR; any other byte after CR is itself.
      if (byte == 0) return {};
      [[fallthrough]];
    case State::data:
      if (byte == kIac) {
        state_ = State::iac;
        return {};
      }
      // The CR is delivered at once rather than held; only a NUL that follows it is removed.
      if (byte == '\r' && !binary_) state_ = State::cr;
      return {Event::Kind::data, byte, 0};
    case State::iac:
      return after_iac(byte);
    case State::negotiate:
      state_ = State::data;
      return {Event::Kind::negotiation, pending_cmd_, byte};
    case State::sub:
      if (byte == kIac) {
        state_ = State::sub_iac;
      } else if (sub_n_ < sub_.size()) {
        sub_[sub_n_++] = byte;
      } else {
        // Excess bytes are dropped but still consumed up to IAC SE, so they cannot be mistaken for
        // data.
        sub_cut_ = true;
      }
      return {};
    case State::sub_iac:
      if (byte == kIac) {
        state_ = State::sub;
        if (sub_n_ < sub_.size())
          sub_[sub_n_++] = kIac;
        else
          sub_cut_ = true;
        return {};
      }
      if (byte == kSe) {
        state_ = State::data;
        // The collected bytes stay readable through sub_data() until the next IAC SB resets the
        // length.
        return {Event::Kind::subnegotiation, 0, 0};
      }
      // A sub-negotiation cut short by another command: drop it, take the command.
      return after_iac(byte);
  }
  return {};
}

// Serves both an IAC in plain data and one that breaks off a sub-negotiation. The state falls back
// to data unless the command needs more bytes.
Event Decoder::after_iac(std::uint8_t byte) {
  state_ = State::data;
  switch (byte) {
    case kIac:
      return {Event::Kind::data, kIac, 0};
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      pending_cmd_ = byte;
      state_ = State::negotiate;
      return {};
    case kSb:
      state_ = State::sub;
      sub_n_ = 0;
      sub_cut_ = false;
      return {};
    default:
      // NOP, GA, a stray SE and the rest carry no data.
      return {Event::Kind::command, byte, 0};
  }
}

// The asked state lets receive() recognise the server's DO as a grant, which needs no reply.
Bytes Negotiator::request_local(std::uint8_t option) {
  if (local_[option] != State::no) return {};
  local_[option] = State::asked;
  return encode_negotiation(kWill, option);
}

Bytes Negotiator::request_remote(std::uint8_t option) {
  if (remote_[option] != State::no) return {};
  remote_[option] = State::asked;
  return encode_negotiation(kDo, option);
}

Bytes Negotiator::receive(std::uint8_t cmd, std::uint8_t option) {
  switch (cmd) {
    case kDo: {
      State& s = local_[option];
      // A refusal leaves the stored state unchanged, so a refused option never reads as on.
      if (!local_ok_[option]) return encode_negotiation(kWont, option);
      if (s == State::no) {
        s = State::yes;
        return encode_negotiation(kWill, option);
      }
      // From asked, our WILL is already out; sending another could set off an endless exchange.
      s = State::yes;  // our request granted, or a repeat
      return {};
    }
    case kDont: {
      State& s = local_[option];
      // Only an option that was on is acknowledged. A DONT that turns down our request just moves
      // asked back to no, after which it may be requested again.
      bool was_on = s == State::yes;
      s = State::no;
      return was_on ? encode_negotiation(kWont, option) : Bytes{};
    }
    case kWill: {
      State& s = remote_[option];
      if (!remote_ok_[option]) return encode_negotiation(kDont, option);
      // Mirrors the DO case for the other end's side: an unprompted WILL is answered with DO,
      // while one that answers our DO is only recorded.
      if (s == State::no) {
        s = State::yes;
        return encode_negotiation(kDo, option);
      }
      s = State::yes;
      return {};
    }
    case kWont: {
      State& s = remote_[option];
      bool was_on = s == State::yes;
      s = State::no;
      return was_on ? encode_negotiation(kDont, option) : Bytes{};
    }
    default:
      return {};
  }
}

}  // namespace rv::telnet
