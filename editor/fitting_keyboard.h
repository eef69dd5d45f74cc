// The keyboard as the editor reads it on a real terminal. Before it waits for a key it has
// the screen shown as it is now, cursor included, so the operator sees where typing goes
// (placing the cursor alone changes no cell, and so draws nothing). Keys typed while the
// terminal is too small to show the form are dropped, so nothing is edited blind; the
// terminal shows a notice meanwhile and draws the form again once it is large enough.
#pragma once

#include <functional>

#include "common/platform/keyboard.h"

namespace rv {

class FittingKeyboard : public Keyboard {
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
    }
  }
  int poll_fd() const override { return keys_.poll_fd(); }
  int max_block_ms() const override { return keys_.max_block_ms(); }

 private:
  Keyboard& keys_;
  std::function<bool()> fits_;
  std::function<void()> show_;
};

}  // namespace rv
