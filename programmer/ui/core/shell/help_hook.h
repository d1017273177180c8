// Who gets the user's input while the programmer is busy, and how an
// operation stopped with ESC hands the windows back.
//
// Everything runs on the UI thread: a link exchange or an operation runs
// inside a handler, and lets the windows repaint by pumping the event queue
// from inside (Pump). Input that arrives while the queue is pumped from
// inside an exchange, or while OperationBusy is 1, is swallowed: nothing may
// start a second command or close the dialog under the running one. ESC is
// latched by the key filter all the same, which is how it aborts. A message
// box of ours, modal over everything, always takes its own input.
//
// An operation stopped with ESC leaves OperationBusy at 1, counting on the
// queued ESC press to clear it once the dialog's own loop runs again. Here
// the key filter took that press while the operation ran, so the hook
// clears the flag instead when the event loop next goes idle with no
// exchange pumping and no message box of ours up: the operation has then
// returned to its dialog, which takes keys and clicks again and was not
// cancelled by the ESC.
//
// A link wait has no abort point of its own; once ESC has been pressed and
// the work has not ended within kEscGraceMs (an operation reaches its own
// abort point first where one comes), the wait is ended (EndWait). The
// link learns of the press at once all the same (EndAsked): a command that
// was waiting for the programmer's earlier work is the user's even when that
// work ends within the grace. Where the wait is ended, the
// link takes it as the user's: LinkStatus 5, "USER Terminated", with what
// the programmer still owes kept for the next command. The press counts
// for an operation, and equally for any other wait it reaches while the
// queue is pumped from inside an exchange (the configuration dialogs, a full
// erase, a transfer), where OperationBusy is 0. It stands until the handler
// that ran the wait is back in the event loop (LoopIdle) or an operation
// starts (OperationRuns), so a press meant for a message box (not latched
// while one of ours is up) or for an earlier run never ends the next one.
#pragma once

#include <cstdint>

#include "programmer/ops/ops_state.h"

namespace zolvek {

class HelpHookProc {
public:
  static constexpr uint32_t kEscGraceMs = 2000;

  explicit HelpHookProc(OpsState& ops) : ops_(ops) {}

  // Around an exchange's pumping of the event queue; nests.
  void EnterPump() { ++pumpDepth_; }
  void LeavePump() {
    if (pumpDepth_ > 0) --pumpDepth_;
  }
  bool Pumping() const { return pumpDepth_ > 0; }
  // Around a message box of ours; nests.
  void BoxShown() { ++boxDepth_; }
  void BoxClosed() {
    if (boxDepth_ > 0) --boxDepth_;
  }

  // Whether user input is to be swallowed now.
  bool Busy() const { return boxDepth_ == 0 && (pumpDepth_ > 0 || ops_.OperationBusy != 0); }

  // An ESC press the key filter saw, at tick: latched while an operation
  // runs or an exchange pumps the queue, and no message box of ours is up.
  void EscPressed(uint32_t tick);
  // The event loop is about to wait for input.
  void LoopIdle();
  // Whether a link wait should give up now.
  bool EndWait(uint32_t tick);
  // Whether the user has asked to end what runs now (a press latched for
  // it), its grace spent or not.
  bool EndAsked();

private:
  OpsState& ops_;
  int pumpDepth_ = 0;
  int boxDepth_ = 0;
  bool escLatched_ = false;
  uint32_t escTick_ = 0;
  uint32_t escRun_ = 0;  // OperationRuns when it was latched
};

}  // namespace zolvek
