// What a wait the user ended leaves, and how the next command settles it, on
// every link against the scripted programmer on virtual time: the owed
// bytes within the abandoned wait's bound (a block read's with the block's
// work), the final status within its own time after the abort byte, a send
// the user ended at the operation's own pace, nothing sent or read while the
// debt stands, a poll that never holds the window, and then the longest
// quiet before the next prompt, as the clock shows it waited.
#include <gtest/gtest.h>

#include <vector>

#include "tests/programmer/link/link_fixture.h"

namespace zolvek::testing {
namespace {

class Settle : public EveryLink {
protected:
  // The front end ends the wait after `passes` passes, then lets waits run.
  void EndAfter(int passes) {
    calls_ = 0;
    state_.BetweenPasses = [this, passes] { return ++calls_ < passes; };
  }
  void LetRun() { state_.BetweenPasses = nullptr; }

  int calls_ = 0;
};

// A page's reply abandoned: the programmer sends it, then waits for the
// go-on/abort byte, and sends its final status 1.5 s after the abort byte,
// later than the quiet before a prompt would wait. The settle gives the
// status its own time, so it is never taken for the prompt's answer.
TEST_P(Settle, TheOwedFinalStatusGetsItsOwnTimeAfterTheAbortByte) {
  dev_.Reply({0}, 200).Expect({1}).Reply({5}, 1500).Command('V');
  EndAfter(2);
  EXPECT_EQ(link_->ReceiveByte(100, AfterReply::Answered(1, 2000)), 0);
  ASSERT_TRUE(link_->Owes());
  LetRun();
  EXPECT_EQ(commands_->BeginOperation(), 0);
  EXPECT_FALSE(link_->Owes());
  ExpectScriptDone();
}

// A programmer still at work when the settle answers it takes the abort
// byte only once done (1.5 s, past one send's bound on LPT and USB): the
// settle offers it again until it is taken, then takes the final status, so
// the prompt after never reaches a programmer that still waits for it.
TEST_P(Settle, AnAbortByteNotTakenAtOnceIsOfferedAgainUntilItIs) {
  dev_.Reply({0}, 200).StopTaking(1500).Expect({1}).Reply({5}, 100).Command('V');
  EndAfter(2);
  EXPECT_EQ(link_->ReceiveByte(100, AfterReply::Answered(1, 3000)), 0);
  ASSERT_TRUE(link_->Owes());
  LetRun();
  EXPECT_EQ(commands_->BeginOperation(), 0);
  EXPECT_FALSE(link_->Owes());
  ExpectScriptDone();
}

// ESC pressed while the settle waits for the quiet after the owed reply,
// where nothing pumps the front end's input: the settle's last pass sees
// it, and the command ends as the user's before its prompt.
TEST_P(Settle, EscPressedDuringTheQuietEndsTheCommandBeforeItsPrompt) {
  dev_.Reply({0x42}, 100);
  EndAfter(2);
  EXPECT_EQ(link_->ReceiveByte(100), 0);
  ASSERT_TRUE(link_->Owes());
  const uint32_t pressAt = Now() + 500;  // the reply has come, the quiet runs
  bool pressed = false;
  state_.BetweenPasses = [&] {
    pressed = pressed || static_cast<int32_t>(Now() - pressAt) >= 0;
    return true;
  };
  state_.EndAsked = [&] { return pressed; };
  EXPECT_EQ(commands_->BeginOperation(), 1);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(state_.LinkStatus, kStatusAborted);
  EXPECT_TRUE(dev_.Heard().empty());  // no prompt
  EXPECT_FALSE(link_->Owes());
  ExpectScriptDone();
  state_.EndAsked = nullptr;
}

// While a debt stands nothing reaches the programmer and nothing it sends is
// read but by the settle: sends, receives and USB blocks fail at once, as
// the user's, and leave the owed reply for the settle.
TEST_P(Settle, WhileADebtStandsEveryExchangeIsRefusedAndTouchesNothing) {
  dev_.Reply({0x42}, 100).Command('V');
  EndAfter(2);
  EXPECT_EQ(link_->ReceiveByte(100), 0);
  ASSERT_TRUE(link_->Owes());
  LetRun();
  clock_.Advance(500);  // the owed reply has come
  const uint32_t ends = link_->UserEnds();
  const uint32_t start = Now();
  uint8_t block[4] = {1, 2, 3, 4};
  EXPECT_EQ(link_->SendByte(7), 0);
  EXPECT_EQ(link_->ReceiveByte(100), 0);
  EXPECT_EQ(link_->WriteBlock(block, 4), 1);
  EXPECT_EQ(link_->ReadBlock(block, 1), 1);
  EXPECT_EQ(Now(), start);
  EXPECT_EQ(link_->UserEnds(), ends + 4);
  EXPECT_EQ(state_.LinkStatus, kStatusAborted);
  EXPECT_TRUE(dev_.Heard().empty());
  // The settle takes the owed reply, which was left where it was.
  EXPECT_EQ(commands_->BeginOperation(), 0);
  ExpectScriptDone();
}

// A poll settles without holding the window: it takes what has come and
// returns at once, false until the line has been quiet for the quiet time,
// then purges and says the line is clear.
TEST_P(Settle, APollWaitsForTheQuietWithoutHoldingTheWindow) {
  dev_.Reply({0}, 100).Command('V');
  EndAfter(2);
  const uint32_t began = Now();
  EXPECT_EQ(link_->ReceiveByte(100), 0);
  LetRun();
  const uint32_t quiet = state_.Timings.quietMaxMs;
  int polls = 0;
  bool clear = false;
  uint32_t cleared = 0;
  while (!clear && polls < 100) {
    const uint32_t before = Now();
    clear = link_->TrySettle();
    EXPECT_LE(Now() - before, 20u) << "poll " << polls << " held the window";
    if (clear) cleared = Now();
    ++polls;
    clock_.Advance(50);
  }
  ASSERT_TRUE(clear);
  // The owed byte came 100 ms in and was taken by the next poll; the line
  // was clear one quiet time after that, at the first poll past it.
  EXPECT_GE(cleared, began + 100 + quiet);
  EXPECT_LE(cleared, began + 100 + 50 + quiet + 50);
  EXPECT_FALSE(link_->Owes());
  EXPECT_EQ(commands_->BeginOperation(), 0);
  ExpectScriptDone();
}

// The dialogs' start-key poll while the programmer owes: it sends nothing, not
// even the prompt, returns at once and says nothing failed; once the owed
// reply has come and the line has been quiet, it polls again.
TEST_P(Settle, AStartKeyPollWhileOwedSendsNothingAndNeverWaits) {
  dev_.Reply({0}, 600).Command('J').Reply({1});
  EndAfter(2);
  const uint32_t began = Now();
  EXPECT_EQ(link_->ReceiveByte(100), 0);
  LetRun();
  uint32_t through = 0;
  for (int polls = 0; through == 0 && polls < 100; ++polls) {
    const uint32_t before = Now();
    EXPECT_EQ(commands_->PollStartKey(), 0);  // answered 1 once through: not pressed
    EXPECT_EQ(state_.LinkStatus, kStatusOk);
    if (link_->Owes()) {
      EXPECT_LE(Now() - before, 20u);
      EXPECT_TRUE(dev_.Heard().empty()) << "poll " << polls << " reached the programmer";
    } else {
      through = before;
    }
    clock_.Advance(100);
  }
  // The owed reply came 600 ms in and was taken by the next poll; the poll
  // got through the first time the line had then been quiet for the
  // longest quiet (the programmer may have been left in the middle of
  // something).
  ASSERT_NE(through, 0u);
  const uint32_t quiet = state_.Timings.quietMaxMs;
  EXPECT_GE(through, began + 600 + quiet);
  EXPECT_LE(through, began + 600 + 100 + quiet + 100);
  ExpectScriptDone();
}

// The command after it settles first: it takes the owed reply, then waits
// for the longest quiet, started again by a byte that comes meanwhile (a
// status the programmer sends late), so that byte is never taken for the
// prompt's answer.
TEST_P(Settle, TheNextCommandWaitsTheLongestQuietAfterTheLastByteThatCame) {
  constexpr uint32_t kStrayAt = 700;
  dev_.Reply({0}, 100).Reply({0x55}, kStrayAt).Command('V');
  EndAfter(2);
  const uint32_t began = Now();
  EXPECT_EQ(link_->ReceiveByte(100), 0);
  LetRun();
  EXPECT_EQ(link_->SendCommand('V'), kStatusOk);
  ExpectScriptDone();
  const std::vector<uint32_t> heard = dev_.HeardTimes();
  ASSERT_FALSE(heard.empty());
  const uint32_t quiet = state_.Timings.quietMaxMs;
  const LinkTimings& t = state_.Timings;
  const uint32_t pass = GetParam() == kLinkUsb ? t.usbPassMs : GetParam() == kLinkLpt ? t.lptPassMs : t.comPassMs;
  EXPECT_GE(heard.front(), began + kStrayAt + quiet);
  EXPECT_LE(heard.front(), began + kStrayAt + quiet + 2 * pass);
}

INSTANTIATE_TEST_SUITE_P(Links, Settle, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), LinkName);

// A send the user ended on LPT, with a page's work allowed (20 s): the
// programmer shows ready (pin 15) once it is done with what it holds, 3 s
// later, and the next command goes on from there rather than at the bound.
class LptSettle : public LinkFixture {
protected:
  void SetUp() override { Use(kLinkLpt); }
};

TEST_F(LptSettle, AnEndedSendIsSettledOnceTheProgrammerShowsReady) {
  dev_.Command('V');
  lptDevice_.HoldBusy(true);
  int calls = 0;
  state_.BetweenPasses = [&] { return ++calls < 2; };
  const uint32_t began = Now();
  EXPECT_EQ(link_->SendByte(0, 20000), 0);
  ASSERT_TRUE(link_->Owes());
  const uint32_t readyAt = Now() + 3000;
  state_.BetweenPasses = [&] {
    if (Now() >= readyAt) lptDevice_.HoldBusy(false);
    return true;
  };
  EXPECT_EQ(link_->SendCommand('V'), kStatusOk);
  const uint32_t took = Now() - began;
  EXPECT_GE(took, 3000u);
  EXPECT_LE(took, 3000 + state_.Timings.quietMaxMs + state_.Timings.promptMs + 100);
  ExpectScriptDone();
}

class UsbSettle : public LinkFixture {
protected:
  void SetUp() override { Use(kLinkUsb); }
};

// A block read the user ended is owed within its bound with the block's
// work (the read stream's chip reading): bytes that come 4 s later, past the
// link's own 2 s, are still the block's and not the prompt's answer.
TEST_F(UsbSettle, AnEndedBlockReadIsOwedWithinItsWork) {
  dev_.Reply({1, 2, 3, 4}, 4000).Command('V');
  int calls = 0;
  state_.BetweenPasses = [&] { return ++calls < 2; };
  uint8_t block[4] = {};
  EXPECT_EQ(link_->ReadBlock(block, 4, {}, 5000), 1);
  ASSERT_TRUE(link_->Owes());
  state_.BetweenPasses = nullptr;
  EXPECT_EQ(commands_->BeginOperation(), 0);
  ExpectScriptDone();
}

// A send the user ended on USB: the programmer may still work through what
// it and its USB chip hold (640 bytes), at the pace of the operation that
// sent it; the settle waits for that, and no more.
TEST_F(UsbSettle, AnEndedSendIsSettledAtTheOperationsPace) {
  dev_.StopTaking();
  const LinkTimings& t = state_.Timings;
  struct Case {
    const char* name;
    uint32_t usPerByte;
    uint32_t settleMs;
  };
  const Case cases[] = {
      {"programmed", t.programByteUs, 1000 + 64000 + 20},
      {"checked", t.readByteUs, 1000 + 2560 + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    state_.BetweenPasses = [&] { return ++calls < 2; };
    const uint32_t began = Now();
    EXPECT_EQ(link_->SendByte(0, 0, c.usPerByte), 0);
    ASSERT_TRUE(link_->Owes());
    state_.BetweenPasses = nullptr;
    // The queue never empties: the settle runs to its bound, then the prompt
    // is tried (and fails: the programmer takes nothing).
    EXPECT_NE(link_->SendCommand('V'), kStatusOk);
    EXPECT_FALSE(link_->Owes());
    const uint32_t took = Now() - began;
    EXPECT_GE(took, c.settleMs);
    EXPECT_LE(took, c.settleMs + t.quietLimitMs + t.usbSendMs + 100);
  }
}

}  // namespace
}  // namespace zolvek::testing
