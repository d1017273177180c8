/*
 * Keeps one atomic flag per key, indexed by the key's enum value. exchange reads and clears the
 * flag in one step, so each press is taken only once.
 */
#include "platform/key_state.h"

namespace platform {

void LatchingKeyState::Press(Key key) { latched_[static_cast<size_t>(key)].store(true); }

bool LatchingKeyState::TakePressed(Key key) { return latched_[static_cast<size_t>(key)].exchange(false); }

void LatchingKeyState::Clear(Key key) { latched_[static_cast<size_t>(key)].store(false); }

}  // namespace platform
