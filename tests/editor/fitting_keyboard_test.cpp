// Keys typed while the terminal is too small are dropped; the screen is shown before each
// wait for a key.
#include "editor/fitting_keyboard.h"

#include <gtest/gtest.h>

#include "sim/scripted_keyboard.h"

namespace rv::test {
namespace {

TEST(FittingKeyboardTest, DropsKeysWhileTooSmallAndShowsTheScreenBeforeEachWait) {
  ScriptedKeyboard inner;
  inner.type("abc");
  inner.press(Key::ext(scan::F1));
  int shown = 0;
  int reads = 0;
  // Too small while the first two keys come.
  FittingKeyboard keys(
      inner, [&] { return ++reads > 2; }, [&] { ++shown; });
  EXPECT_EQ(keys.read_key(), Key::ch('c'));
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(keys.read_key(), Key::ext(scan::F1));
  EXPECT_THROW(keys.read_key(), KeyboardExhausted);
}

// ESC and Ctrl-C leave a terminal too small for the form; F1, q and Ctrl-\\ are still dropped,
// so no key edits or saves the form unseen.
TEST(FittingKeyboardTest, EscOrCtrlCLeavesWhileTooSmallOtherKeysAreDropped) {
  for (Key leave : {Key::ch(kEsc), Key::ch(3)}) {
    ScriptedKeyboard inner;
    inner.press(Key::ext(scan::F1));
    inner.type("q\x1c");
    inner.press(leave);
    FittingKeyboard keys(
        inner, [] { return false; }, nullptr);
    EXPECT_THROW(keys.read_key(), LeftTooSmall) << int(leave.code);
  }
}

TEST(FittingKeyboardTest, EscIsAnOrdinaryKeyWhenTheFormFits) {
  ScriptedKeyboard inner;
  inner.press(Key::ch(kEsc));
  FittingKeyboard keys(
      inner, [] { return true; }, nullptr);
  EXPECT_EQ(keys.read_key(), Key::ch(kEsc));
}

}  // namespace
}  // namespace rv::test
