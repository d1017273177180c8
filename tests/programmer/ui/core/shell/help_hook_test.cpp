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
  hook.EscPressed(0);  // not during an operation: nothing
  ops.OperationBusy = 1;
  EXPECT_FALSE(hook.EndWait(5000));
  hook.EscPressed(1000);
  EXPECT_FALSE(hook.EndWait(1000 + HelpHookProc::kEscGraceMs - 1));
  EXPECT_TRUE(hook.EndWait(1000 + HelpHookProc::kEscGraceMs));
  // The next operation starts clean.
  ops.OperationBusy = 0;
  EXPECT_FALSE(hook.EndWait(9000));
  ops.OperationBusy = 1;
  EXPECT_FALSE(hook.EndWait(9000));
}

}  // namespace
}  // namespace zolvek::testing
