/*
 * Keeps one record per key under one mutex, and std::map creates a key's record the first time it
 * is touched. TakePressed counts the poll, turns a scheduled press that is due into a latch, then
 * takes the latch.
 */
#include "platform/fake_key_state.h"

namespace platform {

void FakeKeyState::PressAtPoll(Key key, unsigned n) {
  std::lock_guard lock(mutex_);
  PerKey& k = keys_[key];
  // Counts from the polls so far: with 3 polls done, n = 2 fires on poll 5, and n = 0 cancels a
  // scheduled press.
  k.press_at = n == 0 ? 0 : k.polls + n;
}

void FakeKeyState::Press(Key key) {
  std::lock_guard lock(mutex_);
  keys_[key].latched = true;
}

bool FakeKeyState::TakePressed(Key key) {
  std::lock_guard lock(mutex_);
  PerKey& k = keys_[key];
  ++k.polls;
  if (k.press_at != 0 && k.polls == k.press_at) {
    k.press_at = 0;
    k.latched = true;
  }
  bool pressed = k.latched;
  k.latched = false;
  return pressed;
}

void FakeKeyState::Clear(Key key) {
  std::lock_guard lock(mutex_);
  PerKey& k = keys_[key];
  k.latched = false;
  ++k.clears;
}

unsigned FakeKeyState::Clears(Key key) const {
  std::lock_guard lock(mutex_);
  auto it = keys_.find(key);
  return it == keys_.end() ? 0 : it->second.clears;
}

unsigned FakeKeyState::Polls(Key key) const {
  std::lock_guard lock(mutex_);
  auto it = keys_.find(key);
  return it == keys_.end() ? 0 : it->second.polls;
}

}  // namespace platform
