// The keyboard as the editor reads it on a real terminal. Before it waits for a key it has
// the screen shown as it is now, cursor included, so the operator sees where typing goes
// (placing the cursor alone changes no cell, and so draws nothing). Keys typed while the
// terminal is too small to show the form are dropped, so nothing is edited blind; the
// terminal shows a notice meanwhile and draws the form again once it is large enough. ESC
// or Ctrl-C while it is too small leaves the editor (LeftTooSmall), so a terminal that cannot
// be enlarged never traps the operator.
#pragma once

#include <functional>
#include <stdexcept>

#include "common/platform/keyboard.h"
#include "common/platform/polled_source.h"

namespace rv {

struct LeftTooSmall : std::runtime_error {
  LeftTooSmall() : std::runtime_error("left while the terminal was too small") {}
};

class FittingKeyboard : public Keyboard, public PolledSource {
 public:
  FittingKeyboard(Keyboard& keys, std::function<bool()> fits, std::function<void()> show)
      : keys_(keys), fits_(std::move(fits)), show_(std::move(show)) {}

  bool present() const override { return keys_.present(); }
  bool key_waiting() override { return keys_.key_waiting(); }
  Key read_key() override {
    for (;;) {
      if (show_) show_();
      Key k = keys_.read_key();
      if (fits_()) return k;
      if (k == Key::ch(kEsc) || k == Key::ch(kCtrlC)) throw LeftTooSmall();
    }
  }
  int poll_fd() const override {
    const PolledSource* keys = polled_part(&keys_);
    return keys ? keys->poll_fd() : -1;
  }
  int max_block_ms() const override {
    const PolledSource* keys = polled_part(&keys_);
    return keys ? keys->max_block_ms() : -1;
  }

 private:
  static constexpr std::uint8_t kCtrlC = 3;
  Keyboard& keys_;
  std::function<bool()> fits_;
  std::function<void()> show_;
};

}  // namespace rv
