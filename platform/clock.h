// Time for every wait, pause and time-out in both programs.
//
// Code asks platform::CurrentClock() for time; the programs run on the system's
// monotonic clock and tests install a VirtualClock, on which sleeping advances
// time at once, so long waits run instantly and deterministically.
//
// Two grains: the wrapping millisecond tick and Sleep for pauses and time-outs,
// and a microsecond reading with short sleeps for polling loops that must see
// an answer within microseconds of its arrival (see PollFor in the programmer's
// link).
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary origin; wraps at 2^32 like a tick counter,
  // so callers compare ticks by unsigned difference only.
  virtual uint32_t Tick() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // Microseconds since an arbitrary origin; 64 bits, does not wrap.
  // By default the tick in microseconds, for clocks with nothing finer.
  virtual uint64_t Micros() { return uint64_t{Tick()} * 1000; }
  // Sleeps about us microseconds; 0 gives the processor up for no time at
  // all (a spinning loop calls it between probes). Every call moves a clock
  // that only moves when slept on, so a loop that spins on the clock ends.
  // By default a Sleep of the whole milliseconds, at least one.
  virtual void SleepMicros(uint32_t us) { Sleep(us < 1000 ? 1 : (us + 999) / 1000); }
};

// Monotonic clock; Sleep blocks the calling thread; SleepMicros(0) returns at
// once.
class SystemClock final : public Clock {
public:
  uint32_t Tick() override;
  void Sleep(uint32_t ms) override;
  uint64_t Micros() override;
  void SleepMicros(uint32_t us) override;
};

// Test time: a microsecond counter that Sleep(), SleepMicros() and Advance()
// move forward; Tick() is its millisecond part. Every SleepMicros moves it at
// least one microsecond, so spinning on it ends, always after the same number
// of turns. Safe to share between a test and the threads it starts.
class VirtualClock final : public Clock {
public:
  explicit VirtualClock(uint32_t startMs = 0) : nowUs_(uint64_t{startMs} * 1000) {}
  uint32_t Tick() override { return static_cast<uint32_t>(nowUs_.load() / 1000); }
  void Sleep(uint32_t ms) override;
  uint64_t Micros() override { return nowUs_.load(); }
  void SleepMicros(uint32_t us) override;
  void Advance(uint32_t ms) { nowUs_.fetch_add(uint64_t{ms} * 1000); }
  void AdvanceMicros(uint64_t us) { nowUs_.fetch_add(us); }
  // Total milliseconds slept through Sleep() and SleepMicros(), for asserting
  // on pauses.
  uint64_t Slept() const { return sleptUs_.load() / 1000; }

private:
  void Pass(uint64_t us, bool yield);

  std::atomic<uint64_t> nowUs_;
  std::atomic<uint64_t> sleptUs_{0};
};

// The clock in force: the system clock unless a test installed another.
Clock& CurrentClock();
// Installs clock (null restores the system clock); returns the previous one.
Clock* SetClock(Clock* clock);

// Milliseconds from `since` to now on the current clock, wrap-safe.
inline uint32_t ElapsedSince(uint32_t since) { return CurrentClock().Tick() - since; }

// Installs a clock for one scope, for tests.
class ScopedClock {
public:
  explicit ScopedClock(Clock& clock) : previous_(SetClock(&clock)) {}
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

private:
  Clock* previous_;
};

}  // namespace platform
