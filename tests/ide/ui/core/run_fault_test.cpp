// Run control when the board's reply to a run-control command is late or
// lost, at instruction and at source level, on a board whose target runs by
// the clock: while the IDE still waits for a late reply, a run has already
// reached its breakpoint. A command that starts the target must never be
// sent twice then, and the IDE must end up showing what the board did,
// without a failure message.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/ide/ui/core/clocked_board_fixture.h"
#include "tests/ide/ui/core/step_program.h"

namespace vx930::testing {
namespace {

using sim::ice::FaultKind;

sim::ice::BoardConfig ClockedBoard() {
  sim::ice::BoardConfig config;
  config.pacing = sim::ice::Pacing::Clocked;
  return config;
}

// The step program with line 15 waiting in a count of its own:
// 0112 INC 31h, 0114 DJNZ 32h,$.
std::vector<uint8_t> StepMainCountingDown() {
  std::vector<uint8_t> main = kStepMain;
  main[0x14] = 0xD5;
  main[0x15] = 0x32;
  main[0x16] = 0xFD;
  return main;
}

// The step program with lines 15 and 16 opening on an instruction that goes
// where the target's state says: 0112 JMP @A+DPTR, 0113 NOP, 0114 DJNZ
// 32h,0112h; 0117 RETI, 0118 NOP, 0119 INC 34h.
std::vector<uint8_t> StepMainJumpingWhereTheTargetSays() {
  std::vector<uint8_t> main = kStepMain;
  main[0x12] = 0x73;
  main[0x13] = 0x00;
  main[0x17] = 0x32;
  main[0x18] = 0x00;
  return main;
}

struct Fault {
  const char* name;
  FaultKind kind;
  std::optional<uint32_t> arg;
};
const Fault kReplyFaults[] = {{"reply 400 ms late", FaultKind::Late, 400}, {"reply lost", FaultKind::LostReply, {}}};
const Fault kMayEndAtStartFaults[] = {{"reply lost", FaultKind::LostReply, {}},
                                      {"reply late", FaultKind::Late, 400},
                                      {"request lost", FaultKind::NoReply, {}}};

enum class Click { NormalRun, StepInto, StepOver };

class RunFaultTest : public ClockedBoardFixture {
protected:
  RunFaultTest() : ClockedBoardFixture(ClockedBoard()) {}

  void SetUp() override {
    Connect();
    Load(kStepMain);
  }

  void Load(const std::vector<uint8_t>& main) {
    const std::string path = (dir_ / "steps").string();
    const auto bytes = StepProgramOmf(main);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ASSERT_TRUE(debugger_->OpenOmfFile(path));
    source_ = views_.sources.at(0).get();
    board_.LoadCode(0, std::vector<uint8_t>(state_.CodeImage->begin(), state_.CodeImage->end()));
  }

  // The target reset and halted at pc with its RAM cleared, the IDE halted
  // there, the source window on C lines or on the disassembly.
  void Start(uint16_t pc, bool sourceLevel, BreakPointRec bp0 = {}, BreakPointRec bp1 = {}) {
    // Whatever the last case left on the line has passed.
    ResetTarget();
    source_->SetMode(sourceLevel ? 1 : 0);
    state_.BreakPointTable = {bp0, bp1};
    user_ = state_.BreakPointTable;
    HaltAt(pc);
    state_.Stopped = 1;
    timer_.enabled = false;
    controls_.state = "stopped";
    messages_.Clear();
  }

  void Spoil(const Fault& fault, uint8_t command, uint32_t nth) {
    ClockedBoardFixture::Spoil(fault.kind, fault.arg, command, nth);
  }

  void Do(Click click) {
    switch (click) {
      case Click::NormalRun: debugger_->NormalRun1Click(); break;
      case Click::StepInto: debugger_->Step1Click(); break;
      case Click::StepOver: debugger_->StepOver1Click(); break;
    }
  }
};

// Every command that starts the target, one reply of it late or lost: each
// goes out as often as on a clean link, and the IDE shows the halt.
TEST_F(RunFaultTest, ACommandThatStartsTheTargetIsSentOnceWhenItsReplyIsLateOrLost) {
  struct Case {
    const char* name;
    bool sourceLevel;
    Click click;
    uint16_t start;
    BreakPointRec bp0, bp1;
    uint8_t spoiled;  // the command whose reply goes astray
    uint32_t nth;  // its n-th frame
    uint16_t haltsAt;
    int runs, steps, ranges;
    uint8_t counter;  // 30h afterwards: INC 30h at 0108 ran once per pass
  };
  const BreakPointRec none{};
  const BreakPointRec at0108{0x0108, 1, 0};
  const Case cases[] = {
      // Instruction level.
      {"normal run to a breakpoint", false, Click::NormalRun, 0x0100, at0108, none, 0x02, 1, 0x0108, 1, 0, 0, 0},
      {"normal run off a breakpoint: the step",
       false, Click::NormalRun, 0x0108, at0108, {0x010F, 1, 0}, 0x13, 1, 0x010F, 1, 1, 0, 1},
      {"normal run off a breakpoint: the run after it",
       false, Click::NormalRun, 0x0108, at0108, {0x010F, 1, 0}, 0x02, 1, 0x010F, 1, 1, 0, 1},
      {"step into a call", false, Click::StepInto, 0x0105, none, none, 0x13, 1, 0x0200, 0, 1, 0, 0},
      {"step over a call", false, Click::StepOver, 0x0105, none, none, 0x02, 1, 0x0108, 1, 0, 0, 0},
      {"step over an increment", false, Click::StepOver, 0x0108, none, none, 0x13, 1, 0x010A, 0, 1, 0, 1},
      // Source level.
      {"C step into: the run to the call", true, Click::StepInto, 0x0103, none, none, 0x02, 1, 0x0200, 1, 1, 0, 0},
      {"C step into: the step into it", true, Click::StepInto, 0x0103, none, none, 0x13, 1, 0x0200, 1, 1, 0, 0},
      {"C step over: the run to the call", true, Click::StepOver, 0x0103, none, none, 0x02, 1, 0x0108, 2, 0, 0, 0},
      {"C step over: the run over it", true, Click::StepOver, 0x0103, none, none, 0x02, 2, 0x0108, 2, 0, 0, 0},
      {"C step over a call without source", true, Click::StepOver, 0x010A, none, none, 0x14, 1, 0x010F, 0, 0, 1, 0},
      {"C step into a call without source", true, Click::StepInto, 0x010A, none, none, 0x14, 1, 0x010F, 0, 0, 1, 0},
      {"C normal run to a breakpoint", true, Click::NormalRun, 0x0100, at0108, none, 0x02, 1, 0x0108, 1, 0, 0, 0},
  };
  for (const Fault& fault : kReplyFaults) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fault.name) + ", " + c.name);
      Start(c.start, c.sourceLevel, c.bp0, c.bp1);
      Spoil(fault, c.spoiled, c.nth);
      Do(c.click);
      PollUntilQuiet(200);
      const Names sent = Sent();
      EXPECT_EQ(Count(sent, "icRun"), c.runs);
      EXPECT_EQ(Count(sent, "icStep"), c.steps);
      EXPECT_EQ(Count(sent, "icRunRange"), c.ranges);
      ExpectHaltedSilentlyAt(c.haltsAt);
      EXPECT_EQ(Iram(0x30), c.counter);
    }
  }
}

// A free run whose reply went astray runs: the IDE shows it running, with
// Stop to end it.
TEST_F(RunFaultTest, AFreeRunWhoseReplyIsLateOrLostShowsTheTargetRunning) {
  for (const Fault& fault : kReplyFaults) {
    for (const bool sourceLevel : {false, true}) {
      SCOPED_TRACE(std::string(fault.name) + (sourceLevel ? ", C level" : ", instruction level"));
      Start(0x0117, sourceLevel, {0x0108, 1, 0});
      Spoil(fault, 0x02, 1);
      debugger_->FreeRun1Click();
      EXPECT_TRUE(messages_.Texts().empty()) << messages_.LastText();
      EXPECT_EQ(controls_.state, "running");
      for (int tick = 0; tick < 3; ++tick) debugger_->Timer1Timer();
      EXPECT_TRUE(timer_.enabled);
      EXPECT_EQ(state_.Stopped, 0);
      EXPECT_TRUE(board_.Running());
      debugger_->StopBtnClick();
      PollUntilQuiet();
      EXPECT_EQ(Count(Sent(), "icRun"), 1);
      // Wherever the stop landed in the loop, the IDE shows it.
      EXPECT_GE(board_.Pc(), 0x0117);
      EXPECT_LE(board_.Pc(), 0x011B);
      ExpectHaltedSilentlyAt(board_.Pc());
      EXPECT_GT(Iram(0x33), 0) << "the loop ran";
    }
  }
}

// Stop and reset change nothing when repeated; the link may send them again.
// Either way the IDE ends where the board is, without a word.
TEST_F(RunFaultTest, AStopOrResetWhoseReplyIsLateOrLostStillEndsWhereTheBoardIs) {
  for (const Fault& fault : kReplyFaults) {
    for (const bool sourceLevel : {false, true}) {
      SCOPED_TRACE(std::string(fault.name) + (sourceLevel ? ", C level" : ", instruction level"));
      Start(0x0117, sourceLevel);
      debugger_->FreeRun1Click();
      debugger_->Timer1Timer();
      ASSERT_TRUE(board_.Running());
      Spoil(fault, 0x04, 1);
      debugger_->StopBtnClick();
      PollUntilQuiet();
      EXPECT_EQ(Count(Sent(), "icRun"), 1);
      ExpectHaltedSilentlyAt(board_.Pc());

      Start(0x0108, sourceLevel);
      Spoil(fault, 0x05, 1);
      debugger_->Reset1Click();
      EXPECT_TRUE(messages_.Texts().empty()) << messages_.LastText();
      EXPECT_EQ(board_.Pc(), 0);
      EXPECT_EQ(state_.GetPC(), 0u);
      EXPECT_EQ(state_.Stopped, 1);
      EXPECT_FALSE(timer_.enabled);
      // An OMF program shows MAIN after a reset, with no PC line.
      EXPECT_EQ(source_->pc, 0u);
      EXPECT_EQ(source_->shown.back(), 0x0100u);
    }
  }
}

// A command that may end where it began tells, halted there, nothing about
// whether it was taken: a step of DJNZ 32h,$, or a run around a loop back to
// an enabled breakpoint where it started. It is not sent again: a second
// one would run code the user never asked for. So a lost reply costs
// nothing, and a lost request leaves the target as it was, for the user to
// click again; neither is reported as a failure.
TEST_F(RunFaultTest, ACommandThatMayEndWhereItBeganIsNeverSentAgain) {
  Load(StepMainCountingDown());
  struct Case {
    const char* name;
    bool sourceLevel;
    Click click;
    uint16_t start;
    BreakPointRec bp0, bp1;
    uint8_t spoiled;
    const char* command;
    uint16_t haltsAt;
    uint8_t counter;  // the RAM byte that counts the passes
    uint8_t before, taken;  // its value before, and after one pass
  };
  const BreakPointRec none{};
  const Case cases[] = {
      {"step of DJNZ 32h,$", false, Click::StepInto, 0x0114, none, none, 0x13, "icStep", 0x0114, 0x32, 3, 2},
      // The first entry, disabled, decides that Normal Run runs; the second
      // halts the board when the loop comes back.
      {"run back to a breakpoint at the start",
       false, Click::NormalRun, 0x0117, {0x0117, 0, 0}, {0x0117, 1, 0}, 0x02, "icRun", 0x0117, 0x33, 0, 1},
  };
  for (const Fault& fault : kMayEndAtStartFaults) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fault.name) + ", " + c.name);
      Start(c.start, c.sourceLevel, c.bp0, c.bp1);
      board_.Access([&](sim::ice::Memories& m, sim::ice::Core8051&) { m.iram[c.counter] = c.before; });
      Spoil(fault, c.spoiled, 1);
      Do(c.click);
      PollUntilQuiet(200);
      EXPECT_EQ(Count(Sent(), c.command), 1);
      EXPECT_EQ(Iram(c.counter), fault.kind == FaultKind::NoReply ? c.before : c.taken);
      ExpectHaltedSilentlyAt(c.haltsAt);
    }
  }
}

// RETI and JMP @A+DPTR take their destination from the target (the stack,
// A and DPTR), so the code cannot tell that one leads back to itself. Halted
// there after a reply that did not come, it may have run: it is not stepped
// again, for a second RETI would pop the stack once more. The board ran it
// once (its stack pointer and machine cycles say so), or not at all when
// the request was lost, and the IDE shows the halt without a word; at C
// level too, where the return is the line's single-stepped branch.
TEST_F(RunFaultTest, AStepOfAnInstructionGoingWhereTheTargetSaysBackToItselfRunsItOnce) {
  Load(StepMainJumpingWhereTheTargetSays());
  struct Case {
    const char* name;
    bool sourceLevel;
    uint16_t at;
    uint8_t spTaken;  // SP after one pass; 09h before
  };
  const Case cases[] = {
      {"RETI returning to itself", false, 0x0117, 0x07},
      {"JMP @A+DPTR to itself", false, 0x0112, 0x09},
      {"C step of a line opening on RETI to itself", true, 0x0117, 0x07},
      {"C step of a line opening on JMP @A+DPTR to itself", true, 0x0112, 0x09},
  };
  constexpr uint64_t kCycles = 2;  // RETI and JMP @A+DPTR alike
  for (const Fault& fault : kMayEndAtStartFaults) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fault.name) + ", " + c.name);
      Start(c.at, c.sourceLevel);
      // A line without an end (a procedure's last) is stepped by instruction.
      if (c.sourceLevel) {
        ASSERT_GT(source_->LineEnd(c.at), c.at);
      }
      uint64_t cyclesBefore = 0;
      // The stack holds 0117 (RETI's way back); A + DPTR is 0112.
      board_.Access([&](sim::ice::Memories& m, sim::ice::Core8051& core) {
        m.iram[0x08] = 0x17;
        m.iram[0x09] = 0x01;
        core.SetSfr(sim::ice::sfr::kSP, 0x09);
        core.SetSfr(sim::ice::sfr::kACC, 0x12);
        core.SetSfr(sim::ice::sfr::kDPL, 0x00);
        core.SetSfr(sim::ice::sfr::kDPH, 0x01);
        cyclesBefore = core.Cycles();
      });
      HaltAt(c.at);
      Spoil(fault, 0x13, 1);
      debugger_->Step1Click();
      PollUntilQuiet(200);
      EXPECT_EQ(Count(Sent(), "icStep"), 1);
      const bool taken = fault.kind != FaultKind::NoReply;
      uint64_t cycles = 0;
      uint8_t sp = 0;
      board_.Access([&](sim::ice::Memories&, sim::ice::Core8051& core) {
        cycles = core.Cycles() - cyclesBefore;
        sp = core.SP();
      });
      EXPECT_EQ(cycles, taken ? kCycles : 0) << "machine cycles run";
      EXPECT_EQ(sp, taken ? c.spTaken : 0x09);
      EXPECT_EQ(state_.SFRImage[kSfrIndexSP], sp) << "the IDE shows the board's stack pointer";
      ExpectHaltedSilentlyAt(c.at);
    }
  }
}

// At C level a step of DJNZ 32h,$ that halts where it began has run: the
// step goes on stepping it until the count runs out and the target leaves
// the line. Whatever became of the first step's frame, no step is sent again
// on a guess: the board carries out three, and a frame it never took is
// followed by the next stage's step.
TEST_F(RunFaultTest, ACStepOfALineCountingDownInPlaceRunsTheCountOut) {
  Load(StepMainCountingDown());
  for (const Fault& fault : kMayEndAtStartFaults) {
    SCOPED_TRACE(fault.name);
    Start(0x0112, true);
    board_.Access([](sim::ice::Memories& m, sim::ice::Core8051&) { m.iram[0x32] = 3; });
    Spoil(fault, 0x13, 1);
    debugger_->Step1Click();
    PollUntilQuiet(200);
    EXPECT_EQ(Count(Sent(), "icStep"), fault.kind == FaultKind::NoReply ? 4 : 3);
    EXPECT_EQ(Iram(0x32), 0);
    EXPECT_EQ(Iram(0x31), 1) << "line 15 ran once";
    ExpectHaltedSilentlyAt(0x0117);
  }
}

}  // namespace
}  // namespace vx930::testing
