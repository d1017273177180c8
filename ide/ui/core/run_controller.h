// Run control: Normal Run, Free Run, Step Into, Step Over, Stop, Reset, the
// flush that writes the IDE's edits into the emulator before every run, the
// 30 ms poll that notices the halt, the refresh of every view after it, and
// the switching of the controls between running and halted.
//
// Run control is a state machine carried across poll ticks: a command starts
// the target and enables the poll; each tick asks the emulator whether the
// target halted; on the halt a source-level step runs its next stage (or a
// halt inside a source line runs on to the next line start) until nothing
// is restarted, and then every view is refreshed. Temporary stops use both
// hardware breakpoints; the user's are parked once and restored once.
//
// Choices made so that the user is never left stuck, and the target never
// runs code the user did not ask for:
//  - Stop ends whatever runs: after an acknowledged Stop the next halt ends a
//    source step and starts no run to a line start; the views show where the
//    target stopped. A source stage whose command the board did not take
//    ends the step where the target stands, with the link's message.
//  - A target that does not halt within kStopHaltLimitMs of an acknowledged
//    Stop, or a Stop that fails, gives "Stop ICE failed, ..." and then the
//    halted controls, so that Reset and Open can be tried again.
//  - Polls that hear nothing for kDeadLinkMessageMs say once that the link
//    is gone and go on polling.
//  - Normal Run tests the breakpoints at GetPC. On an enabled one it steps
//    off it and, once that step halts somewhere that is no enabled
//    breakpoint, runs on with the breakpoints as set.
//  - A run, step or range run is never sent twice on a guess: one whose
//    reply did not come (lost, late or spoiled) may have been taken, and a
//    second frame would start a target that already ran and halted. The
//    board is asked instead (the busy check, then the program counter
//    against where the command began) for up to kLaunchInquiryMs: running,
//    or halted elsewhere, means taken, and the poll goes on from there as
//    after any run; halted where it began means not taken, and the command
//    is sent again within its tries; no answer fails the command.
//    A command that may end where it began (a run with an enabled
//    breakpoint there, a step of an instruction that can jump to itself,
//    such as JNB bit,$ or DJNZ Rn,$, or that goes where only the target
//    says, RETI or JMP @A+DPTR) halted at its start tells nothing: it
//    counts as taken. Sent again it would run code the user never asked
//    for, which cannot be undone; one not taken costs a click.
//  - A read that found the board busy through its whole ready wait is not
//    tried again, and Reset then says that the board is not ready.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ide/ui/core/debugger_state.h"
#include "ide/ui/core/host_interfaces.h"

namespace vx930 {

class SourceStepper;
class ViewRegistry;

// How long polls may hear nothing before the poll says once that the link
// is gone; it keeps polling, so a cable put back lets the run end normally.
inline constexpr uint32_t kDeadLinkMessageMs = 2000;
// A board that took a command but then answers busy through a whole ready
// wait of a read (after a reset, before it could show the target's state).
inline constexpr const char* kIceNotReady = "ICE Not Ready, Please Check Link!!";
// How long after an acknowledged Stop the target may still answer busy (or
// nothing) before the IDE gives up on it.
inline constexpr uint32_t kStopHaltLimitMs = 2000;
// How long the board is asked whether a run, step or range run whose reply
// did not come was taken: a late reply and those queued behind it must have
// passed before an answer can be told apart from them.
inline constexpr uint32_t kLaunchInquiryMs = 2000;

// The commands that start the target.
enum class Launch { Run, Step, RangeRun };

class RunController {
public:
  RunController(DebuggerState& state, ViewRegistry& views, SourceStepper& stepper, PollTimer& timer,
                RunControls& controls, FrameWindow& frame);
  RunController(const RunController&) = delete;
  RunController& operator=(const RunController&) = delete;

  // The run commands; each needs a halted target.
  bool NormalRun();
  void FreeRun1Click();
  void Step1Click();
  void StepOver1Click();
  void StopBtnClick();
  void Reset1Click();
  // The halt poll.
  void Timer1Timer();

  bool FlushBeforeRun();
  bool WriteBreakPoints();
  bool WriteSFRImage();
  bool ReadSFRImage();
  bool ReadInRAM();
  void RefreshAfterStop();
  // The instruction at the PC may be a MOVX (true without a program).
  bool IsPCAtMovx() const;
  static bool IsMovxOpcode(uint8_t opcode);

  // Sends a command that starts the target, at most `sends` times, each
  // again only when the board shows that the last was not taken; true when
  // one was (the target runs, or ran and halted). RangeRun takes its two
  // addresses.
  bool LaunchTarget(Launch kind, int sends, uint16_t first = 0, uint16_t last = 0);

  // For the source stages. Runs to the address with both breakpoints on it
  // (the user's parked first); a failed run ends the step.
  bool RunTo(uint32_t address);
  // A run or step starts the target: running state, poll and controls.
  void Started();
  // A stage sent nothing: the poll goes on as if the target ran.
  void PollOn();
  // Ends what runs without reading the target: poll off, halted state and
  // controls, the user's breakpoints back.
  void AbandonRun();

  void SetStatusText(int panel, const std::string& text) { frame_.SetStatusText(panel, text); }

private:
  enum class Taken { Yes, No, Unknown };
  // Step Into or Step Over by source line; false when the instruction step
  // is to run instead.
  bool StartSourceStep(bool over);
  bool StepOnce() { return LaunchTarget(Launch::Step, 3); }
  bool RunOnce() { return LaunchTarget(Launch::Run, 3); }
  // After a command whose reply did not come: did the board take it?
  Taken AskBoard(uint32_t startRawPC, bool mayEndAtStart);
  // The command may halt the target where it began.
  bool MayEndAtStart(Launch kind) const;
  // The first entry with the address decides.
  bool AtEnabledBreakPoint(uint32_t pc) const;
  // After the step off a breakpoint: true when the run went on.
  bool RunOnAfterStep();
  void NoteFailedPoll(bool polled, uint32_t pollStart);
  void RefreshAfterHalt(bool linkFault);
  IceCommands* Ice() const { return s_.IceCmd.get(); }

  DebuggerState& s_;
  ViewRegistry& views_;
  SourceStepper& stepper_;
  PollTimer& timer_;
  RunControls& controls_;
  FrameWindow& frame_;
  // Since when the polls have heard nothing, and whether that was said: a
  // pulled cable must not leave the user looking at "Processing Now ..."
  // without a word.
  std::optional<uint32_t> deadSince_;
  bool deadReported_ = false;
  // Stop was acknowledged at stopTick_; the next halt ends everything.
  bool stopRequested_ = false;
  uint32_t stopTick_ = 0;
  // Normal Run stepped off a breakpoint and runs on after that step.
  bool runAfterStep_ = false;
};

}  // namespace vx930
