// Source-level stepping: for an OMF program whose source lines are on
// screen, Step Into and Step Over go by source line. A step is composed of
// stages, one per halt: each stage runs to the next call or branch of the
// line (with both hardware breakpoints as temporary stops), single-steps
// into a call or across a branch, or range-runs through a call without
// source, until the program counter leaves the line. A halt inside a line
// with no step in progress runs on to the next line start.
//
// A return in the line (RET, RETI, JMP @A+DPTR) counts as a branch of it: it
// is run to and single-stepped, so a step from a function's last line ends
// in its caller instead of running to a line end the target never reaches.
//
// A stage whose command the board carried out is progress wherever the
// target halts, even where the stage began (a pass round a loop, a step of
// an instruction that waits on itself): the step goes on until the program
// counter leaves the line or comes back to its start, or Stop. A stage
// whose command the board did not take ends the step at once, with the
// link's message.
//
// The stage decision is a pure function of what the stage knows (DecideStage);
// the stepper gathers those facts and carries the decision out.
#pragma once

#include <cstdint>

#include "ide/ui/core/debugger_state.h"

namespace vx930 {

class RunController;
class ViewRegistry;

enum class StageAct {
  EndStep,  // outside the line, or back at its start: the step is done
  RunTo,  // run to address with both breakpoints on it
  RangeRun,  // run until past the line end, still in the procedure
  SingleStep,
  Nothing,  // no rule applies: nothing would move the target, the step ends
};

struct StageFacts {
  uint32_t pc = 0;
  bool first = false;  // the stage that starts the step
  bool over = false;  // Step Over (else Step Into)
  uint32_t stepStart = 0;
  uint32_t stepEnd = 0;  // exclusive
  int32_t call = -1;  // first call in [pc, stepEnd), -1: none
  int32_t branch = -1;  // first jump or branch in [pc, stepEnd), -1: none
  bool callTargetHasSource = true;
  int32_t callLength = 0;  // of the instruction at call
};

struct StageDecision {
  StageAct act = StageAct::Nothing;
  uint32_t address = 0;  // RunTo only
  bool operator==(const StageDecision&) const = default;
};

StageDecision DecideStage(const StageFacts& facts);

class SourceStepper {
public:
  SourceStepper(DebuggerState& state, ViewRegistry& views, RunController& run);
  SourceStepper(const SourceStepper&) = delete;
  SourceStepper& operator=(const SourceStepper&) = delete;

  // The source window shows OMF source lines: steps go by line.
  bool Applies() const;
  // Begins a step at the PC; false when the line has no end, and the
  // instruction step should run instead.
  bool Start(bool over);
  // One stage each; true when it restarted the target.
  bool SourceStepInto(uint32_t pc, bool first) { return Stage(pc, first, false); }
  bool SourceStepOver(uint32_t pc, bool first) { return Stage(pc, first, true); }
  bool RunToLineStart();
  // The step ended because the board did not take a stage's command (or
  // its breakpoints); reading clears it.
  bool TakeStalledByLink();

private:
  bool Stage(uint32_t pc, bool first, bool over);
  // Sends the range run of a stage at pc; false when the board did not take it.
  bool RangeRun(uint32_t pc);

  DebuggerState& s_;
  ViewRegistry& views_;
  RunController& run_;
  bool stalledByLink_ = false;
};

}  // namespace vx930
