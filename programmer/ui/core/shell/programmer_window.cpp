/*
 * Tracks one window's put-off preparing command and its wait line over Commands. Opens creates the
 * line and sends or defers the preparing command. BeginRun and PollStartKey send a deferred one
 * before their own commands, and Closes drops it. preparePending_ carries that debt between calls,
 * and Unowed decides whether anything may go out without waiting.
 */
#include "programmer/ui/core/shell/programmer_window.h"

namespace zolvek {

ProgrammerWindow::ProgrammerWindow(Commands& commands, WaitLines::Show showWait)
    : commands_(commands), showWait_(std::move(showWait)) {}

int ProgrammerWindow::Prepare() {
  // A failed command leaves it pending, so the next BeginRun or poll retries it; the caller reads
  // LinkStatus for the reason.
  preparePending_ = commands_.PrepareOperation() == 0;
  return commands_.State().LinkStatus;
}

void ProgrammerWindow::Opens(bool prepares) {
  // The line is created only on the first Opens of this object.
  if (showWait_ && !line_) line_.emplace(commands_.State(), showWait_);
  if (!prepares) return;
  if (!commands_.Unowed()) {
    preparePending_ = true;
    return;
  }
  Prepare();
}

int ProgrammerWindow::BeginRun(bool autoRun) {
  userEnded_ = false;
  // With nothing pending, status starts at kStatusOk, so only the optional run mode and the idle
  // command are sent.
  int status = preparePending_ ? Prepare() : kStatusOk;
  // A run mode the link did not take is said by the Run's own commands.
  if (status == kStatusOk && autoRun && commands_.BeginAutoRun() != 0 &&
      commands_.State().LinkStatus == kStatusAborted)
    status = kStatusAborted;
  if (status == kStatusOk) status = commands_.Idle();
  // Only kStatusAborted sets userEnded_; every other failure leaves it false.
  userEnded_ = status == kStatusAborted;
  return status != kStatusOk ? 1 : 0;
}

int ProgrammerWindow::PollStartKey() {
  if (preparePending_) {
    if (commands_.State().Offline == 1) return 0;
    if (!commands_.Unowed()) {
      // While the programmer owes, nothing is sent: LinkStatus is set to kStatusOk and no press is
      // reported.
      commands_.State().LinkStatus = kStatusOk;
      return 0;
    }
    if (Prepare() != kStatusOk) return 0;
  }
  return commands_.PollStartKey();
}

void ProgrammerWindow::Closes() {
  preparePending_ = false;
  if (commands_.Unowed()) commands_.BeginOperation();
}

}  // namespace zolvek
