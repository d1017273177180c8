// How long the link waits when the programmer is slow or gone, on every link,
// against the scripted programmer on virtual time: a prompt answered late
// but within the prompt window is a prompt, and a programmer that answers
// nothing costs each range or set-up call a bounded time.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "programmer/link/buffer_transfers.h"
#include "programmer/link/config_transfers.h"
#include "programmer/link/connection.h"
#include "tests/programmer/link/link_fixture.h"

namespace zolvek::testing {
namespace {

class LinkWaits : public EveryLink {};

// A programmer busy with what it was given last (a 32 KB upload into its
// buffer) answers "AT" 56 ms late; the prompt window takes it on every link.
TEST_P(LinkWaits, APromptAnsweredLateWithinTheWindowIsAPrompt) {
  for (uint32_t late : {56u, state_.Timings.promptMs - 20}) {
    SCOPED_TRACE(late);
    dev_.Expect({'A', 'T'}).Reply({'O'}, late).Expect({'T', 0x55});
    const uint32_t start = Now();
    EXPECT_EQ(commands_->Mode(0x55), kStatusOk);
    EXPECT_GE(Now() - start, late);
    EXPECT_FALSE(link_->Spoiled());
    ExpectScriptDone();
  }
}

// Past the window the prompt fails, and its late 'O' is drained before the
// next command rather than taken for that command's answer.
TEST_P(LinkWaits, APromptAnsweredAfterTheWindowFailsAndIsDrained) {
  dev_.Expect({'A', 'T'}).Reply({'O'}, state_.Timings.promptMs + 100);
  EXPECT_EQ(commands_->Mode(0x55), kStatusNoPrompt);
  EXPECT_TRUE(link_->Spoiled());
  dev_.Command('T', {0x55});
  EXPECT_EQ(commands_->Mode(0x55), kStatusOk);
  ExpectScriptDone();
}

// A programmer that answers nothing (powered off behind a live cable): every
// range and set-up call gives up within one quiet wait and one prompt wait,
// and a buffer transfer (its range set-up, then the restore of the Target
// Zone) within two. The script is empty, so every byte sent is unexpected.
TEST_P(LinkWaits, OnADeadLineEachRangeAndSetUpCallFailsWithinItsBound) {
  const LinkTimings& t = state_.Timings;
  const uint32_t callBound = t.quietMaxMs + t.promptMs;
  ConfigTransfers config(*commands_);
  BufferTransfers transfers(*commands_);
  TransferContext ctx;
  ctx.Kind = TransferBuffer::Internal;
  ctx.Zone = {0, 0x7FFF, 0};
  struct Case {
    const char* name;
    std::function<int()> run;  // non-zero: failed
    uint32_t bound;
  };
  const Case cases[] = {
      {"transfer range",
       [&] { return state_.LinkStatus = commands_->SetTransferRange(ctx.Zone, 0x100, 0x20); },
       callBound},
      {"restore", [&] { return commands_->RestoreDeviceRange(ctx.Zone); }, callBound},
      {"whole device", [&] { return commands_->SetWholeDeviceRange(0x10000); }, callBound},
      {"prepare", [&] { return commands_->PrepareOperation() == 1 ? 0 : 1; }, callBound},
      {"set-up", [&] { return InitProgrammer(*commands_); }, callBound},
      {"voltages", [&] { return config.WriteVoltages({5, 5, 5, 5}); }, callBound},
      {"verify levels",
       [&] {
         config.SetVerifyLevels(1, 2, 3);
         return state_.LinkStatus;
       },
       callBound},
      {"block download", [&] { return transfers.DownloadBlock(ctx, 0x100, 0x20); }, 2 * callBound},
      {"block upload", [&] { return transfers.UploadBlock(ctx, 0x100, 0x20); }, 2 * callBound},
      {"byte upload", [&] { return transfers.UploadByte(ctx, 0x100); }, 2 * callBound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t start = Now();
    EXPECT_NE(c.run(), 0);
    EXPECT_LE(Now() - start, c.bound);
    EXPECT_EQ(state_.LinkStatus, kStatusNoPrompt);
  }
  // A transfer tells the user once.
  EXPECT_EQ(shown_.Shown().size(), 3u);
}

class ComDrain : public LinkFixture {};

// A line that never goes quiet after a failed exchange (a byte every 100 ms,
// two at once as the drain reaches its limit): the drain gives up at its
// limit and purges what it could not take, so the next prompt's answer is
// the programmer's 'O', not a byte left over.
TEST_F(ComDrain, WhatTheDrainCouldNotTakeIsPurgedBeforeThePrompt) {
  Use(kLinkCom);
  const uint32_t limit = state_.Timings.quietLimitMs;
  link_->MarkSpoiled();
  for (uint32_t at = 100; at < limit; at += 100) dev_.Reply({0x55}, at);
  dev_.Reply({0x55, 0x55}, limit);
  dev_.Command('T', {0x55});
  const uint32_t start = Now();
  EXPECT_EQ(commands_->Mode(0x55), kStatusOk);
  EXPECT_EQ(Now() - start, limit);
  ExpectScriptDone();
}

INSTANTIATE_TEST_SUITE_P(Links, LinkWaits, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), LinkName);

}  // namespace
}  // namespace zolvek::testing
