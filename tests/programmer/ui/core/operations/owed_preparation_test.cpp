// An operation dialog's preparing command while the programmer still owes
// what an ESC-ended wait was for (a full erase, 4 s on the chip, ended 1 s
// in): opened meanwhile, the dialog puts it off; the start-key poll sends
// nothing while it is owed and, once it is settled, sends the preparation
// before its own poll; a put-off preparation that fails is said by the Run
// and goes out again before the next one. And the Compare dialog with its
// buffer in PC memory (nothing to put back) opens and closes at once,
// sending nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "programmer/link/buffer_transfers.h"
#include "programmer/ui/core/operations/compare_dialog.h"
#include "programmer/ui/core/operations/program_dialog.h"
#include "tests/programmer/ui/core/hooked_user.h"
#include "tests/programmer/ui/core/operations/op_dialog_rig.h"
#include "tests/programmer/ui/core/owing.h"

namespace zolvek::testing {
namespace {

// The commands taken since the last look (a prompt left unanswered leaves
// a record without a letter).
std::vector<sim::programmer::CommandRecord> Commands(OpDialogRig& rig) {
  std::vector<sim::programmer::CommandRecord> out;
  for (auto& r : rig.Taken())
    if (r.letter != 0) out.push_back(r);
  return out;
}

class OwedPreparation : public ::testing::TestWithParam<int32_t> {
protected:
  // The default device's chip, made to erase electrically and slowly.
  void Strand(Owing how) {
    rig_ = std::make_unique<OpDialogRig>(GetParam(), Device("INTEL", "8751H"), [](sim::programmer::ChipParams& c) {
      c.eraseKind = 1;
      c.chipEraseMs = 4000;
    });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (std::size_t i = 0; i < 0x1000; ++i) rig_->InternalBuffer()[i] = static_cast<uint8_t>(i * 7 + 1);
    user_ = std::make_unique<HookedUser>(rig_->state_, rig_->ops_, &rig_->keys_);
    LeaveOwing(*rig_->engine_, *rig_->prog_, *user_, how, 1000);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    rig_->host_.Clear();
    rig_->Forget();
  }

  std::unique_ptr<OpDialogRig> rig_;
  std::unique_ptr<HookedUser> user_;
};

TEST_P(OwedPreparation, TheStartKeyPollSendsThePutOffPreparationFirstOnceNothingIsOwed) {
  Strand(Owing::Live);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ProgramDialog program(*rig_->engine_, rig_->host_);
  program.Open();
  EXPECT_EQ(rig_->TakenLetters(), "");
  // Polled every 300 ms: nothing goes out until the programmer has sent
  // what it owed and the line has been quiet.
  std::string letters;
  int ticks = 0;
  for (; ticks < 100 && letters.find('J') == std::string::npos; ++ticks) {
    const uint32_t start = rig_->clock_.Tick();
    program.Tick();
    const auto taken = rig_->Taken();
    for (const auto& r : taken) letters += static_cast<char>(r.letter);
    if (!taken.empty()) {
      EXPECT_EQ(taken[0].letter, 'T');
      EXPECT_EQ(taken[0].in, std::vector<uint8_t>{kModeOperationDialog});
    }
    if (letters.empty()) {
      EXPECT_LE(rig_->clock_.Tick() - start, kAtOnceMs);
      EXPECT_TRUE(rig_->link_->Owes());
    }
    rig_->clock_.Advance(kKeyPollPeriodMs);
  }
  EXPECT_EQ(letters, "TJ");
  EXPECT_GT(ticks, 1);  // the first polls came while it was owed
  EXPECT_FALSE(rig_->link_->Owes());
  // Prepared once: the next poll is the poll alone.
  program.Tick();
  EXPECT_EQ(rig_->TakenLetters(), "J");
  EXPECT_EQ(rig_->prog_->Log().ComplaintText(), "");
}

// The programmer, done with what it owed, answers no prompt when the Run
// sends the put-off preparation: the Run says the failure in its own words;
// once it answers again the next Run prepares first, then passes.
TEST_P(OwedPreparation, APutOffPreparationThatFailsIsSaidAndGoesOutAgainBeforeTheNextRun) {
  Strand(Owing::Live);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ProgramDialog program(*rig_->engine_, rig_->host_);
  program.Open();
  rig_->clock_.Advance(10000);
  rig_->prog_->AddFault(Fault("*:silent"));
  program.Run();
  EXPECT_NE(rig_->state_.LinkStatus, kStatusOk);
  EXPECT_NE(program.Message().Visible().find("Error at"), std::string::npos) << program.Message().Visible();
  EXPECT_EQ(program.Message().LineColour(1), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_TRUE(Commands(*rig_).empty());

  user_->Idle();
  rig_->ops_.OperationBusy = 0;
  rig_->prog_->ClearFaults();
  rig_->host_.Clear();
  program.Run();
  const auto taken = Commands(*rig_);
  ASSERT_GE(taken.size(), 2u);
  EXPECT_EQ(taken[0].letter, 'T');
  EXPECT_EQ(taken[0].in, std::vector<uint8_t>{kModeOperationDialog});
  EXPECT_EQ(taken[1].letter, 'V');
  EXPECT_EQ(program.Message().Line(0).rfind("Program OK!", 0), 0u) << program.Message().Visible();
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
  EXPECT_EQ(rig_->prog_->Log().ComplaintText(), "");
}

TEST_P(OwedPreparation, CompareOnAPcBufferOpensAndClosesAtOnceSendingNothing) {
  Strand(Owing::Silent);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  rig_->UsePcBuffer();
  BufferTransfers transfers(*rig_->commands_);
  CompareDialog compare(*rig_->engine_, transfers, rig_->host_);
  const std::size_t logged = rig_->prog_->Log().Size();
  uint32_t start = rig_->clock_.Tick();
  EXPECT_TRUE(compare.OpenCompare());
  EXPECT_LE(rig_->Since(start), kAtOnceMs);
  start = rig_->clock_.Tick();
  EXPECT_TRUE(compare.Close());
  EXPECT_LE(rig_->Since(start), kAtOnceMs);
  EXPECT_EQ(rig_->prog_->Log().Size(), logged);
  EXPECT_TRUE(rig_->link_->Owes());
  EXPECT_TRUE(rig_->host_.recorded.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Links, OwedPreparation, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
