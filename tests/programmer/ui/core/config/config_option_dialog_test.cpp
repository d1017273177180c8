// The configuration dialog of the byte-field, box and list templates on the
// simulated programmer: what opening, Read, Program, Erase, OK and Close
// send, the result lines and sounds, the MCON byte's bit 0, the fuses and
// the clock-double step, a failed read that keeps what was held, the start
// key and the ID check.
#include "programmer/ui/core/config/config_option_dialog.h"

#include <gtest/gtest.h>

#include "tests/programmer/ui/core/config/config_rig.h"

namespace zolvek::testing {
namespace {

using Lines = std::vector<std::string>;

class ConfigOptionTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(ConfigOptionTest, OpensOnTheProgrammersCopyAndReadsTheChip) {
  ConfigRig rig(GetParam(), Pick({0x19}));
  rig.SetRegisters({0x12, 0x34, 0x56, 0x78});
  rig.keys_.Press(platform::Key::Escape);
  auto dialog = rig.Make();
  dialog->Open();
  // The registers, then the operation mode; the ESC press is dropped.
  EXPECT_EQ(rig.TakenLetters(), "IIIT");
  EXPECT_EQ(rig.Records('T').back().in, (Bytes{6}));
  EXPECT_FALSE(rig.keys_.TakePressed(platform::Key::Escape));
  EXPECT_EQ(rig.ops_.ConfigBytes, (std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0xFF}));
  EXPECT_EQ(dialog->TemplateName(), "CONFIG_BOX3");
  EXPECT_EQ(dialog->Caption(), "Option Control Register");

  // Read: the idle command, the ID check, the chip's bytes, the pass command.
  rig.SetChipConfig({0xFF, 0xFF, 0xFF, 0xFF});
  dialog->Click(ctl::kRead);
  EXPECT_EQ(rig.TakenLetters(), "VBPIIIIPIIIF");
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Reading ...", "Read ok", "", "Unprogrammed"}));
  EXPECT_EQ(rig.MessageBeeps(), 1);
  EXPECT_EQ(rig.config_.cursor, (std::vector<std::string>{"busy", "idle"}));
  EXPECT_EQ(rig.ops_.ConfigBytes, (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));

  rig.SetChipConfig({0x5A, 0xFF, 0xFF, 0xFF});
  dialog->Click(ctl::kRead);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Reading ...", "Read ok", "", "Programmed"}));
  EXPECT_EQ(rig.ops_.ConfigBytes[0], 0x5A);
}

TEST_P(ConfigOptionTest, AFailedReadKeepsTheBytesTheFieldsAndTheRegisters) {
  ConfigRig rig(GetParam(), Pick({0x00, 2}));
  rig.SetRegisters({0x12, 0x34, 0x56, 0x78});
  auto dialog = rig.Open();
  dialog->EditText(ctl::kField1, "77");
  rig.SetChipConfig({0xA1, 0xB2, 0xC3, 0xD4});
  // The ID check reads four registers; the read's second register gets no
  // answer and the programmer falls silent.
  rig.prog_->AddFault(Fault("I@6:silent"));
  dialog->Click(ctl::kRead);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Reading ...", "Read error !", "", ""}));
  EXPECT_EQ(dialog->Lines()[1].tone, LineTone::Red);
  EXPECT_GT(rig.sounds_.tones, 0);
  EXPECT_EQ(rig.ops_.ConfigBytes, (std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0xFF}));
  EXPECT_EQ(State(*dialog, ctl::kField0), "12");
  EXPECT_EQ(State(*dialog, ctl::kField1), "77");

  // Nothing was written to the registers, and a Program on a live link
  // programs what was held, not the zeros of the missing replies.
  EXPECT_EQ(rig.TakenLetters().find_first_of("TWY"), std::string::npos);
  rig.prog_->ClearFaults();
  dialog->EditText(ctl::kField1, "34");
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Programming...", "Program ok ", "", ""}));
  EXPECT_EQ(rig.ChipConfig()[0], 0x12);
  EXPECT_EQ(rig.ChipConfig()[1], 0x34);
}

TEST_P(ConfigOptionTest, ProgramSendsTheControlsThenProgramsTheChip) {
  ConfigRig rig(GetParam(), Pick({0x29}));  // a block device
  rig.SetRegisters({0x00, 0x00, 0x00, 0x00});
  auto dialog = rig.Open();
  dialog->EditText(ctl::kField0, "c3");
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Programming...", "Program ok ", "", ""}));
  EXPECT_EQ(rig.ChipConfig()[0], 0xC3);
  // The block of three bytes, then the configuration operation.
  const auto y = rig.Records('Y');
  ASSERT_EQ(y.size(), 1u);
  EXPECT_EQ(y[0].in, (Bytes{0, 0xF8, 0xFF, 3, 1, 0xC3, 0x00, 0x00}));
  EXPECT_EQ(rig.Records('F').size(), 1u);
  EXPECT_EQ(rig.MessageBeeps(), 1);
}

TEST_P(ConfigOptionTest, ClockDoubleFollowsTheFusesAndItsReplyIsNotLookedAt) {
  {
    ConfigRig rig(GetParam(), Pick({0x0A, -1, 6}));
    auto dialog = rig.Open();
    dialog->Click(1434);
    dialog->Click(1435);  // clock-double, bit 1
    dialog->Click(ctl::kProgram);
    EXPECT_EQ(LineTexts(*dialog)[1], "Program ok ");
    const auto ops = rig.Operations();
    ASSERT_EQ(ops.size(), 4u);  // the ID, fuse 1, fuse 2 (bit 1 is set), the clock mode
    EXPECT_NE(ops[1].find("fuse"), std::string::npos);
    EXPECT_TRUE(rig.ChipClockMode());
  }
  {
    // A programmer that answers the clock mode with a status other than 0:
    // the fuses' result stands.
    ConfigRig rig(GetParam(), Pick({0x0A, -1, 6}), [](sim::programmer::ChipParams& c) { c.hasClockMode = false; });
    auto dialog = rig.Open();
    dialog->Click(1435);
    dialog->Click(ctl::kProgram);
    EXPECT_EQ(LineTexts(*dialog)[1], "Program ok ");
    EXPECT_EQ(rig.sounds_.tones, 0);
    EXPECT_EQ(rig.MessageBeeps(), 1);
    const auto ops = rig.Operations();
    ASSERT_FALSE(ops.empty());
    EXPECT_NE(ops.back().find("no clock mode"), std::string::npos);
  }
  {
    // The clock mode's request is the second operation (after the ID). Any
    // answer passes; no answer is a link failure, reported as the fuses' is.
    struct Case {
      const char* fault;
      bool passes;
    };
    for (const Case& c : {Case{"P@2#1:badecho", true}, Case{"P@2:drop", false}, Case{"P@2:silent", false}}) {
      SCOPED_TRACE(c.fault);
      ConfigRig rig(GetParam(), Pick({0x0A, -1, 6}));
      auto dialog = rig.Open();
      dialog->Click(1435);
      rig.prog_->AddFault(Fault(c.fault));
      dialog->Click(ctl::kProgram);
      EXPECT_EQ(LineTexts(*dialog)[1], c.passes ? "Program ok " : "Program error");
      EXPECT_EQ(rig.sounds_.tones > 0, !c.passes);
      EXPECT_EQ(rig.MessageBeeps(), c.passes ? 1 : 0);
      EXPECT_EQ(rig.Records('F').size(), c.passes ? 1u : 0u) << "the pass command follows a success only";
      const auto ops = rig.Operations();
      ASSERT_EQ(ops.size(), 2u);
      EXPECT_NE(ops[1].find("clock mode"), std::string::npos);
    }
  }
  {
    // A clock mode that never reached the programmer is no success.
    ConfigRig rig(GetParam(), Pick({0x0A, -1, 6}));
    rig.ops_.IdCheckEnabled = 0;  // the clock mode's pack check is then the only one
    auto dialog = rig.Open();
    dialog->Click(1435);
    rig.prog_->AddFault(Fault("B:nopack"));
    dialog->Click(ctl::kProgram);
    EXPECT_EQ(LineTexts(*dialog)[1], "Program error");
    EXPECT_GT(rig.sounds_.tones, 0);
    EXPECT_FALSE(rig.ChipClockMode());
  }
  {
    // The fuses of erase kind 7 are bits 0 and 1; only bit 2 asks for the clock.
    ConfigRig rig(GetParam(), Pick({0x0A, -1, 7}));
    rig.SetRegisters({0x00, 0xFF, 0xFF, 0xFF});
    auto dialog = rig.Open();
    dialog->Click(1436);
    dialog->Click(ctl::kProgram);
    EXPECT_EQ(LineTexts(*dialog)[1], "Program ok ");
    EXPECT_EQ(rig.Operations().size(), 2u);  // the ID and the clock mode: no fuse
    EXPECT_TRUE(rig.ChipClockMode());
  }
}

TEST_P(ConfigOptionTest, TheMconByteKeepsTheChipsBitZero) {
  ConfigRig rig(GetParam(), Pick({0x04}));
  rig.SetChipConfig({0xF0, 0x11, 0x22, 0x33});
  auto dialog = rig.Open();
  dialog->EditText(ctl::kField0, "FF");
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(LineTexts(*dialog)[1], "Program ok ");
  EXPECT_EQ(rig.ChipConfig()[0], 0xFE);

  // A chip that cannot be read: nothing is stored, sent or programmed.
  const auto held = rig.ops_.ConfigBytes;
  rig.Forget();
  rig.prog_->AddFault(Fault("P:silent"));
  dialog->EditText(ctl::kField0, "01");
  EXPECT_EQ(dialog->Click(ctl::kOk), After::Stay);
  EXPECT_EQ(LineTexts(*dialog)[1], "Read error !");
  EXPECT_EQ(rig.ops_.ConfigBytes, held);
  EXPECT_TRUE(rig.Records('Y').size() == 1u);  // only the Program's
  EXPECT_FALSE(dialog->Accepted());
}

TEST_P(ConfigOptionTest, TheOptionRegisterProgramsZeroAndTheBoxMErases) {
  {
    ConfigRig rig(GetParam(), Pick({0x19}));
    rig.SetRegisters({0x12, 0x34, 0x56, 0x78});
    auto dialog = rig.Open();
    dialog->Click(ctl::kProgram);
    EXPECT_EQ(rig.ChipConfig()[0], 0x00);
    EXPECT_EQ(rig.ChipConfig()[1], 0x00);  // configKind 9: the missing second field too
  }
  {
    ConfigRig rig(GetParam(), Pick({0x15}));
    rig.SetChipConfig({0x00, 0x00, 0x00, 0x00});
    auto dialog = rig.Open();
    dialog->Click(ctl::kErase);
    EXPECT_EQ(LineTexts(*dialog), (Lines{"Erasing ...  ", "Erase ok   ", "", ""}));
    const auto ops = rig.Operations();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(rig.Records('P').back().in.back(), 'F');
    EXPECT_EQ(rig.ChipConfig()[0], 0xFF);
  }
}

TEST_P(ConfigOptionTest, AnIdMismatchStopsTheButton) {
  ConfigRig rig(GetParam(), Pick({0x29}));
  auto dialog = rig.Open();
  rig.prog_->AddFault(Fault("*:chipid:00000000"));
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"ID error !", "", "", ""}));
  EXPECT_EQ(dialog->Lines()[0].tone, LineTone::Red);
  EXPECT_GT(rig.sounds_.tones, 0);
  EXPECT_EQ(rig.TakenLetters(), "VBPIIII");

  // With the ID check switched off the same chip is programmed.
  rig.ops_.IdCheckEnabled = 0;
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(LineTexts(*dialog)[1], "Program ok ");
}

INSTANTIATE_TEST_SUITE_P(EveryLink, ConfigOptionTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

TEST(ConfigOptionFrame, TheStartKeyProgramsWhileProgramIsEnabled) {
  ConfigRig rig(kLinkLpt, Pick({0x29}));
  auto dialog = rig.Open();
  dialog->Tick();
  EXPECT_EQ(rig.TakenLetters(), "J");
  rig.prog_->PressStartKey();
  dialog->Tick();
  EXPECT_EQ(rig.TakenLetters().substr(0, 2), "JV");
  EXPECT_EQ(LineTexts(*dialog)[1], "Program ok ");

  // Not while an operation runs.
  rig.ops_.OperationBusy = 1;
  dialog->Tick();
  EXPECT_EQ(rig.TakenLetters(), "");
  rig.ops_.OperationBusy = 0;
  rig.config_.busy = true;
  dialog->Tick();
  EXPECT_EQ(rig.TakenLetters(), "");
  rig.config_.busy = false;

  // A poll the link does not answer stops the polling until a button.
  rig.prog_->PullCable();
  dialog->Tick();
  rig.prog_->PlugCable();
  rig.Forget();
  dialog->Tick();
  dialog->Tick();
  EXPECT_EQ(rig.TakenLetters(), "");
  dialog->Click(ctl::kRead);
  rig.Forget();
  dialog->Tick();
  EXPECT_EQ(rig.TakenLetters(), "J");
}

TEST(ConfigOptionFrame, OkStoresAndSendsCloseOnlyIdles) {
  ConfigRig rig(kLinkLpt, Pick({0x75}));
  rig.SetRegisters({0xFF, 0x11, 0x22, 0x33});
  {
    auto dialog = rig.Open();
    dialog->Click(ctl::kClockBox);
    // The watchdog box sets its bit and the clock-mode flag at once.
    EXPECT_EQ(rig.ops_.ConfigBytes[0], 0xF7);
    EXPECT_EQ(rig.ops_.ClockModeFlag, 1u);
    EXPECT_EQ(dialog->Click(ctl::kClose), After::Close);
    EXPECT_EQ(rig.TakenLetters(), "V");
    EXPECT_FALSE(dialog->Accepted());
    EXPECT_EQ(rig.Registers()[0], 0xFF);
  }
  auto dialog = rig.Open();
  EXPECT_EQ(State(*dialog, ctl::kClockBox), "[ ]");
  dialog->Click(ctl::kClockBox);
  EXPECT_EQ(dialog->Click(ctl::kOk), After::Close);
  EXPECT_TRUE(dialog->Accepted());
  EXPECT_EQ(rig.TakenLetters(), "YV");
  EXPECT_EQ(rig.Registers()[0], 0xF7);
}

TEST(ConfigOptionFrame, ClicksDuringAButtonsWorkAreIgnored) {
  // A view that clicks again whenever it is told to repaint, as a user
  // would while the link lets the window repaint.
  struct Impatient final : ConfigView {
    ConfigDialog* dialog = nullptr;
    int refreshes = 0;
    void Refresh() override {
      ++refreshes;
      EXPECT_EQ(dialog->Click(ctl::kClose), After::Stay);
      dialog->Tick();
    }
  };
  ConfigRig rig(kLinkLpt, Pick({0x29}));
  auto dialog = rig.Open();
  Impatient view;
  view.dialog = dialog.get();
  dialog->SetView(&view);
  dialog->Click(ctl::kProgram);
  dialog->SetView(nullptr);
  EXPECT_GT(view.refreshes, 0);
  EXPECT_EQ(rig.Records('J').size(), 0u);
  EXPECT_EQ(LineTexts(*dialog)[1], "Program ok ");
}

TEST(ConfigOptionFrame, TheDigitFieldAndTheLists) {
  ConfigRig rig(kLinkLpt, Pick({0x0D}));
  auto dialog = rig.Open();
  const Control* field = dialog->Find(ctl::kField0);
  EXPECT_EQ(field->maxLength, 1);
  EXPECT_EQ(field->filter, NumberFilter::Digit8);
  ConfigRig boxA(kLinkLpt, Pick({0x1A}));
  auto a = boxA.Open();
  EXPECT_EQ(a->Find(ctl::kList)->items.size(), 8u);
  EXPECT_EQ(a->Find(ctl::kList)->items[5], "FA00-FFFF");
  ConfigRig boxM(kLinkLpt, Pick({0x15}));
  auto m = boxM.Open();
  EXPECT_EQ(m->Find(ctl::kList)->items.size(), 16u);
  EXPECT_EQ(m->Find(ctl::kList)->items[13], "FA00-FFFF (1101)");
  EXPECT_EQ(m->Find(ctl::kList)->items[15], "NONE");
  // Selections out of the list are ignored.
  m->SelectItem(ctl::kList, 16);
  m->SelectItem(ctl::kList, 3);
  m->SelectItem(ctl::kList, -7);
  EXPECT_EQ(m->Find(ctl::kList)->selected, 3);
}

}  // namespace
}  // namespace zolvek::testing
