// The signature dialog over the simulated programmer on every link: the code
// lines by ID length, a read that matches, one that does not, one without a
// reply, and the ID check switch that every operation dialog reads.
#include "programmer/ui/core/operations/signature_dialog.h"

#include <gtest/gtest.h>

#include "programmer/ui/core/operations/simple_dialogs.h"
#include "tests/programmer/ui/core/operations/op_dialog_rig.h"

namespace zolvek::testing {
namespace {

// Each test builds its own rig on the link the parameter names, so every case runs over COM, LPT
// and USB alike.
class SignatureDialogTest : public ::testing::TestWithParam<int32_t> {
protected:
  // Make builds a fresh rig for the device, opens a dialog over its engine and host and clears the
  // programmer's log, so the letters a test checks start after the open; the returned reference
  // lives as long as dialog_ holds it.
  SignatureDialog& Make(std::pair<uint32_t, uint32_t> device, const OpDialogRig::Adjust& adjust = {}) {
    // The dialog goes before the rig because it was built over the rig's engine and host.
    dialog_.reset();
    rig_.reset();
    rig_ = std::make_unique<OpDialogRig>(GetParam(), device, adjust);
    dialog_ = std::make_unique<SignatureDialog>(*rig_->engine_, rig_->host_);
    dialog_->Open();
    rig_->prog_->Log().Clear();
    return *dialog_;
  }
  using Lines = std::array<std::string, SignatureDialog::kLines>;

  // Declared before dialog_, so at the fixture's end dialog_ is destroyed first and never outlives
  // the rig it uses.
  std::unique_ptr<OpDialogRig> rig_;
  std::unique_ptr<SignatureDialog> dialog_;
};

TEST_P(SignatureDialogTest, TwoCodesThatMatch) {
  SignatureDialog& sig = Make(Device("ISSI", "IS89C52A"));
  EXPECT_EQ(sig.Title(), "IS89C52A's ID codes");
  // Before any Run each line shows the expected code in parentheses with nothing read yet; a
  // device of two codes leaves the last two of the four lines empty.
  EXPECT_EQ(sig.CodeLines(), (Lines{"ID code0 (D5) : ", "ID code1 (62) : ", "", ""}));
  sig.Run();
  EXPECT_EQ(sig.Message().Line(0), "Read ok      ");
  EXPECT_EQ(sig.Message().Line(1), "ID correct   ");
  // A matching read appends the code read to each line, and the message reports both the read and
  // the match.
  EXPECT_EQ(sig.CodeLines(), (Lines{"ID code0 (D5) : D5", "ID code1 (62) : 62", "", ""}));
  EXPECT_EQ(rig_->host_.Beeps(), "default");
  // Idle, the ID read without a pack check, the four registers, the pass.
  EXPECT_EQ(rig_->Letters(), "VPIIIIF");
}

TEST_P(SignatureDialogTest, TheSecondAcceptedThirdCodeHasALineOfItsOwn) {
  SignatureDialog& sig = Make(Device("PHILIPS", "89C58Bx"), [](sim::programmer::ChipParams& c) {
    c.idBytes = {0x15, 0xC2, 0xF8, 0x00};
  });
  // The fourth line is a second accepted value for code 2, not a fourth code.
  EXPECT_EQ(sig.CodeLines(), (Lines{"ID code0 (15) : ", "ID code1 (C2) : ", "ID code2 (FE) : ", "ID code2 (F8) : "}));
  sig.Run();
  EXPECT_EQ(sig.Message().Line(1), "ID correct   ");
  EXPECT_EQ(sig.CodeLines()[2], "ID code2 (FE) : F8");
  EXPECT_EQ(sig.CodeLines()[3], "ID code2 (F8) : ");
}

TEST_P(SignatureDialogTest, AWrongFourthCodeIsIncorrect) {
  SignatureDialog& sig = Make(Device("ATMEL", "T89C51RD2"), [](sim::programmer::ChipParams& c) {
    c.idBytes = {0x58, 0xD7, 0xF8, 0xED};
  });
  sig.Run();
  EXPECT_EQ(sig.Message().Line(0), "Read ok      ");
  EXPECT_EQ(sig.Message().Line(1), "ID incorrect ");
  EXPECT_EQ(sig.Message().LineColour(1), TextColour::Failure);
  // Only the fourth code differs, EC expected and ED read, so the check fails with the failure
  // colour, the error beep and no pass command.
  EXPECT_EQ(sig.CodeLines()[3], "ID code3 (EC) : ED");
  EXPECT_EQ(rig_->host_.Beeps(), "error");
  EXPECT_EQ(rig_->Records('F').size(), 0u);
}

// The first Run fills the code lines; the second, with a fault added in between, must end within 5
// s, blank the second message line to 13 spaces and leave the codes of the first read in place.
TEST_P(SignatureDialogTest, AReadWithoutReplyIsAReadErrorAndKeepsTheLastCodes) {
  SignatureDialog& sig = Make(Device("ISSI", "IS89C52A"));
  sig.Run();
  rig_->prog_->AddFault(Fault("P@1:silent"));
  rig_->host_.Clear();
  const uint32_t start = rig_->clock_.Tick();
  sig.Run();
  EXPECT_LT(rig_->Since(start), 5000u);
  EXPECT_EQ(sig.Message().Line(0), "Read Error ! ");
  EXPECT_EQ(sig.Message().LineColour(0), TextColour::Failure);
  EXPECT_EQ(sig.Message().Line(1), std::string(13, ' '));
  EXPECT_EQ(sig.CodeLines()[0], "ID code0 (D5) : D5");
  EXPECT_EQ(rig_->host_.Beeps(), "error");
}

TEST_P(SignatureDialogTest, TheSwitchTurnsTheIdCheckOfTheOtherDialogsOff) {
  SignatureDialog& sig = Make(Device("ISSI", "IS89C52A"), [](sim::programmer::ChipParams& c) {
    c.idBytes = {1, 2, 3, 4};
  });
  EXPECT_TRUE(sig.IdCheckTicked());
  BlankDialog blank(*rig_->engine_, rig_->host_);
  blank.Run();
  // The chip's bytes 1, 2, 3, 4 differ from the device's codes, so a blank check with the ID check
  // on stops at the ID.
  EXPECT_EQ(blank.Message().Line(0), "ID code error !    ");
  // Each toggle writes the shared IdCheckEnabled, which the blank dialog reads on its next Run.
  sig.ToggleIdCheck();
  EXPECT_FALSE(sig.IdCheckTicked());
  EXPECT_EQ(rig_->ops_.IdCheckEnabled, 0u);
  blank.Run();
  EXPECT_EQ(blank.Message().Line(0).substr(0, 4), "OK !");
  sig.ToggleIdCheck();
  EXPECT_EQ(rig_->ops_.IdCheckEnabled, 1u);
  rig_->prog_->Log().Clear();
  // Close returns true and sends only the idle command.
  EXPECT_TRUE(sig.Close());
  EXPECT_EQ(rig_->Letters(), "V");
}

INSTANTIATE_TEST_SUITE_P(Links, SignatureDialogTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
