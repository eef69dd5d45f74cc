// Decoding a terminal's key bytes (escape sequences, UTF-8) into PC keys and DOS scan
// codes, with the time-out that tells a lone ESC from a sequence.
#include "common/protocol/key_decoder.h"

#include "common/cp437.h"

namespace rv {
namespace {

constexpr std::uint8_t kEscByte = 27;
constexpr std::uint8_t kScanShiftTab = 15, kScanF11 = 133, kScanF12 = 134;
constexpr std::uint8_t kScanAltO = 24;

// The PC's scan codes of the letter keys, a to z, as Alt with a letter gives them.
constexpr std::array<std::uint8_t, 26> kAltLetter = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                     36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                     31, 20, 22, 47, 17, 45, 21, 44};

// The number of the ESC [ n ~ form (also ended by rxvt's $ ^ @ for its modifiers).
std::uint8_t tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan::Home;
    case 2:
      return scan::Ins;
    case 3:
      return scan::Del;
    case 4:
    case 8:
      return scan::End;
    case 5:
      return scan::PgUp;
    case 6:
      return scan::PgDn;
    case 11:
      return scan::F1;
    case 12:
      return scan::F2;
    case 13:
      return scan::F3;
    case 14:
      return scan::F4;
    case 15:
      return scan::F5;
    case 17:
      return scan::F6;
    case 18:
      return scan::F7;
    case 19:
      return scan::F8;
    case 20:
      return scan::F9;
    case 21:
      return scan::F10;
    case 23:
      return kScanF11;
    case 24:
      return kScanF12;
    default:
      return 0;
  }
}

// Final letters shared by ESC [ and ESC O: cursor keys, Home, End (rxvt's lower-case
// a-d are its modified arrows).
std::uint8_t cursor_key(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
    case 'a':
      return scan::Up;
    case 'B':
    case 'b':
      return scan::Down;
    case 'C':
    case 'c':
      return scan::Right;
    case 'D':
    case 'd':
      return scan::Left;
    case 'H':
      return scan::Home;
    case 'F':
      return scan::End;
    default:
      return 0;
  }
}

bool is_utf8_continuation(std::uint8_t b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte, std::int64_t now_ms) {
  expire(now_ms);
  switch (state_) {
    case State::ground:
      ground(byte, now_ms);
      break;
    case State::esc:
      after_esc(byte, now_ms);
      break;
    case State::csi:
      in_csi(byte, now_ms);
      break;
    case State::linux_fn:
      in_linux_fn(byte, now_ms);
      break;
    case State::ss3:
      in_ss3(byte, now_ms);
      break;
    case State::utf8:
      in_utf8(byte, now_ms);
      break;
  }
}

void KeyDecoder::expire(std::int64_t now_ms) {
  if (state_ == State::ground || ms_until_expiry(now_ms) > 0) return;
  switch (state_) {
    case State::esc:
      emit(Key::ch(kEsc));
      break;
    case State::ss3:
      // ESC O and nothing more: Alt with O.
      if (!any_param_) emit(Key::ext(kScanAltO));
      break;
    case State::utf8:
      flush_utf8_as_bytes();
      break;
    default:
      break;  // a broken sequence is dropped
  }
  state_ = State::ground;
}

std::int64_t KeyDecoder::ms_until_expiry(std::int64_t now_ms) const {
  std::int64_t wait;
  switch (state_) {
    case State::ground:
      return -1;
    case State::esc:
    case State::utf8:
      wait = kEscTimeoutMs;
      break;
    default:
      wait = kSequenceTimeoutMs;
      break;
  }
  std::int64_t left = since_ms_ + wait - now_ms;
  return left > 0 ? left : 0;
}

Key KeyDecoder::next_key() {
  Key k = keys_[head_];
  if (count_ > 0) {
    head_ = (head_ + 1) % kMaxKeys;
    --count_;
  }
  return k;
}

void KeyDecoder::emit(Key k) {
  if (count_ == kMaxKeys) return;
  keys_[(head_ + count_) % kMaxKeys] = k;
  ++count_;
}

void KeyDecoder::ground(std::uint8_t b, std::int64_t now_ms) {
  bool cr_before = cr_just_before_ && now_ms - cr_ms_ < kEscTimeoutMs;
  cr_just_before_ = false;
  if (b == kEscByte) {
    state_ = State::esc;
    since_ms_ = now_ms;
  } else if (b == 13) {
    emit(Key::ch(kEnter));
    cr_just_before_ = true;
    cr_ms_ = now_ms;
  } else if (b == 10) {
    if (!cr_before) emit(Key::ch(kEnter));
  } else if (b == 127 || b == 8) {
    emit(Key::ch(kBackspace));
  } else if (b == 0) {
    // NUL has no key of its own (0 introduces a scan code).
  } else if (b < 0x80) {
    emit(Key::ch(b));
  } else if (b >= 0xC2 && b <= 0xF4) {
    utf8_[0] = b;
    utf8_len_ = 1;
    utf8_need_ = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    state_ = State::utf8;
    since_ms_ = now_ms;
  } else {
    emit(Key::ch(b));  // not UTF-8: the terminal sends the PC's bytes themselves
  }
}

void KeyDecoder::after_esc(std::uint8_t b, std::int64_t now_ms) {
  state_ = State::ground;
  if (b == '[') {
    start_sequence(State::csi, now_ms);
  } else if (b == 'O') {
    start_sequence(State::ss3, now_ms);
  } else if (b == kEscByte) {
    emit(Key::ch(kEsc));  // the first of two ESC keys; the second waits as the first did
    state_ = State::esc;
    since_ms_ = now_ms;
  } else if (b >= 'a' && b <= 'z') {
    emit(Key::ext(kAltLetter[b - 'a']));
  } else if (b >= 'A' && b <= 'Z') {
    emit(Key::ext(kAltLetter[b - 'A']));
  } else if (b >= '1' && b <= '9') {
    emit(Key::ext(static_cast<std::uint8_t>(120 + (b - '1'))));
  } else if (b == '0') {
    emit(Key::ext(129));
  } else if (b < 0x20 || b >= 0x7F) {
    // A control or non-ASCII byte is a key of its own: ESC, then that key.
    emit(Key::ch(kEsc));
    ground(b, now_ms);
  }
  // Alt with punctuation has no PC key: dropped.
}

void KeyDecoder::start_sequence(State s, std::int64_t now_ms) {
  state_ = s;
  since_ms_ = now_ms;
  first_param_ = -1;
  first_param_done_ = false;
  private_marker_ = false;
  any_param_ = false;
}

void KeyDecoder::param_byte(std::uint8_t b) {
  any_param_ = true;
  if (b >= '0' && b <= '9') {
    if (!first_param_done_) {
      int v = first_param_ < 0 ? 0 : first_param_;
      first_param_ = v >= 1000 ? 1000 : v * 10 + (b - '0');
    }
  } else if (b == ';' || b == ':') {
    first_param_done_ = true;
  } else {
    private_marker_ = true;
  }
}

void KeyDecoder::in_csi(std::uint8_t b, std::int64_t now_ms) {
  since_ms_ = now_ms;
  if (b == '[' && !any_param_) {
    state_ = State::linux_fn;
  } else if (b >= 0x30 && b <= 0x3F) {
    param_byte(b);
  } else if (b == '$' || (b >= 0x40 && b <= 0x7E)) {
    state_ = State::ground;
    finish_csi(b);
  } else if (b >= 0x20 && b <= 0x2F) {
    private_marker_ = true;  // intermediate bytes: no key uses them
  } else {
    // A control byte cuts the sequence short; it counts as itself.
    state_ = State::ground;
    ground(b, now_ms);
  }
}

void KeyDecoder::finish_csi(std::uint8_t final_byte) {
  if (private_marker_) return;
  std::uint8_t scan_code = 0;
  if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
    scan_code = tilde_key(first_param_);
  } else if (final_byte >= 'P' && final_byte <= 'S') {
    // F1-F4 with modifiers (ESC [ 1;2P); other numbers would be reports.
    if (first_param_ <= 1) scan_code = static_cast<std::uint8_t>(scan::F1 + (final_byte - 'P'));
  } else if (final_byte == 'Z') {
    scan_code = kScanShiftTab;
  } else {
    scan_code = cursor_key(final_byte);
  }
  if (scan_code) emit(Key::ext(scan_code));
}

void KeyDecoder::in_linux_fn(std::uint8_t b, std::int64_t now_ms) {
  state_ = State::ground;
  if (b >= 'A' && b <= 'E') {
    emit(Key::ext(static_cast<std::uint8_t>(scan::F1 + (b - 'A'))));
  } else if (b < 0x20 || b == 0x7F) {
    ground(b, now_ms);
  }
}

void KeyDecoder::in_ss3(std::uint8_t b, std::int64_t now_ms) {
  since_ms_ = now_ms;
  if (b >= 0x30 && b <= 0x3F) {
    param_byte(b);
  } else if (b >= 0x40 && b <= 0x7E) {
    state_ = State::ground;
    finish_ss3(b);
  } else {
    state_ = State::ground;
    ground(b, now_ms);
  }
}

void KeyDecoder::finish_ss3(std::uint8_t final_byte) {
  if (private_marker_) return;
  if (final_byte >= 'P' && final_byte <= 'S') {
    emit(Key::ext(static_cast<std::uint8_t>(scan::F1 + (final_byte - 'P'))));
  } else if (std::uint8_t k = cursor_key(final_byte)) {
    emit(Key::ext(k));
  } else if (final_byte == 'M') {
    emit(Key::ch(kEnter));  // keypad Enter
  } else if (final_byte >= 'p' && final_byte <= 'y') {
    emit(Key::ch(static_cast<std::uint8_t>('0' + (final_byte - 'p'))));  // keypad digits
  } else {
    // The other keypad keys in application mode.
    switch (final_byte) {
      case 'j':
        emit(Key::ch('*'));
        break;
      case 'k':
        emit(Key::ch('+'));
        break;
      case 'l':
        emit(Key::ch(','));
        break;
      case 'm':
        emit(Key::ch('-'));
        break;
      case 'n':
        emit(Key::ch('.'));
        break;
      case 'o':
        emit(Key::ch('/'));
        break;
      case 'X':
        emit(Key::ch('='));
        break;
      default:
        break;
    }
  }
}

void KeyDecoder::in_utf8(std::uint8_t b, std::int64_t now_ms) {
  bool fits = is_utf8_continuation(b);
  if (fits && utf8_len_ == 1) {
    // The second byte also rules out overlong forms, surrogates and code points past U+10FFFF.
    std::uint8_t lead = utf8_[0];
    if ((lead == 0xE0 && b < 0xA0) || (lead == 0xED && b > 0x9F) || (lead == 0xF0 && b < 0x90) ||
        (lead == 0xF4 && b > 0x8F))
      fits = false;
  }
  if (!fits) {
    flush_utf8_as_bytes();
    state_ = State::ground;
    ground(b, now_ms);
    return;
  }
  utf8_[utf8_len_++] = b;
  since_ms_ = now_ms;
  if (utf8_len_ < utf8_need_) return;
  state_ = State::ground;
  char32_t cp = utf8_[0] & (utf8_need_ == 2 ? 0x1F : utf8_need_ == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < utf8_len_; ++i) cp = (cp << 6) | (utf8_[i] & 0x3F);
  if (auto byte = cp437_from_unicode(cp)) emit(Key::ch(*byte));
}

void KeyDecoder::flush_utf8_as_bytes() {
  for (std::size_t i = 0; i < utf8_len_; ++i) emit(Key::ch(utf8_[i]));
  utf8_len_ = 0;
}

}  // namespace rv
