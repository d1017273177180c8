// The program dialog over the simulated programmer on every link: its lines,
// colours, beeps and pass commands for a program with and without verify, a
// margin verify, failures of the chip and of the link, ESC, the ID check, and
// the key-poll timer.
#include "programmer/ui/core/operations/program_dialog.h"

#include <gtest/gtest.h>

#include "tests/programmer/ui/core/hooked_user.h"
#include "tests/programmer/ui/core/operations/op_dialog_rig.h"

namespace zolvek::testing {
namespace {

class ProgramDialogTest : public ::testing::TestWithParam<int32_t> {
protected:
  // An ID-checked device of 32 KB in the programmer's internal buffer.
  void Make(const OpDialogRig::Adjust& adjust = {}, std::pair<uint32_t, uint32_t> device = Device("INTEL", "87C51FC")) {
    rig_ = std::make_unique<OpDialogRig>(GetParam(), device, adjust);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (std::size_t i = 0; i < 0x8000; ++i) rig_->InternalBuffer()[i] = static_cast<uint8_t>(i * 13 + 1);
    dialog_ = std::make_unique<ProgramDialog>(*rig_->engine_, rig_->host_);
    dialog_->Open();
    rig_->Forget();
    rig_->prog_->Log().Clear();
  }
  std::string Line(int n) const { return dialog_->Message().Line(n); }
  TextColour Colour(int n) const { return dialog_->Message().LineColour(n); }

  std::unique_ptr<OpDialogRig> rig_;
  std::unique_ptr<ProgramDialog> dialog_;
};

TEST_P(ProgramDialogTest, ProgramAndVerifyPassOnTwoLinesWithOneBeepAndOnePass) {
  Make();
  ASSERT_EQ(dialog_->Options(), 3u);
  dialog_->Run();
  EXPECT_EQ(Line(0), "Program OK!            ");
  EXPECT_EQ(Line(1), "Verify OK !         ");
  EXPECT_EQ(Line(2), std::string(20, ' '));
  EXPECT_EQ(Line(3), std::string(20, ' '));
  EXPECT_EQ(Colour(0), TextColour::Normal);
  EXPECT_EQ(dialog_->Counter().Line(0), "007FFF");
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
  // Idle first, the ID check, program, verify, then the pass command.
  EXPECT_EQ(rig_->Letters(), "VBPIIIIBPBPF");
  EXPECT_EQ(rig_->ChipMemory()[0x1234], static_cast<uint8_t>(0x1234 * 13 + 1));
  EXPECT_EQ(rig_->host_.events.front(), "busy");
  EXPECT_EQ(rig_->host_.events.back(), "idle");
  EXPECT_EQ(rig_->ops_.ByteSelect, 1u);
}

TEST_P(ProgramDialogTest, AFailedProgramShowsItsAddressOneLineDownAndSkipsTheVerify) {
  Make();
  rig_->prog_->AddFault(Fault("*:failat:0x123"));
  rig_->ops_.ByteSelect = 2;  // a job file's even bytes; the dialog programs every byte
  rig_->UsePcBuffer();
  for (std::size_t i = 0; i < 0x8000; ++i) rig_->ops_.PcBuffer[i] = static_cast<uint8_t>(i);
  dialog_->Run();
  EXPECT_EQ(Line(0), "Programming now...  ");
  EXPECT_EQ(Line(1), "Error at 000123 !   ");  // over the 20 blanks
  EXPECT_EQ(Colour(0), TextColour::Normal);
  EXPECT_EQ(Colour(1), TextColour::Failure);
  EXPECT_EQ(dialog_->Counter().Line(0), "000123");
  EXPECT_EQ(dialog_->Counter().LineColour(0), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_EQ(rig_->Records('F').size(), 0u);
  EXPECT_EQ(rig_->Records('P').size(), 2u);  // the ID read and the program; no verify
  EXPECT_EQ(rig_->ops_.ByteSelect, 2u);
}

TEST_P(ProgramDialogTest, AMarginVerifyReplacesItsLineAndSignalsThePassTwice) {
  Make({}, Device("LG Semicon", "HMS97L52"));
  ASSERT_EQ(rig_->ops_.CurVerifyProfile, 1u);
  std::vector<std::string> shown;
  dialog_->Message().changed = [&] { shown.push_back(Line(1)); };
  dialog_->Run();
  EXPECT_EQ(Line(0), "Program OK!            ");
  EXPECT_EQ(Line(1), "Verify OK !         ");
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Verifying (VDDmax)  "), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Verifying (VDDmin)  "), shown.end());
  EXPECT_EQ(rig_->host_.Beeps(), "ok ok");
  EXPECT_EQ(rig_->Records('F').size(), 2u);
  // The levels of row 1 before each verify: VDDmax, then VDDmin.
  const auto writes = rig_->Records('W');
  ASSERT_GE(writes.size(), 6u);
  EXPECT_EQ(writes[0].in, (Bytes{99, 0x7D}));
  EXPECT_EQ(writes[3].in, (Bytes{99, 0x44}));
}

TEST_P(ProgramDialogTest, AMarginVerifyFailingAtTheLowLevelReportsOnTheNextLine) {
  Make(
      [](sim::programmer::ChipParams& c) {
        c.weakAtLowSupply = 0x40;
        c.lowSupplyBelow = 0x50;
      },
      Device("LG Semicon", "HMS97L52"));
  dialog_->Run();
  EXPECT_EQ(Line(0), "Program OK!            ");
  EXPECT_EQ(Line(1), "Verifying (VDDmin)  ");
  EXPECT_EQ(Line(2), "Error at 000040!    ");
  EXPECT_EQ(Colour(2), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_EQ(rig_->Records('F').size(), 0u);
}

TEST_P(ProgramDialogTest, EscDuringTheProgramShowsUserTerminatedAndTheNextRunPasses) {
  if (GetParam() == kLinkUsb) GTEST_SKIP() << "a device of 32 KB has no page handshake on USB";
  Make();
  // A press from before the Run does not count; one at the third page does.
  rig_->keys_.Press(platform::Key::Escape);
  rig_->keys_.PressAtPoll(platform::Key::Escape, 3);
  dialog_->Run();
  EXPECT_EQ(Line(0), "Programming now...  ");
  EXPECT_EQ(Line(1), "USER Terminated     ");  // over the 20 blanks
  EXPECT_EQ(Colour(1), TextColour::Failure);
  EXPECT_EQ(rig_->state_.LinkStatus, kStatusAborted);
  EXPECT_EQ(dialog_->Counter().Line(0), "000100");  // stopped at the third page, not the first
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_EQ(rig_->Records('F').size(), 0u);

  rig_->host_.Clear();
  dialog_->Run();
  EXPECT_EQ(Line(0), "Program OK!            ");
  EXPECT_EQ(Line(1), "Verify OK !         ");
  EXPECT_EQ(Colour(1), TextColour::Normal);
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
}

// On USB a device of 32 KB runs with no page handshake: the only wait of the
// program is the whole device's. ESC there is the user's, not a failure at
// address 0; the start-key poll sends nothing while the programmer still
// works; ESC while the next Run waits for it ends that Run at once (one
// press); the Run after that settles first and passes.
TEST(ProgramDialogUsb, EscWithoutPageHandshakeIsTheUsersAndTheNextRunSettlesFirst) {
  OpDialogRig rig(kLinkUsb, Device("INTEL", "87C51FC"), [](sim::programmer::ChipParams& c) {
    c.byteProgramUs = 500;  // 16.4 s for the device
    c.byteReadUs = 50;
  });
  for (std::size_t i = 0; i < 0x8000; ++i) rig.InternalBuffer()[i] = static_cast<uint8_t>(i * 13 + 1);
  HookedUser user(rig.state_, rig.ops_, &rig.keys_);
  ProgramDialog dialog(*rig.engine_, rig.host_);
  dialog.Open();
  rig.prog_->Log().Clear();

  uint32_t start = rig.clock_.Tick();
  user.PressAt(start + 4000);
  dialog.Run();
  EXPECT_EQ(dialog.Message().Line(1), "USER Terminated     ");
  EXPECT_EQ(dialog.Message().LineColour(1), TextColour::Failure);
  EXPECT_EQ(rig.state_.LinkStatus, kStatusAborted);
  EXPECT_LE(rig.clock_.Tick() - start, 4000 + HelpHookProc::kEscGraceMs + 100);
  EXPECT_EQ(rig.host_.Beeps(), "error");
  user.Idle();

  // The 300 ms poll: nothing sent, no wait.
  const std::size_t logged = rig.prog_->Log().Size();
  start = rig.clock_.Tick();
  dialog.Tick();
  EXPECT_LE(rig.clock_.Tick() - start, 50u);
  EXPECT_EQ(rig.prog_->Log().Size(), logged);

  // One press in the wait of the next Run's first command ends the Run.
  rig.host_.Clear();
  start = rig.clock_.Tick();
  user.PressAt(start + 1000);
  dialog.Run();
  EXPECT_LE(rig.clock_.Tick() - start, 1000 + HelpHookProc::kEscGraceMs + 100);
  EXPECT_NE(dialog.Message().Line(0).find("USER Terminated"), std::string::npos) << dialog.Message().Line(0);
  EXPECT_EQ(rig.host_.Beeps(), "error");
  EXPECT_EQ(rig.prog_->Log().Size(), logged);  // nothing reached it
  user.Idle();
  rig.ops_.OperationBusy = 0;

  rig.host_.Clear();
  dialog.Run();
  EXPECT_EQ(dialog.Message().Line(0).rfind("Program OK!            ", 0), 0u) << dialog.Message().Line(0);
  EXPECT_EQ(dialog.Message().Line(1), "Verify OK !         ");
  EXPECT_EQ(rig.host_.Beeps(), "ok");
  EXPECT_EQ(rig.prog_->Log().ComplaintText(), "");
}

TEST_P(ProgramDialogTest, AWrongChipEndsTheRunAtTheIdCheckAndTheSwitchSkipsIt) {
  Make([](sim::programmer::ChipParams& c) { c.idBytes = {0x1E, 0x51, 0x06, 0xFF}; });
  dialog_->Run();
  EXPECT_EQ(Line(0), "ID code error !     ");
  EXPECT_EQ(Colour(0), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_EQ(rig_->Records('P').size(), 1u);  // the ID read only
  EXPECT_EQ(rig_->LastOperate().in, Bytes{'S'});

  rig_->ops_.IdCheckEnabled = 0;
  rig_->prog_->Log().Clear();
  rig_->host_.Clear();
  dialog_->Run();
  EXPECT_EQ(Line(0), "Program OK!            ");
  EXPECT_EQ(rig_->Letters(), "VBPBPF");
}

TEST_P(ProgramDialogTest, VerifyAloneSkipsTheIdCheckAndTheBoxesAreKept) {
  Make();
  dialog_->SetOption(0, false);
  dialog_->Run();
  EXPECT_EQ(rig_->ops_.ProgramOptions, 2u);
  // Nothing programmed: the erased chip does not match the buffer.
  EXPECT_EQ(Line(0), "Verifying now...    ");
  EXPECT_EQ(Line(1).substr(0, 9), "Error at ");
  for (const auto& operate : rig_->Records('P')) EXPECT_NE(operate.in, Bytes{'S'});

  ProgramDialog again(*rig_->engine_, rig_->host_);
  again.Open();
  EXPECT_EQ(again.Options(), 2u);
}

TEST_P(ProgramDialogTest, ALinkThatFailsEndsWithTheFailureLineInBoundedTimeAndTheNextRunWorks) {
  Make();
  rig_->ops_.IdCheckEnabled = 0;
  rig_->prog_->PullCable();
  const uint32_t start = rig_->clock_.Tick();
  dialog_->Run();
  EXPECT_LT(rig_->Since(start), 5000u) << LinkName(GetParam());
  EXPECT_EQ(Line(1).substr(0, 9), "Error at ");
  EXPECT_EQ(Colour(1), TextColour::Failure);
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_FALSE(dialog_->Running());

  rig_->prog_->PlugCable();
  rig_->host_.Clear();
  dialog_->Run();
  EXPECT_EQ(Line(0), "Program OK!            ");
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
}

TEST_P(ProgramDialogTest, APageThatNeverAnswersFailsTheRunAndTheProgrammerTakesTheNext) {
  if (GetParam() == kLinkUsb) GTEST_SKIP() << "a device of 32 KB has no page handshake on USB";
  Make();
  rig_->ops_.IdCheckEnabled = 0;
  rig_->prog_->AddFault(Fault("P@1#2:pagetimeout"));
  dialog_->Run();
  EXPECT_EQ(Line(0), "Programming now...  ");
  EXPECT_EQ(Line(1).substr(0, 9), "Error at ");
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  rig_->host_.Clear();
  dialog_->Run();
  EXPECT_EQ(Line(0), "Program OK!            ");
  EXPECT_EQ(Line(1), "Verify OK !         ");
  EXPECT_EQ(rig_->host_.Beeps(), "ok");
}

TEST_P(ProgramDialogTest, TheTimerRunsOnYOrTheStartKeyAndNeverInsideARun) {
  Make();
  rig_->ops_.IdCheckEnabled = 0;
  dialog_->Tick();
  EXPECT_EQ(rig_->Letters(), "J");
  EXPECT_EQ(rig_->host_.Beeps(), "");

  rig_->keys_.Press(platform::Key::Y);
  rig_->prog_->Log().Clear();
  // A tick that reaches the dialog while it runs does nothing.
  int reentered = 0;
  dialog_->Counter().changed = [&] {
    dialog_->Tick();
    dialog_->Run();
    reentered += dialog_->Close() ? 1 : 0;
  };
  dialog_->Tick();
  dialog_->Counter().changed = nullptr;
  EXPECT_EQ(reentered, 0);
  EXPECT_EQ(rig_->Letters(), "VBPBPF");
  EXPECT_EQ(rig_->host_.Beeps(), "ok");

  rig_->prog_->PressStartKey();
  rig_->prog_->Log().Clear();
  dialog_->Tick();
  EXPECT_EQ(rig_->Letters(), "JVBPBPF");

  // While the programmer is busy elsewhere (an exchange pumping the event
  // queue, an aborted operation not yet handed back) the polls wait.
  rig_->host_.busy = true;
  rig_->keys_.Press(platform::Key::Y);
  rig_->prog_->Log().Clear();
  dialog_->Tick();
  EXPECT_EQ(rig_->Letters(), "");
  rig_->host_.busy = false;
  dialog_->Tick();
  EXPECT_EQ(rig_->Letters(), "VBPBPF");
}

TEST_P(ProgramDialogTest, StartKeyPollsPauseAfterOneGotNoAnswer) {
  Make();
  rig_->prog_->PullCable();
  dialog_->Tick();
  const uint32_t start = rig_->clock_.Tick();
  for (int i = 0; i < kStartKeyPause; ++i) dialog_->Tick();
  EXPECT_EQ(rig_->Since(start), 0u);  // nothing sent, nothing waited for
  rig_->prog_->PlugCable();
  rig_->prog_->Log().Clear();
  dialog_->Tick();
  EXPECT_EQ(rig_->Letters(), "J");
  // Y still works during the pause.
  rig_->prog_->PullCable();
  dialog_->Tick();
  rig_->prog_->PlugCable();
  rig_->ops_.IdCheckEnabled = 0;
  rig_->keys_.Press(platform::Key::Y);
  rig_->prog_->Log().Clear();
  dialog_->Tick();
  EXPECT_EQ(rig_->Letters(), "VBPBPF");
}

TEST_P(ProgramDialogTest, OpeningPreparesAndForgetsKeysAndCloseGoesIdle) {
  rig_ = std::make_unique<OpDialogRig>(GetParam(), Device("INTEL", "87C51FC"));
  rig_->keys_.Press(platform::Key::Y);
  rig_->keys_.Press(platform::Key::Escape);
  ProgramDialog dialog(*rig_->engine_, rig_->host_);
  dialog.Open();
  EXPECT_EQ(rig_->Letters(), "T");
  EXPECT_EQ(rig_->Records('T').back().in, Bytes{6});
  rig_->prog_->Log().Clear();
  dialog.Tick();
  EXPECT_EQ(rig_->Letters(), "J");  // the Y before opening was forgotten
  rig_->prog_->Log().Clear();
  rig_->host_.progress = 50;
  EXPECT_TRUE(dialog.Close());
  EXPECT_EQ(rig_->Letters(), "V");
  EXPECT_EQ(rig_->host_.progress, 0);
}

INSTANTIATE_TEST_SUITE_P(Links, ProgramDialogTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
