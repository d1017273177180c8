// Who gets input while the programmer is busy, and the hand-back after an
// operation stopped with ESC.
#include <gtest/gtest.h>

#include "programmer/ui/core/shell/help_hook.h"

namespace zolvek::testing {
namespace {

TEST(HelpHookProc, InputIsSwallowedWhileAnExchangePumpsOrAnOperationRuns) {
  OpsState ops;
  HelpHookProc hook(ops);
  EXPECT_FALSE(hook.Busy());
  hook.EnterPump();
  EXPECT_TRUE(hook.Busy());
  hook.BoxShown();
  EXPECT_FALSE(hook.Busy());
  hook.BoxClosed();
  hook.LeavePump();
  EXPECT_FALSE(hook.Busy());
  ops.OperationBusy = 1;
  EXPECT_TRUE(hook.Busy());
  // A message box of ours takes its own input.
  hook.BoxShown();
  EXPECT_FALSE(hook.Busy());
  hook.BoxClosed();
  EXPECT_TRUE(hook.Busy());
}

TEST(HelpHookProc, AnAbortedOperationHandsTheDialogBackWhenTheLoopIdles) {
  OpsState ops;
  HelpHookProc hook(ops);
  ops.OperationBusy = 1;
  hook.EscPressed(100);
  // Idle moments inside the operation (its message box, its own pumping)
  // leave the flag alone.
  hook.EnterPump();
  hook.LoopIdle();
  EXPECT_EQ(ops.OperationBusy, 1);
  hook.LeavePump();
  hook.BoxShown();
  hook.LoopIdle();
  EXPECT_EQ(ops.OperationBusy, 1);
  hook.BoxClosed();
  // Back in the dialog's loop.
  hook.LoopIdle();
  EXPECT_EQ(ops.OperationBusy, 0);
  EXPECT_FALSE(hook.Busy());
}

TEST(HelpHookProc, AWaitEndsOnlyWhenEscOutlastsTheGrace) {
  OpsState ops;
  HelpHookProc hook(ops);
  hook.EscPressed(0);  // neither an operation nor an exchange: nothing
  ops.OperationBusy = 1;
  EXPECT_FALSE(hook.EndWait(5000));
  hook.EscPressed(1000);
  hook.EscPressed(1500);  // a second press does not restart the grace
  EXPECT_FALSE(hook.EndWait(1000 + HelpHookProc::kEscGraceMs - 1));
  EXPECT_TRUE(hook.EndWait(1000 + HelpHookProc::kEscGraceMs));
  // It stands for the rest of the operation's waits...
  EXPECT_TRUE(hook.EndWait(9000));
  // ...until the handler is back in the event loop.
  hook.LoopIdle();
  ops.OperationBusy = 1;
  EXPECT_FALSE(hook.EndWait(9000));
}

// The configuration, fuse and full-erase waits run outside an operation
// (OperationBusy 0): a press while a wait pumps the queue counts for it.
TEST(HelpHookProc, EscEndsAWaitOutsideAnOperationToo) {
  OpsState ops;
  HelpHookProc hook(ops);
  hook.EnterPump();
  hook.EscPressed(1000);
  hook.LeavePump();
  EXPECT_FALSE(hook.EndWait(2999));
  EXPECT_TRUE(hook.EndWait(3000));
  hook.LoopIdle();
  EXPECT_FALSE(hook.EndWait(9000));
}

// A press meant for a message box of ours, or made before an operation
// started, never ends a wait of that operation.
TEST(HelpHookProc, APressForAMessageBoxOrFromBeforeTheOperationCountsForNothing) {
  OpsState ops;
  HelpHookProc hook(ops);
  ops.OperationBusy = 1;
  hook.EnterPump();
  hook.BoxShown();
  hook.EscPressed(1000);
  hook.BoxClosed();
  EXPECT_FALSE(hook.EndWait(9000));

  hook.EscPressed(10000);
  ++ops.OperationRuns;  // an operation starts within the same handler
  EXPECT_FALSE(hook.EndWait(20000));
  // A press during it counts.
  hook.EscPressed(20000);
  EXPECT_TRUE(hook.EndWait(20000 + HelpHookProc::kEscGraceMs));
  hook.LeavePump();
}

}  // namespace
}  // namespace zolvek::testing
