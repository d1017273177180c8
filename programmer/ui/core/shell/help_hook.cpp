#include "programmer/ui/core/shell/help_hook.h"

namespace zolvek {

void HelpHookProc::EscPressed(uint32_t tick) {
  if (ops_.OperationBusy == 0 || escInOperation_) return;
  escInOperation_ = true;
  escTick_ = tick;
}

void HelpHookProc::LoopIdle() {
  if (pumpDepth_ > 0 || boxDepth_ > 0) return;
  ops_.OperationBusy = 0;
  escInOperation_ = false;
}

bool HelpHookProc::EndWait(uint32_t tick) {
  // An ESC of an operation that has ended says nothing about the next one.
  if (ops_.OperationBusy == 0) escInOperation_ = false;
  return escInOperation_ && tick - escTick_ >= kEscGraceMs;
}

}  // namespace zolvek
