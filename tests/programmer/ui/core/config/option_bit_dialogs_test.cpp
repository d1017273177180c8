// The two option-bit dialogs on the simulated programmer: the one with a
// result panel (captions that follow the bits, OK's mask, Read and Program
// lines) and the one without (message boxes for an ID mismatch and for a
// failed Read or Program, silence on success, the start key).
#include <gtest/gtest.h>

#include "programmer/ui/core/config/option_byte_dialog.h"
#include "programmer/ui/core/config/option_word_dialog.h"
#include "tests/programmer/ui/core/config/config_rig.h"

namespace zolvek::testing {
namespace {

using Lines = std::vector<std::string>;

class OptionBitTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(OptionBitTest, AddressFailCaptionsFollowWhetherTheTwoBitsAgree) {
  ConfigRig rig(GetParam(), Pick({0x25}));
  rig.SetRegisters({0x00, 0, 0, 0});
  auto dialog = rig.Open();
  const auto caption = [&](int id) { return dialog->Find(id)->caption; };
  EXPECT_EQ(caption(1296), "Address Fail RESET enable");
  EXPECT_EQ(caption(1297), "Address Fail RESET enable");
  EXPECT_EQ(caption(1290), "X-tal Oscillation");
  dialog->Click(1296);
  EXPECT_EQ(caption(1296), "Address Fail RESET disable");
  EXPECT_EQ(caption(1297), "Address Fail RESET disable");
  dialog->Click(1297);
  EXPECT_EQ(caption(1296), "Address Fail RESET enable");
  EXPECT_EQ(caption(1297), "Address Fail RESET enable");
  dialog->Click(1290);
  EXPECT_EQ(caption(1290), "External RC/R Oscillation");
  // Each click changed its bit at once.
  EXPECT_EQ(rig.ops_.ConfigBytes[0], 0xC1);
  EXPECT_EQ(rig.TakenLetters(), "");
}

TEST_P(OptionBitTest, OkKeepsOnlyTheOptionSetsBitAfterARead) {
  ConfigRig rig(GetParam(), Pick({0x23, 1}));
  rig.SetChipConfig({0xF3, 0x11, 0x22, 0x33});
  auto dialog = rig.Open();
  dialog->Click(ctl::kRead);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Reading ....", "Read ok", "", ""}));
  EXPECT_EQ(rig.MessageBeeps(), 1);
  EXPECT_EQ(State(*dialog, 1382), "[x]");
  EXPECT_EQ(rig.ops_.ConfigBytes[0], 0xF3);
  dialog->Click(ctl::kOk);
  EXPECT_EQ(rig.ops_.ConfigBytes[0], 0x01);
  EXPECT_EQ(rig.Registers()[0], 0x01);
}

TEST_P(OptionBitTest, ThePanelDialogsReadAndProgramLines) {
  ConfigRig rig(GetParam(), Pick({0x24}));
  rig.SetRegisters({0x15, 0, 0, 0});
  auto dialog = rig.Open();
  dialog->Click(1465);
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Programming..", "Program ok", "", ""}));
  EXPECT_EQ(rig.ChipConfig()[0], 0x14);

  // A read the programmer stops answering: the error line and beep, the
  // bytes and radio buttons as they were.
  rig.SetChipConfig({0x3F, 0, 0, 0});
  rig.prog_->AddFault(Fault("P:silent"));
  dialog->Click(ctl::kRead);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Reading ....", "Read error !", "", ""}));
  EXPECT_GT(rig.sounds_.tones, 0);
  EXPECT_EQ(rig.ops_.ConfigBytes[0], 0x14);
  EXPECT_EQ(State(*dialog, 1465), "[x]");

  rig.prog_->ClearFaults();
  rig.prog_->AddFault(Fault("P#1:drop"));
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Programming..", "Program error", "", ""}));
}

TEST_P(OptionBitTest, WithoutAPanelFailuresGoToMessageBoxes) {
  ConfigRig rig(GetParam(), Pick({0x21}));
  rig.SetRegisters({0x80, 0, 0, 0});
  auto dialog = rig.Open();
  EXPECT_FALSE(dialog->HasResultPanel());

  // Success is silent: no box, no beep, no pass command.
  dialog->Click(1417);
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(rig.ChipConfig()[0], 0x00);
  EXPECT_TRUE(rig.Messages().empty());
  EXPECT_EQ(rig.MessageBeeps(), 0);
  EXPECT_TRUE(rig.Records('F').empty());

  // The ID check.
  rig.prog_->AddFault(Fault("*:chipid:00000000"));
  rig.Forget();
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(rig.Messages(), (std::vector<std::string>{"ID code error !"}));
  EXPECT_EQ(rig.host_.recorded.Shown()[0].caption, "");
  EXPECT_EQ(rig.host_.recorded.Shown()[0].icon, platform::Icon::Error);
  EXPECT_EQ(rig.TakenLetters(), "VBPIIII");
  rig.prog_->ClearFaults();

  // The configuration program fails (the second operation, after the ID).
  rig.host_.recorded.Clear();
  rig.prog_->AddFault(Fault("P@2#1:drop"));
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(rig.Messages(), (std::vector<std::string>{"Program error"}));
  rig.prog_->ClearFaults();

  // The read fails after its first register: bytes and radio pairs kept.
  rig.host_.recorded.Clear();
  rig.SetChipConfig({0x80, 0, 0, 0});
  rig.prog_->AddFault(Fault("I@5:silent"));
  dialog->Click(ctl::kRead);
  EXPECT_EQ(rig.Messages(), (std::vector<std::string>{"Read error !"}));
  EXPECT_EQ(rig.ops_.ConfigBytes[0], 0x00);
  EXPECT_EQ(State(*dialog, 1417), "[x]");
}

TEST_P(OptionBitTest, TheStartKeyProgramsAndReadLeavesTheDisabledPair) {
  ConfigRig rig(GetParam(), Pick({0x28}));
  rig.SetRegisters({0x00, 0x12, 0x34, 0});
  auto dialog = rig.Open();
  rig.prog_->PressStartKey();
  dialog->Tick();
  EXPECT_EQ(rig.ChipConfig()[1], 0x12);
  EXPECT_EQ(rig.ChipConfig()[2], 0x34);

  rig.SetChipConfig({0xFF, 0x56, 0x78, 0});
  dialog->Click(ctl::kRead);
  EXPECT_EQ(State(*dialog, 1410), "[x]");
  EXPECT_EQ(State(*dialog, 1416), "[ ] (off)");
  EXPECT_EQ(State(*dialog, 1417), "[ ] (off)");
  EXPECT_EQ(State(*dialog, ctl::kField0), "56");
  EXPECT_EQ(State(*dialog, ctl::kField1), "78");
}

INSTANTIATE_TEST_SUITE_P(EveryLink, OptionBitTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
