/*
 * Tests the clock layer. VirtualClock moves only when it is slept or advanced. ScopedClock changes
 * what CurrentClock returns for its lifetime and then restores the previous clock. SystemClock
 * follows real time. ElapsedSince measures from a tick taken from the current clock, including
 * across the 32-bit wrap.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

TEST(VirtualClock, SleepAdvancesTimeWithoutWaiting) {
  VirtualClock clock(100);
  ScopedClock scope(clock);
  const uint32_t start = CurrentClock().Tick();
  CurrentClock().Sleep(60'000);  // a minute of virtual time
  EXPECT_EQ(ElapsedSince(start), 60'000u);
  EXPECT_EQ(clock.Slept(), 60'000u);
  // Advance moves the tick on top of the slept minute: 100 + 60000 + 5 gives 60105.
  clock.Advance(5);
  EXPECT_EQ(clock.Tick(), 100u + 60'005u);
}

// Starting 16 ticks below the 32-bit wrap, advancing 0x20 lands the tick on 0x10, and ElapsedSince
// still reports 0x20 across the wrap.
TEST(VirtualClock, ElapsedIsWrapSafe) {
  VirtualClock clock(0xFFFFFFF0u);
  ScopedClock scope(clock);
  const uint32_t start = CurrentClock().Tick();
  clock.Advance(0x20);
  EXPECT_EQ(CurrentClock().Tick(), 0x10u);
  EXPECT_EQ(ElapsedSince(start), 0x20u);
}

TEST(VirtualClock, MicrosecondsRunUnderTheTickAndEverySleepMovesThem) {
  VirtualClock clock(0xFFFFFFFFu);
  // Microseconds start at the tick times 1000 and are 64-bit. After 250 us the tick has not moved;
  // 750 more complete a millisecond, so the tick wraps to 0 while the microseconds reach 2^32 ×
  // 1000.
  EXPECT_EQ(clock.Micros(), 0xFFFFFFFFull * 1000);
  clock.SleepMicros(250);
  EXPECT_EQ(clock.Tick(), 0xFFFFFFFFu);
  clock.SleepMicros(750);
  EXPECT_EQ(clock.Tick(), 0u);  // the tick wraps, the microseconds do not
  EXPECT_EQ(clock.Micros(), 0x100000000ull * 1000);
  // A spin's turn (a sleep of nothing) still moves virtual time, always by
  // the same step, so a loop that spins on the clock ends.
  const uint64_t before = clock.Micros();
  int turns = 0;
  while (clock.Micros() - before < 100) {
    clock.SleepMicros(0);
    ++turns;
  }
  // 100 turns for 100 us, so each zero sleep moves time by exactly 1 us.
  EXPECT_EQ(turns, 100);
  clock.AdvanceMicros(7);
  EXPECT_EQ(clock.Micros() - before, 107u);
  // Slept counts whole milliseconds, as Sleep(60'000) gave 60'000 above, so 1100 us of sleeps
  // count as 1.
  EXPECT_EQ(clock.Slept(), 1u);  // 250 + 750 + 100 us slept
}

TEST(ScopedClock, RestoresThePreviousClock) {
  VirtualClock outer(1), inner(2);
  {
    ScopedClock a(outer);
    {
      ScopedClock b(inner);
      EXPECT_EQ(CurrentClock().Tick(), 2u);
    }
    EXPECT_EQ(CurrentClock().Tick(), 1u);
  }
  // With both scopes gone, CurrentClock is again whatever it was before the test, not outer.
  EXPECT_EQ(&CurrentClock() == &outer, false);
}

TEST(SystemClock, TicksForwardWhileSleeping) {
  SystemClock clock;
  const uint32_t start = clock.Tick();
  clock.Sleep(20);
  const uint32_t elapsed = clock.Tick() - start;
  // A real sleep of 20 ms, with one ms allowed for rounding and a wide upper bound for a loaded
  // machine.
  EXPECT_GE(elapsed, 19u);
  EXPECT_LT(elapsed, 2000u);
}

TEST(SystemClock, MicrosecondsMoveWithTheTickAndShortSleepsAreShort) {
  SystemClock clock;
  const uint64_t start = clock.Micros();
  clock.SleepMicros(300);
  const uint64_t slept = clock.Micros() - start;
  EXPECT_GE(slept, 300u);
  EXPECT_LT(slept, 500'000u);
  const auto ms = static_cast<uint32_t>(clock.Micros() / 1000);
  // The tick is read after the microseconds, so it may be at most one millisecond ahead of them.
  EXPECT_LE(clock.Tick() - ms, 1u);
}

TEST(VirtualClock, SharedBetweenThreads) {
  VirtualClock clock;
  std::thread t([&] {
    for (int i = 0; i < 1000; ++i) clock.Sleep(1);
  });
  for (int i = 0; i < 1000; ++i) clock.Sleep(1);
  t.join();
  // 2000 one-ms sleeps from two threads on a clock starting at 0 all show in the tick, so none is
  // lost.
  EXPECT_EQ(clock.Tick(), 2000u);
}

}  // namespace
}  // namespace platform
