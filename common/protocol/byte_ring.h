// A fixed-capacity first-in first-out queue of bytes: the receive and transmit buffers of
// the real line backends. It never grows; push on a full ring is refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rv {

template <std::size_t N>
class ByteRing {
 public:
  static constexpr std::size_t capacity() { return N; }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  std::size_t room() const { return N - count_; }

  bool push(std::uint8_t b) {
    if (count_ == N) return false;
    buf_[(head_ + count_) % N] = b;
    ++count_;
    return true;
  }
  // Only called when not empty.
  std::uint8_t front() const { return buf_[head_]; }
  std::uint8_t pop() {
    std::uint8_t b = buf_[head_];
    head_ = (head_ + 1) % N;
    --count_;
    return b;
  }
  // The longest run of queued bytes that lies contiguously from the front.
  const std::uint8_t* front_run(std::size_t* length) const {
    *length = count_ < N - head_ ? count_ : N - head_;
    return buf_.data() + head_;
  }
  void drop_front(std::size_t n) {
    if (n > count_) n = count_;
    head_ = (head_ + n) % N;
    count_ -= n;
  }
  void clear() { head_ = count_ = 0; }

 private:
  std::array<std::uint8_t, N> buf_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace rv
