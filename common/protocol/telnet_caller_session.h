// The telnet side of a caller's connection that a BBS lends the door, as pure byte handling
// (no sockets). What the caller types comes out as data bytes: option negotiations,
// sub-negotiations and other commands are taken off the stream, and the Enter key a telnet
// client sends as CR LF or CR NUL arrives as one CR. What the door sends goes out escaped:
// 0xFF doubled, and a CR not followed by LF sent as CR NUL, as a network virtual terminal
// needs it (a client in binary mode shows the NUL as nothing).
//
// The door takes no part in option negotiation: the BBS has agreed the options with the
// client before and gets the connection back afterwards, so the door neither asks for nor
// answers any option and leaves the link as the BBS set it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/protocol/byte_ring.h"
#include "common/protocol/telnet_codec.h"

namespace rv {

class TelnetCallerSession {
 public:
  static constexpr std::size_t kInputCapacity = 1024;
  static constexpr std::size_t kOutputCapacity = 2048;
  // The most bytes one data byte can take on the wire (CR NUL ahead of an IAC IAC).
  static constexpr std::size_t kMostPerByte = 4;

  // Bytes received from the client. Data beyond the input's room is dropped; callers read
  // no more than receive_room() at a time so nothing is lost.
  void receive(const std::uint8_t* bytes, std::size_t n);
  std::size_t receive_room() const { return input_.room(); }
  ByteRing<kInputCapacity>& input() { return input_; }

  // One data byte for the client; false when the output has no room for it.
  bool send_data(std::uint8_t byte);
  bool can_send() const { return output_.room() >= kMostPerByte; }
  // A CR held back to see whether LF follows goes out now (as CR NUL): the door is about
  // to wait, and the caller must see everything sent so far.
  void finish_pending();
  ByteRing<kOutputCapacity>& output() { return output_; }
  // Drops the data queued and not handed to the socket yet.
  void drop_queued() {
    output_.clear();
    cr_held_ = false;
  }

 private:
  void put(const telnet::Bytes& b);

  telnet::Decoder decoder_;
  ByteRing<kInputCapacity> input_;
  ByteRing<kOutputCapacity> output_;
  bool cr_received_ = false;  // the last data byte taken in was CR
  bool cr_held_ = false;      // a CR sent by the door waits for the byte after it
};

}  // namespace rv
