// Time-bounded polling and draining on the current clock, shared by the
// transports.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace zolvek {

enum class Poll { Wait, Done, Fail };

// How PollFor spends a wait: probes back to back for the first kPollSpinUs (a
// parallel-port probe takes a microsecond or two and a live programmer
// answers a byte within tens of microseconds, so every byte of a stream is
// seen as it comes), then one probe every kPollSleepUs at most, which keeps a
// long wait off the processor and still sees a late answer within a tenth of
// a millisecond. Only a wait's first pass spins: an answer not there by then
// comes from work that takes far longer than a tenth of a millisecond.
inline constexpr uint32_t kPollSpinUs = 2000;
inline constexpr uint32_t kPollSleepUs = 100;

// Calls probe until it gives Done or Fail, or ms have passed; Wait when the
// time ran out. Both the bound and the switch from spinning (for the first
// spinUs) to sleeping are time on the current clock, never counts of probes:
// how fast a probe is changes neither.
template <class Probe>
Poll PollFor(uint32_t ms, Probe&& probe, uint32_t spinUs = kPollSpinUs) {
  platform::Clock& clock = platform::CurrentClock();
  const uint64_t start = clock.Micros();
  const uint64_t bound = uint64_t{ms} * 1000;
  for (;;) {
    const Poll p = probe();
    if (p != Poll::Wait) return p;
    const uint64_t elapsed = clock.Micros() - start;
    if (elapsed >= bound) return Poll::Wait;
    clock.SleepMicros(elapsed < spinUs ? 0
                                       : static_cast<uint32_t>(std::min<uint64_t>(kPollSleepUs, bound - elapsed)));
  }
}

// PollFor over at least totalMs, cut into passes of passMs; between two
// passes `between` runs (the link's BetweenPasses: the windows repaint), and
// its false ends the wait as if the time had run out (Wait).
template <class Probe>
Poll PollInPasses(uint32_t totalMs, uint32_t passMs, const std::function<bool()>& between, Probe&& probe) {
  if (passMs == 0 || passMs >= totalMs) return PollFor(totalMs, probe);
  const uint32_t passes = (totalMs + passMs - 1) / passMs;
  for (uint32_t pass = 1;; ++pass) {
    const Poll p = PollFor(passMs, probe, pass == 1 ? kPollSpinUs : 0);
    if (p != Poll::Wait || pass == passes) return p;
    if (between && !between()) return Poll::Wait;
  }
}

// Drops what a line still offers until it has been quiet, at most limitMs in
// all. take() waits one quiet time for input and drops what came: Done when
// it dropped something, Wait when nothing came, Fail when the line failed.
// True when the line went quiet.
template <class Take>
bool DrainUntilQuiet(uint32_t limitMs, Take&& take) {
  const uint32_t start = platform::CurrentClock().Tick();
  while (platform::ElapsedSince(start) < limitMs) {
    const Poll p = take();
    if (p != Poll::Done) return p == Poll::Wait;
  }
  return false;
}

}  // namespace zolvek
