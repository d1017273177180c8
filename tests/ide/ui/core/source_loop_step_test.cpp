// Source-level steps over the lines of loops, in an SDCC program
// (tests/fixtures/sdcc/loops.c), on a board whose target runs by the clock:
// a stage whose command the board carried out is progress wherever the
// target halts, so a step over a loop body that calls code without source
// runs the loop out and ends on the next line, however the replies come;
// and on a board that tests its breakpoints before a run's first
// instruction as well.
//
// sum's lines, as in the listing:
//   7  006A MOV R3,...  006C..0070 the loop's test, JZ 0086
//   8  0072 the body, 0078 LCALL __gptrget (0121, no source), 0084 SJMP 006C
//   9  0086 return s
#include <gtest/gtest.h>

#include <fstream>

#include "tests/ide/ui/core/clocked_board_fixture.h"
#include "tests/ide/ui/core/sdcc_program.h"

namespace vx930::testing {
namespace {

using sim::ice::FaultKind;

constexpr const char* kCommError = "Communication Error, Please Check Link and Try Again !!";

enum class BoardKind { StepsOffAtStart, StopsAtStart };

sim::ice::BoardConfig ConfigFor(BoardKind kind) {
  sim::ice::BoardConfig config;
  config.pacing = sim::ice::Pacing::Clocked;
  config.stopsAtStart = kind == BoardKind::StopsAtStart;
  return config;
}

struct Fault {
  const char* name;
  std::optional<FaultKind> kind;
  std::optional<uint32_t> arg;
};

class LoopStepTest : public ClockedBoardFixture, public ::testing::WithParamInterface<BoardKind> {
protected:
  LoopStepTest() : ClockedBoardFixture(ConfigFor(GetParam())) {}

  void SetUp() override {
    Connect();
    const SdccProgram program = ReadSdccProgram(VX_FIXTURES_DIR "/sdcc", "loops");
    ASSERT_FALSE(program.procedures.empty());
    const std::string path = (dir_ / "loops").string();
    const auto bytes = SdccOmf(program, "loops.c");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ASSERT_TRUE(debugger_->OpenOmfFile(path));
    source_ = views_.sources.at(0).get();
    ASSERT_EQ(source_->LinesShown(), 1);
    board_.LoadCode(0, std::vector<uint8_t>(state_.CodeImage->begin(), state_.CodeImage->end()));
  }

  // From reset, a Normal Run to a user breakpoint at `line`, which stays set.
  void RunToLine(uint16_t line) {
    ResetTarget();
    HaltAt(0);
    state_.Stopped = 1;
    state_.BreakPointTable = {BreakPointRec{line, 1, 0}, BreakPointRec{}};
    user_ = state_.BreakPointTable;
    debugger_->NormalRun1Click();
    PollUntilQuiet(200);
    ASSERT_EQ(board_.Pc(), line);
    ASSERT_EQ(state_.GetPC(), line);
    Sent();
    messages_.Clear();
  }

  void Spoil(const Fault& fault, uint8_t command, uint32_t nth) {
    if (fault.kind) ClockedBoardFixture::Spoil(*fault.kind, fault.arg, command, nth);
  }
};

TEST_P(LoopStepTest, TheFixtureHasTheLayoutOfTheLoopBodyWithACallWithoutSource) {
  EXPECT_EQ(source_->LineEnd(0x006A), 0x0072) << "the loop's test ends where the body begins";
  EXPECT_EQ(source_->LineEnd(0x0072), 0x0086);
  EXPECT_EQ(source_->ProcedureEnd(0x0072), 0x0088);
  ASSERT_EQ(state_.HexDecoder->FindNextCall(0x0072, 0x0086), 0x0078);
  EXPECT_EQ(state_.HexDecoder->GetCallTarget(0x0078), 0x0121);
  EXPECT_FALSE(source_->HasSource(0x0121)) << "__gptrget";
  EXPECT_EQ(state_.HexDecoder->FindNextBranch(0x0072, 0x0086), 0x0084);
  EXPECT_EQ(source_->NextLineStart(0x0086), 0x0086);
}

// Each step from the start of a loop's line, with one reply of the command
// that carries the loop late or lost: the step ends where the stepping rules
// put it, each command reaching the board once, without a word.
TEST_P(LoopStepTest, AStepOverALoopLineEndsWhereTheLineIsLeftEachCommandOnce) {
  struct Case {
    const char* name;
    bool over;
    uint16_t line;
    uint8_t spoiled;  // the command whose reply goes astray
    uint32_t nth;  // its n-th frame
    uint16_t endsAt;
    int runs, steps, ranges;
    uint8_t reg;  // a register of bank 0 afterwards
    uint8_t value;
  };
  const Case cases[] = {
      // The run to the call, then one range run that the loop goes round in
      // until it ends; s (R4) = 1 + 2 + 3 + 4.
      {"over a body that calls code without source", true, 0x0072, 0x14, 1, 0x0086, 1, 0, 1, 4, 10},
      {"into a body that calls code without source", false, 0x0072, 0x14, 1, 0x0086, 1, 0, 1, 4, 10},
      // The call has source: run over it, to the SJMP, step it; the step
      // ends at the loop's test on the line before, after one pass: s (R5) = 2 * 1.
      {"over a body that calls code with source", true, 0x009E, 0x02, 2, 0x0098, 3, 1, 0, 5, 2},
      // Into the called function: R3 holds the value it was given, *p.
      {"into a body that calls code with source", false, 0x009E, 0x13, 1, 0x0089, 1, 1, 0, 3, 1},
      // while (n--) s += *p++; on one line: the test's JZ is stepped, then
      // the range run from the call carries every pass.
      {"over a one-line loop", true, 0x00D0, 0x14, 1, 0x00EC, 2, 1, 1, 4, 10},
      {"into a one-line loop", false, 0x00D0, 0x14, 1, 0x00EC, 2, 1, 1, 4, 10},
  };
  const Fault faults[] = {
      {"clean", {}, {}}, {"reply 400 ms late", FaultKind::Late, 400}, {"reply lost", FaultKind::LostReply, {}}};
  for (const Fault& fault : faults) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(fault.name) + ", " + c.name);
      RunToLine(c.line);
      Spoil(fault, c.spoiled, c.nth);
      c.over ? debugger_->StepOver1Click() : debugger_->Step1Click();
      PollUntilQuiet(200);
      const Names sent = Sent();
      EXPECT_EQ(Count(sent, "icRun"), c.runs);
      EXPECT_EQ(Count(sent, "icStep"), c.steps);
      EXPECT_EQ(Count(sent, "icRunRange"), c.ranges);
      ExpectHaltedSilentlyAt(c.endsAt);
      EXPECT_EQ(Iram(c.reg), c.value);
    }
  }
}

// A range run the board did not take (its frame lost on the way), or whose
// breakpoints it did not take, leaves the target on the call: the step ends
// there at once with the link's message, whether the range run is the
// step's first stage or a later one.
TEST_P(LoopStepTest, ARangeRunTheBoardDidNotTakeEndsTheStepWithTheLinksMessage) {
  for (const bool breakPoints : {false, true}) {
    for (const bool fromTheCall : {false, true}) {
      SCOPED_TRACE(std::string(breakPoints ? "its breakpoints lost" : "its frame lost") +
                   (fromTheCall ? ", first stage" : ", after the run to the call"));
      RunToLine(0x0072);
      if (fromTheCall) {
        // A halt there would run on to the next line start: the board steps
        // to the call by itself.
        board_.Access([](sim::ice::Memories&, sim::ice::Core8051& core) {
          for (int i = 0; i < 3; ++i) core.Step();
        });
        ASSERT_TRUE(debugger_->ReadSFRImage());
        ASSERT_EQ(state_.GetPC(), 0x0078u);
        Sent();
      }
      // Step Over's flush and each run's write the breakpoints first; every
      // try of the range run's write is lost.
      if (breakPoints)
        board_.AddFault(NoReplyTo(0x0B, fromTheCall ? 2 : 3));
      else
        board_.AddFault(NoReplyTo(0x14, 1, 1));
      debugger_->StepOver1Click();
      PollUntilQuiet(200);
      EXPECT_EQ(Count(Sent(), "icRunRange"), breakPoints ? 0 : 1);
      EXPECT_EQ(messages_.Texts(), Names{kCommError});
      ExpectHaltedAt(0x0078);
      EXPECT_EQ(Iram(4), 0) << "no pass ran";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, LoopStepTest, ::testing::Values(BoardKind::StepsOffAtStart, BoardKind::StopsAtStart),
                         [](const ::testing::TestParamInfo<BoardKind>& info) {
                           return info.param == BoardKind::StopsAtStart ? std::string("StopsAtStart")
                                                                        : std::string("StepsOffAtStart");
                         });

}  // namespace
}  // namespace vx930::testing
