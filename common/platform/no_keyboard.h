// The keyboard of a program that has none (standard input is not a terminal).
#pragma once

#include "common/platform/keyboard.h"

namespace rv {

class NoKeyboard : public Keyboard {
 public:
  bool present() const override { return false; }
  bool key_waiting() override { return false; }
  Key read_key() override { throw KeyboardExhausted(); }
};

}  // namespace rv
