// Polling on virtual time: an answer is seen within microseconds while the
// wait is young and within a tenth of a millisecond after, and the bound is
// time however fast the probes are.
#include "programmer/link/poll_wait.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolvek {
namespace {

class PollWait : public ::testing::Test {
protected:
  // A probe that answers Done once the clock reaches `dueUs` from now, and
  // notes when it was called.
  auto AnswerAt(uint64_t dueUs) {
    const uint64_t due = clock_.Micros() + dueUs;
    return [this, due] {
      probes_.push_back(clock_.Micros());
      return clock_.Micros() >= due ? Poll::Done : Poll::Wait;
    };
  }

  platform::VirtualClock clock_{1000};
  platform::ScopedClock scoped_{clock_};
  std::vector<uint64_t> probes_;
};

TEST_F(PollWait, AnAnswerIsSeenWithinMicrosecondsWhileTheWaitIsYoungAndWithinATenthOfAMillisecondAfter) {
  struct Case {
    uint64_t dueUs;
    uint64_t seenByUs;
  };
  // 50 us: a parallel-port byte of a read stream; later answers: a page.
  const Case cases[] = {{0, 0},
                        {1, 1},
                        {50, 51},
                        {kPollSpinUs - 1, kPollSpinUs},
                        {5050, 5050 + kPollSleepUs},
                        {999'999, 999'999 + kPollSleepUs}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dueUs);
    const uint64_t start = clock_.Micros();
    EXPECT_EQ(PollFor(2000, AnswerAt(c.dueUs)), Poll::Done);
    const uint64_t took = clock_.Micros() - start;
    EXPECT_GE(took, c.dueUs);
    EXPECT_LE(took, c.seenByUs);
  }
}

TEST_F(PollWait, AfterTheSpinTheWaitSleepsInShortStepsAndEndsAtItsBound) {
  const uint64_t start = clock_.Micros();
  EXPECT_EQ(PollFor(10, AnswerAt(~uint64_t{0} / 2)), Poll::Wait);
  EXPECT_EQ(clock_.Micros() - start, 10'000u);
  // Every probe after the spin follows the one before by one short sleep.
  std::size_t sleeping = 0;
  for (std::size_t i = 1; i < probes_.size(); ++i) {
    if (probes_[i - 1] - start < kPollSpinUs) continue;
    EXPECT_EQ(probes_[i] - probes_[i - 1], kPollSleepUs) << i;
    ++sleeping;
  }
  EXPECT_EQ(sleeping, (10'000 - kPollSpinUs) / kPollSleepUs);
}

// A wait in passes spins in its first pass only: a long wait for a chip's
// work costs a probe a tenth of a millisecond, not a spin every pass; an
// answer in a later pass is seen within that tenth.
TEST_F(PollWait, AWaitInPassesSpinsOnlyInItsFirstPass) {
  const uint64_t start = clock_.Micros();
  int betweens = 0;
  EXPECT_EQ(PollInPasses(30, 10, [&] { return ++betweens > 0; }, AnswerAt(~uint64_t{0} / 2)), Poll::Wait);
  EXPECT_EQ(clock_.Micros() - start, 30'000u);
  EXPECT_EQ(betweens, 2);
  // A spin's probes follow each other by a microsecond.
  std::size_t spinning = 0;
  for (std::size_t i = 1; i < probes_.size(); ++i) {
    if (probes_[i] - probes_[i - 1] == 1) {
      EXPECT_LE(probes_[i] - start, kPollSpinUs) << i;
      ++spinning;
    }
  }
  EXPECT_EQ(spinning, kPollSpinUs);
  probes_.clear();
  const uint64_t later = clock_.Micros();
  EXPECT_EQ(PollInPasses(30, 10, {}, AnswerAt(25'050)), Poll::Done);
  EXPECT_LE(clock_.Micros() - later, 25'050 + kPollSleepUs);
}

TEST_F(PollWait, TheBoundIsTimeHoweverLongAProbeTakes) {
  // A probe that takes a millisecond (a slow driver call) gets ten in 10 ms.
  const uint64_t start = clock_.Micros();
  int calls = 0;
  EXPECT_EQ(PollFor(10,
                    [&] {
                      ++calls;
                      clock_.AdvanceMicros(1000);
                      return Poll::Wait;
                    }),
            Poll::Wait);
  EXPECT_EQ(calls, 10);
  EXPECT_LT(clock_.Micros() - start, 11'000u);
  // Done and Fail end the wait at once.
  EXPECT_EQ(PollFor(10, [] { return Poll::Fail; }), Poll::Fail);
  EXPECT_EQ(PollFor(0, [] { return Poll::Done; }), Poll::Done);
  EXPECT_EQ(PollFor(0, [] { return Poll::Wait; }), Poll::Wait);
}

TEST_F(PollWait, DrainingEndsWhenTheLineIsQuietOrAtItsBound) {
  int left = 5;
  EXPECT_TRUE(DrainUntilQuiet(1000, [&] {
    clock_.Advance(10);
    return left-- > 0 ? Poll::Done : Poll::Wait;
  }));
  const uint32_t start = clock_.Tick();
  EXPECT_FALSE(DrainUntilQuiet(1000, [&] {
    clock_.Advance(10);
    return Poll::Done;  // a line that never stops
  }));
  EXPECT_EQ(clock_.Tick() - start, 1000u);
  EXPECT_FALSE(DrainUntilQuiet(1000, [] { return Poll::Fail; }));
}

}  // namespace
}  // namespace zolvek
