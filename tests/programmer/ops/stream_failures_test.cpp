// The streams of PcBuffer over the link when the programmer goes away in the
// middle of a run (it falls silent once it took the operation, or its cable
// is pulled at the third run of 256 addresses): each ends within the bound of
// the one wait that failed on every link, not after the whole wait of every
// remaining byte of the page; after a silence the next command is answered
// again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "programmer/ops/check_workers.h"
#include "programmer/ops/read_workers.h"
#include "sim/programmer/faults.h"
#include "tests/programmer/ops/sim_rig.h"

namespace zolvek::testing {
namespace {

constexpr uint32_t kBytes = 0x2000;
// A run that fails mid-page: the failed exchange, the rest of the page at
// one pass a byte, the final status and the quiet wait before the next
// command. The whole waits of the page's bytes would take minutes. Where the
// link lets the programmer hold a byte back while it works (LPT's ready
// line, USB's queues), one send may wait for a page's work (256 bytes at the
// pace of the operation: 25.6 s programmed, 1 s checked), and on USB, which
// has no handshake within 64 KB, the final status for the work on all it may
// hold (640 bytes: 64 s programmed, 2.6 s checked).
uint32_t BoundMs(int32_t link, const LinkTimings& t, uint32_t usPerByte) {
  constexpr uint32_t kMs = 6000;
  if (link == kLinkLpt) return kMs + t.pageBytes * usPerByte / 1000;
  if (link == kLinkUsb) return kMs + t.usbHeldBytes * usPerByte / 1000;
  return kMs;
}

// Pulls the cable at the third counter draw (every 256 addresses on COM and
// LPT; on USB only the first is drawn before the end, so there it pulls at
// the first).
class PullingCounter final : public CounterField {
public:
  PullingCounter(sim::programmer::Programmer& p, int pullAt) : p_(p), pullAt_(pullAt) {}
  void DrawText(const std::string&) override {
    if (++draws_ == pullAt_) p_.PullCable();
  }

private:
  sim::programmer::Programmer& p_;
  int pullAt_;
  int draws_ = 0;
};

class StreamFailures : public SimOpsEveryLink {
protected:
  void SetUp() override { Fresh(); }
  // A fresh programmer with a driver, the zone set, PcBuffer blank.
  void Fresh() {
    sim::programmer::ChipParams chip;
    chip.size = kBytes;
    UseWithDriver(GetParam(), chip);
    ASSERT_FALSE(HasFatalFailure());
    SetZone(0, kBytes - 1);
    for (uint32_t i = 0; i < kBytes; ++i) ops_.PcBuffer[i] = 0xFF;
  }
  struct Case {
    const char* name;
    std::function<int(CounterField*)> run;
    uint32_t boundMs;
  };
  std::vector<Case> Cases() {
    const LinkTimings& t = state_.Timings;
    return {
        {"program", [&](CounterField* dc) { return engine_->ProgramDevice(nullptr, dc); },
         BoundMs(GetParam(), t, t.programByteUs)},
        {"verify", [&](CounterField* dc) { return VerifyDevice(*engine_, nullptr, dc); },
         BoundMs(GetParam(), t, t.readByteUs)},
        {"read", [&](CounterField* dc) { return engine_->ReadDevice(nullptr, dc); },
         BoundMs(GetParam(), t, t.readByteUs)},
    };
  }
  // The programmer is back: the next command gets its own answer.
  void ExpectAnsweredAgain() {
    uint16_t reply = 0;
    int tries = 0;
    while (commands_->Pack(reply) != kStatusOk || reply != 0x101) ASSERT_LT(++tries, 3);
  }
};

TEST_P(StreamFailures, AProgrammerThatFallsSilentEndsTheRunWithinSeconds) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto silent = sim::programmer::ParseFaultSpec("P@1:silent", &error);
    ASSERT_TRUE(silent) << error;
    prog_->AddFault(*silent);
    const uint32_t start = clock_.Tick();
    EXPECT_EQ(c.run(&counter_), 1);
    EXPECT_LE(clock_.Tick() - start, c.boundMs);
    prog_->ClearFaults();
    Engine([](sim::programmer::Engine& e) { e.ClearSilence(); });
    ExpectAnsweredAgain();
  }
}

// (The programmer is left in the middle of the operation: each case gets a
// fresh one.)
TEST_P(StreamFailures, ACablePulledMidRunEndsItWithinSeconds) {
  for (std::size_t i = 0; i < Cases().size(); ++i) {
    Fresh();
    ASSERT_FALSE(HasFatalFailure());
    const Case c = Cases()[i];
    SCOPED_TRACE(c.name);
    PullingCounter counter(*prog_, GetParam() == kLinkUsb ? 1 : 3);
    const uint32_t start = clock_.Tick();
    EXPECT_EQ(c.run(&counter), 1);
    EXPECT_LE(clock_.Tick() - start, c.boundMs);
  }
}

// The answer to a read stream's exchange (LPT after every 256 addresses,
// USB after every 64 KB) comes after its wait: the run fails. Taken as the
// next address's byte it would shift every byte after it, and the read
// would pass with a wrong buffer.
TEST_P(StreamFailures, AnExchangeAnsweredLateFailsTheRead) {
  if (GetParam() == kLinkCom) GTEST_SKIP() << "a COM read stream asks for every byte";
  const uint32_t bytes = GetParam() == kLinkUsb ? 0x20000 : kBytes;
  const uint32_t exchange = GetParam() == kLinkUsb ? 0x10000 : 0x100;  // the reply after that many bytes
  sim::programmer::ChipParams chip;
  chip.size = bytes;
  UseWithDriver(GetParam(), chip);
  ASSERT_FALSE(HasFatalFailure());
  SetZone(0, bytes - 1);
  std::string error;
  const std::string spec = "P@1#" + std::to_string(exchange + 1) + ":late:" +
                           std::to_string(link_->WaitMs(read_wait::kReply) + 200);
  const auto late = sim::programmer::ParseFaultSpec(spec, &error);
  ASSERT_TRUE(late) << error;
  prog_->AddFault(*late);
  EXPECT_EQ(engine_->ReadDevice(nullptr, &counter_), 1);
  ExpectAnsweredAgain();
}

INSTANTIATE_TEST_SUITE_P(Links, StreamFailures, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
