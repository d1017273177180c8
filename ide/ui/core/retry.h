// The front end's retry pattern: a command tried up to three times, with a
// pause after each failed try (none for the RAM views' block reads).
#pragma once

#include <cstdint>

#include "ide/link/ice_commands.h"
#include "platform/clock.h"

namespace vx930 {

template <class Command>
bool Retry3(Command&& command, uint32_t pauseMs = 5) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (command()) return true;
    if (pauseMs > 0) platform::CurrentClock().Sleep(pauseMs);
  }
  return false;
}

// A read of the target, retried like Retry3 while the link is at fault. A
// board that answered busy for a whole ready wait is not asked again: each
// try would keep the user waiting as long. Fails at once without a link.
template <class Read>
bool RetryRead(IceCommands* ice, Read&& read, uint32_t pauseMs = 5) {
  if (!ice) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (read(*ice)) return true;
    if (ice->NotReady()) return false;
    if (pauseMs > 0) platform::CurrentClock().Sleep(pauseMs);
  }
  return false;
}

}  // namespace vx930
