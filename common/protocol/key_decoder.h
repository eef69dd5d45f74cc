// Turns the bytes a terminal sends for its keys into the keys of the PC keyboard: characters
// as their code page 437 byte, and the function, cursor and editing keys as extended keys with
// their DOS scan codes.
//
// The decoder is pure: bytes go in with the time they were read, keys come out. A lone ESC
// and the start of a key's escape sequence look alike; the time that passes after the ESC
// tells them apart, so the ESC key comes out only once kEscTimeoutMs have passed with no
// further byte (expire(), ms_until_expiry() tell the reader when to look again).
//
// Understood: xterm and its kin (ESC O P..S, ESC [ 15~ .. 21~, ESC [ H / F, modifiers as in
// ESC [ 1;5A, which give the plain key), the Linux console (ESC [ [ A..E, ESC [ 1~ .. 6~),
// screen and tmux (ESC [ 1~ / 4~), rxvt (ESC [ 7~ / 8~, ESC [ 2$ and the like). Alt with a
// letter or digit (ESC x) gives the PC's Alt scan code. Any other sequence is swallowed
// whole. UTF-8 from the terminal becomes the code page 437 byte of its character, or nothing
// when the PC has none; bytes that are not UTF-8 pass as themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/platform/keyboard.h"

namespace rv {

class KeyDecoder {
 public:
  // How long a lone ESC (or a UTF-8 lead byte) waits for what may follow it.
  static constexpr std::int64_t kEscTimeoutMs = 50;
  // How long a begun escape sequence waits for its next byte before it is dropped.
  static constexpr std::int64_t kSequenceTimeoutMs = 250;
  // Keys held until read; feed() adds at most kMaxKeysPerByte of them.
  static constexpr std::size_t kMaxKeys = 128;
  static constexpr std::size_t kMaxKeysPerByte = 4;

  // One byte as read from the terminal at now_ms (a steady clock in milliseconds).
  void feed(std::uint8_t byte, std::int64_t now_ms);
  // Settles input that has waited out its timeout by now_ms: a lone ESC becomes the ESC key,
  // a broken escape sequence is dropped.
  void expire(std::int64_t now_ms);
  // Milliseconds from now_ms until expire() settles the pending input; -1 when none waits.
  std::int64_t ms_until_expiry(std::int64_t now_ms) const;

  bool pending() const { return state_ != State::ground; }
  bool has_key() const { return count_ > 0; }
  // The oldest decoded key; only when has_key().
  Key next_key();
  // Keys that still fit; once full, further keys are dropped.
  std::size_t room() const { return kMaxKeys - count_; }

 private:
  enum class State : std::uint8_t { ground, esc, csi, linux_fn, ss3, utf8 };

  void ground(std::uint8_t b, std::int64_t now_ms);
  void after_esc(std::uint8_t b, std::int64_t now_ms);
  void in_csi(std::uint8_t b, std::int64_t now_ms);
  void in_linux_fn(std::uint8_t b, std::int64_t now_ms);
  void in_ss3(std::uint8_t b, std::int64_t now_ms);
  void in_utf8(std::uint8_t b, std::int64_t now_ms);
  void start_sequence(State s, std::int64_t now_ms);
  void param_byte(std::uint8_t b);
  void finish_csi(std::uint8_t final_byte);
  void finish_ss3(std::uint8_t final_byte);
  void flush_utf8_as_bytes();
  void emit(Key k);

  State state_ = State::ground;
  std::int64_t since_ms_ = 0;  // when the last byte of the pending input came

  // Escape sequence being read: only its first parameter matters.
  int first_param_ = -1;  // -1: none given
  bool first_param_done_ = false;
  bool private_marker_ = false;  // '<', '=', '>' or '?': a report, never a key
  bool any_param_ = false;

  // UTF-8 character being read.
  std::array<std::uint8_t, 4> utf8_{};
  std::size_t utf8_len_ = 0, utf8_need_ = 0;

  // A CR followed at once by LF is one Enter (terminals in newline mode send both).
  bool cr_just_before_ = false;
  std::int64_t cr_ms_ = 0;

  std::array<Key, kMaxKeys> keys_{};
  std::size_t head_ = 0, count_ = 0;
};

}  // namespace rv
