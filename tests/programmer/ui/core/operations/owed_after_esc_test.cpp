// After ESC ended a Program of the default device (8751H) whose programmer
// then stopped answering, on USB (the whole device's wait, 410 s) and LPT (a
// page's): closing any operation dialog sends nothing and returns at once;
// the next Run says it waits for the programmer, with the counter standing,
// and ESC ends that wait as the user's; once the programmer answers again
// the Run passes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "programmer/ui/core/operations/erase_dialogs.h"
#include "programmer/ui/core/operations/lock_dialogs.h"
#include "programmer/ui/core/operations/program_dialog.h"
#include "programmer/ui/core/operations/signature_dialog.h"
#include "programmer/ui/core/operations/simple_dialogs.h"
#include "programmer/ui/core/shell/settle_wait_scope.h"
#include "tests/programmer/ui/core/hooked_user.h"
#include "tests/programmer/ui/core/operations/op_dialog_rig.h"

namespace zolvek::testing {
namespace {

// What "at once" leaves room for: no wait of the link, not even a pass.
constexpr uint32_t kAtOnceMs = 20;
constexpr uint32_t kEscAtMs = 4000;

bool ShowsWaiting(const TextField& field) { return field.Line(0).rfind(kSettleWaitLine, 0) == 0; }

class OwedAfterEsc : public ::testing::TestWithParam<int32_t> {
protected:
  // The Program ended by ESC kEscAtMs in; `silent`: the programmer answers
  // nothing from its program command on (stuck).
  void Strand(bool silent, const OpDialogRig::Adjust& adjust = {}) {
    rig_ = std::make_unique<OpDialogRig>(GetParam(), Device("INTEL", "8751H"), adjust);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (std::size_t i = 0; i < 0x1000; ++i) rig_->InternalBuffer()[i] = static_cast<uint8_t>(i * 7 + 1);
    user_ = std::make_unique<HookedUser>(rig_->state_, rig_->ops_, &rig_->keys_);
    program_ = std::make_unique<ProgramDialog>(*rig_->engine_, rig_->host_);
    program_->Open();
    if (silent) rig_->prog_->AddFault(Fault("P:silent"));
    const uint32_t start = rig_->clock_.Tick();
    user_->PressAt(start + kEscAtMs);
    program_->Run();
    ASSERT_NE(program_->Message().Visible().find("USER Terminated"), std::string::npos)
        << program_->Message().Visible();
    ASSERT_LE(rig_->Since(start), kEscAtMs + HelpHookProc::kEscGraceMs + 100);
    ASSERT_TRUE(rig_->link_->Owes());
    user_->Idle();
    rig_->ops_.OperationBusy = 0;
    rig_->host_.Clear();
  }

  std::unique_ptr<OpDialogRig> rig_;
  std::unique_ptr<HookedUser> user_;
  std::unique_ptr<ProgramDialog> program_;
};

// Opening needs no programmer either: its preparing command is put off to the
// first Run, whose wait the dialog shows.
TEST_P(OwedAfterEsc, EveryDialogOpensAndClosesAtOnceAndSendsNothing) {
  Strand(true);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  using Make = std::function<std::unique_ptr<OperationDialog>()>;
  OperationEngine& e = *rig_->engine_;
  OpDialogHost& h = rig_->host_;
  const std::vector<std::pair<const char*, Make>> dialogs = {
      {"program", [&] { return std::make_unique<ProgramDialog>(e, h); }},
      {"read", [&] { return std::make_unique<ReadDialog>(e, h); }},
      {"blank", [&] { return std::make_unique<BlankDialog>(e, h); }},
      {"verify", [&] { return std::make_unique<VerifyDialog>(e, h); }},
      {"erase", [&] { return std::make_unique<EraseDialog>(e, h); }},
      {"block erase", [&] { return std::make_unique<BlockEraseDialog>(e, h); }},
      {"lock bits", [&] { return std::make_unique<LockBitDialog>(e, h); }},
      {"multi lock bits", [&] { return std::make_unique<MultiLockBitDialog>(e, h); }},
      {"lock status", [&] { return std::make_unique<LockBitStatusDialog>(e, h); }},
      {"lock status SB", [&] { return std::make_unique<LockBitSbStatusDialog>(e, h); }},
      {"signature", [&] { return std::make_unique<SignatureDialog>(e, h); }},
  };
  const std::size_t logged = rig_->prog_->Log().Size();
  for (const auto& [name, make] : dialogs) {
    SCOPED_TRACE(name);
    auto dialog = make();
    const uint32_t start = rig_->clock_.Tick();
    dialog->Open();
    EXPECT_TRUE(dialog->Close());
    EXPECT_LE(rig_->Since(start), kAtOnceMs);
    EXPECT_EQ(rig_->prog_->Log().Size(), logged);  // nothing reached the programmer
    EXPECT_TRUE(rig_->link_->Owes());  // what is owed stays for the next Run
  }
  // The dialog whose Run was ended, too.
  const uint32_t start = rig_->clock_.Tick();
  EXPECT_TRUE(program_->Close());
  EXPECT_LE(rig_->Since(start), kAtOnceMs);
  EXPECT_EQ(rig_->prog_->Log().Size(), logged);
}

TEST_P(OwedAfterEsc, RunSaysItWaitsAndEscEndsTheWaitThenRunPassesOnceTheProgrammerAnswers) {
  Strand(true);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const std::string counter = program_->Counter().Line(0);
  bool waitingShown = false, counterStood = true;
  program_->Message().changed = [&] {
    if (!ShowsWaiting(program_->Message())) return;
    waitingShown = true;
    counterStood = counterStood && program_->Counter().Line(0) == counter;
  };
  const std::size_t logged = rig_->prog_->Log().Size();
  uint32_t start = rig_->clock_.Tick();
  user_->PressAt(start + 3000);
  program_->Run();
  EXPECT_TRUE(user_->Pressed());
  EXPECT_TRUE(waitingShown);
  EXPECT_TRUE(counterStood);
  EXPECT_LE(rig_->Since(start), 3000 + HelpHookProc::kEscGraceMs + 100);
  EXPECT_NE(program_->Message().Visible().find("USER Terminated"), std::string::npos)
      << program_->Message().Visible();
  EXPECT_FALSE(ShowsWaiting(program_->Message()));  // the line went with the wait
  EXPECT_EQ(rig_->prog_->Log().Size(), logged);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_TRUE(rig_->link_->Owes());
  user_->Idle();
  rig_->ops_.OperationBusy = 0;

  // It answers again: the settle runs out its bound (it never sent what it
  // owed), then the Run goes on and passes.
  rig_->prog_->ClearFaults();
  rig_->host_.Clear();
  waitingShown = false;
  program_->Run();
  EXPECT_TRUE(waitingShown);
  EXPECT_EQ(program_->Message().Line(0).rfind("Program OK!", 0), 0u) << program_->Message().Visible();
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
  EXPECT_EQ(rig_->state_.LinkStatus, kStatusOk);
}

// A programmer that stays dead: the Run waits, saying so, no longer than the
// rest of the abandoned wait (the whole 4 KB device on USB, 410 s; a page on
// LPT, 25.6 s), and then fails as on a dead link, within seconds.
TEST_P(OwedAfterEsc, ADeadProgrammerFailsTheRunAsADeadLinkOnceTheBoundIsSpent) {
  Strand(true);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  bool waitingShown = false;
  program_->Message().changed = [&] { waitingShown = waitingShown || ShowsWaiting(program_->Message()); };
  const uint32_t start = rig_->clock_.Tick();
  program_->Run();
  const uint32_t abandonedMs = GetParam() == kLinkUsb ? 410020 : 25620;
  EXPECT_LE(rig_->Since(start), abandonedMs + 10000);
  EXPECT_TRUE(waitingShown);
  EXPECT_FALSE(ShowsWaiting(program_->Message()));
  EXPECT_NE(program_->Message().Visible().find("Error at"), std::string::npos) << program_->Message().Visible();
  EXPECT_NE(rig_->state_.LinkStatus, kStatusOk);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_FALSE(rig_->link_->Owes());
}

// A live programmer that merely owes (a slow chip still at work): the next
// Run shows the waiting line until it is done, then passes.
TEST_P(OwedAfterEsc, ALiveProgrammerThatOwesIsWaitedForWithTheLineShownAndTheRunPasses) {
  // 50 ms a byte: on LPT a page takes 12.8 s, so ESC ends its wait.
  Strand(false, [](sim::programmer::ChipParams& c) { c.byteProgramUs = 50000; });
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  bool waitingShown = false;
  program_->Message().changed = [&] { waitingShown = waitingShown || ShowsWaiting(program_->Message()); };
  // Opened again meanwhile: its preparing command follows the settle.
  const uint32_t opened = rig_->clock_.Tick();
  program_->Open();
  EXPECT_LE(rig_->Since(opened), kAtOnceMs);
  rig_->prog_->Log().Clear();
  program_->Run();
  EXPECT_NE(rig_->Letters().find("TV"), std::string::npos) << rig_->Letters();
  EXPECT_TRUE(waitingShown);
  EXPECT_FALSE(ShowsWaiting(program_->Message()));
  EXPECT_EQ(program_->Message().Line(0).rfind("Program OK!", 0), 0u) << program_->Message().Visible();
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
  EXPECT_EQ(rig_->prog_->Log().ComplaintText(), "");
}

INSTANTIATE_TEST_SUITE_P(Links, OwedAfterEsc, ::testing::Values(kLinkLpt, kLinkUsb), SimLinkName);

// A programmer that hangs during a Program (5 ms a byte) and is waited for
// past ESC's grace: the next Run waits for what it still owes. ESC in that
// wait ends the Run even when the programmer goes on (and sends what it
// owed) within the grace: nothing of the Run reaches it, its lines give way
// to the dialog's own text, and the Run after passes.
class EscWhileARunWaits : public ::testing::TestWithParam<int32_t> {};

TEST_P(EscWhileARunWaits, EndsTheRunThoughTheProgrammerAnswersWithinTheGrace) {
  OpDialogRig rig(GetParam(), Device("INTEL", "8751H"), [](sim::programmer::ChipParams& c) { c.byteProgramUs = 5000; });
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  for (std::size_t i = 0; i < 0x1000; ++i) rig.InternalBuffer()[i] = static_cast<uint8_t>(i * 7 + 1);
  HookedUser user(rig.state_, rig.ops_, &rig.keys_);
  ProgramDialog program(*rig.engine_, rig.host_);
  program.Open();
  // On USB the programmer works the whole device (20.5 s) before it
  // answers: it hangs half a second before the end.
  const uint32_t stallAt = GetParam() == kLinkUsb ? 20000 : 2000;
  uint32_t start = rig.clock_.Tick();
  user.At(start + stallAt, [&] { rig.prog_->Stall(); });
  user.PressAt(start + stallAt + 2000);
  program.Run();
  ASSERT_NE(program.Message().Visible().find("USER Terminated"), std::string::npos) << program.Message().Visible();
  ASSERT_TRUE(rig.link_->Owes());
  user.Idle();
  rig.ops_.OperationBusy = 0;
  rig.host_.Clear();

  const std::string letters = rig.Letters();
  const std::string counter = program.Counter().Line(0);
  bool waitingShown = false;
  program.Message().changed = [&] { waitingShown = waitingShown || ShowsWaiting(program.Message()); };
  start = rig.clock_.Tick();
  user.PressAt(start + 1000);
  user.At(start + 1300, [&] { rig.prog_->Resume(); });
  program.Run();
  EXPECT_TRUE(user.Pressed());
  EXPECT_TRUE(waitingShown);
  EXPECT_LE(rig.Since(start), 1000 + HelpHookProc::kEscGraceMs + 100);
  // Only the user's word is left: not the waiting line, not the ended run's
  // lines, not "Programming now...".
  std::string shown = program.Message().Visible();
  shown.erase(shown.find_last_not_of('\n') + 1);
  EXPECT_EQ(shown, "USER Terminated") << shown;
  EXPECT_EQ(program.Message().LineColour(0), TextColour::Failure);
  EXPECT_EQ(program.Counter().Line(0), counter);
  EXPECT_EQ(rig.host_.Beeps(), "error");
  EXPECT_EQ(rig.state_.LinkStatus, kStatusAborted);
  // Not one command of the Run (the ended Program's own record may still
  // close meanwhile).
  EXPECT_EQ(rig.Letters().substr(0, letters.size()), letters);
  EXPECT_EQ(rig.Letters().find_first_of("TVB", letters.size()), std::string::npos) << rig.Letters();
  EXPECT_FALSE(rig.link_->Owes());  // what it owed was taken

  EXPECT_EQ(rig.prog_->Log().ComplaintText(), "");

  user.Idle();
  rig.ops_.OperationBusy = 0;
  rig.host_.Clear();
  program.Run();
  EXPECT_EQ(program.Message().Line(0).rfind("Program OK!", 0), 0u) << program.Message().Visible();
  EXPECT_EQ(rig.host_.Beeps(), "ok");
  EXPECT_EQ(rig.prog_->Log().ComplaintText(), "");
  for (std::size_t i = 0; i < 0x1000; i += 0x3FF) {
    SCOPED_TRACE(i);
    rig.Engine([&](sim::programmer::Engine& e) { EXPECT_EQ(e.GetChip().Read(static_cast<uint32_t>(i)), static_cast<uint8_t>(i * 7 + 1)); });
  }
}

INSTANTIATE_TEST_SUITE_P(Links, EscWhileARunWaits, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
