/*
 * Checks LatchingKeyState, where a press is held until one TakePressed returns it, and
 * FakeKeyState, which can also schedule a press for a later poll and counts each key's polls and
 * clears.
 */
#include "platform/key_state.h"

#include <gtest/gtest.h>

#include "platform/fake_key_state.h"

namespace platform {
namespace {

TEST(KeyStateTest, PressLatchesUntilReadOnceAndKeysAreIndependent) {
  LatchingKeyState keys;
  EXPECT_FALSE(keys.TakePressed(Key::Escape));
  keys.Press(Key::Escape);
  // A second press of an already latched key is not counted: only one TakePressed returns true.
  keys.Press(Key::Escape);
  EXPECT_FALSE(keys.TakePressed(Key::Y));
  EXPECT_TRUE(keys.TakePressed(Key::Escape));
  EXPECT_FALSE(keys.TakePressed(Key::Escape));
}

TEST(KeyStateTest, ClearDropsOnlyTheLatchOfItsKeyAndLaterPressesCount) {
  LatchingKeyState keys;
  keys.Press(Key::Escape);
  keys.Press(Key::Y);
  keys.Clear(Key::Escape);
  EXPECT_FALSE(keys.TakePressed(Key::Escape));
  EXPECT_TRUE(keys.TakePressed(Key::Y));
  keys.Press(Key::Escape);
  EXPECT_TRUE(keys.TakePressed(Key::Escape));
}

TEST(KeyStateTest, FakePressesAtTheChosenPollAndCountsPolls) {
  FakeKeyState keys;
  // The press comes on the third poll. Every TakePressed, true or false, counts as a poll, so
  // there are four here.
  keys.PressAtPoll(Key::Escape, 3);
  EXPECT_FALSE(keys.TakePressed(Key::Escape));
  EXPECT_FALSE(keys.TakePressed(Key::Escape));
  EXPECT_TRUE(keys.TakePressed(Key::Escape));
  EXPECT_FALSE(keys.TakePressed(Key::Escape));
  EXPECT_EQ(keys.Polls(Key::Escape), 4u);
  keys.Press(Key::Y);
  EXPECT_TRUE(keys.TakePressed(Key::Y));
  EXPECT_EQ(keys.Polls(Key::Y), 1u);
  // A clear drops what is latched, not a press still to come at a poll.
  keys.Press(Key::Escape);
  keys.PressAtPoll(Key::Escape, 2);
  // The clear drops the latched Escape but not the scheduled one, which the second poll after it
  // returns.
  keys.Clear(Key::Escape);
  EXPECT_FALSE(keys.TakePressed(Key::Escape));
  EXPECT_TRUE(keys.TakePressed(Key::Escape));
  EXPECT_EQ(keys.Clears(Key::Escape), 1u);
}

}  // namespace
}  // namespace platform
