#include "programmer/ui/core/shell/help_hook.h"

namespace zolvek {

void HelpHookProc::EscPressed(uint32_t tick) {
  if (boxDepth_ > 0 || (ops_.OperationBusy == 0 && pumpDepth_ == 0)) return;
  if (escLatched_ && ops_.OperationRuns == escRun_) return;
  escLatched_ = true;
  escTick_ = tick;
  escRun_ = ops_.OperationRuns;
}

void HelpHookProc::LoopIdle() {
  if (pumpDepth_ > 0 || boxDepth_ > 0) return;
  ops_.OperationBusy = 0;
  escLatched_ = false;
}

bool HelpHookProc::EndAsked() {
  // A press from before the operation that runs now says nothing about it.
  if (escLatched_ && ops_.OperationRuns != escRun_) escLatched_ = false;
  return escLatched_;
}

bool HelpHookProc::EndWait(uint32_t tick) { return EndAsked() && tick - escTick_ >= kEscGraceMs; }

}  // namespace zolvek
