// The clock-mode configuration dialog on the simulated programmer: the X12
// warning, the clock-mode step after the configuration and its checks, the
// clock-only and EDC families, the read-back texts, the boot vectors.
#include "programmer/ui/core/config/clock_mode_dialog.h"

#include <gtest/gtest.h>

#include "tests/programmer/ui/core/config/config_rig.h"

namespace zolvek::testing {
namespace {

using Lines = std::vector<std::string>;

const DevicePick kTwelveClock{0x02, 5, -1, 0x3B};
const DevicePick kSixClock{0x11};

class ClockModeTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(ClockModeTest, CancelInTheX12WarningPutsTheFlagBackAndSendsNothing) {
  ConfigRig rig(GetParam(), Pick(kTwelveClock));
  rig.ops_.ClockModeFlag = 0;
  auto dialog = rig.Open();
  EXPECT_EQ(State(*dialog, ctl::kClockBox), "[ ]");
  dialog->Click(ctl::kClockBox);
  rig.host_.recorded.QueueAnswer(platform::Answer::Cancel);
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(rig.ops_.ClockModeFlag, 0u);
  EXPECT_EQ(rig.TakenLetters(), "");
  ASSERT_EQ(rig.host_.recorded.Shown().size(), 1u);
  const platform::Message warning = rig.host_.recorded.Shown()[0];
  EXPECT_EQ(warning.text, "Once X12 mode was programmed;\n It won't be able to erase back X6 mode.");
  EXPECT_EQ(warning.caption, "X12 Mode");
  EXPECT_EQ(warning.buttons, platform::Buttons::OkCancel);
  EXPECT_EQ(warning.icon, platform::Icon::Warning);

  // OK goes on: the configuration, a pause, then the clock mode.
  rig.host_.recorded.QueueAnswer(platform::Answer::Ok);
  rig.SetRegisters({0, 0, 0, 0});
  dialog->EditText(ctl::kField0, "A5");
  const uint64_t slept = rig.clock_.Slept();
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(rig.ops_.ClockModeFlag, 1u);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Programming...", "Program ok ", "Program 6-clk..", "Program ok"}));
  EXPECT_GE(rig.clock_.Slept() - slept, kClockStepPauseMs);
  EXPECT_EQ(rig.ChipConfig()[0], 0xA5);
  EXPECT_TRUE(rig.ChipClockMode());
  const auto ops = rig.Operations();
  ASSERT_EQ(ops.size(), 4u);  // the ID, the configuration, the clock mode and its check
  EXPECT_NE(ops[2].find("clock mode programmed"), std::string::npos);
  EXPECT_NE(ops[3].find("clock mode set"), std::string::npos);
}

TEST_P(ClockModeTest, TheClockStepIsJudgedByItsReadBackAndFollowsOnlyASuccess) {
  struct Case {
    const char* what;
    bool chipTakesIt;  // the chip's fuse is set by the programming
    const char* fault;  // on the programming's status (the third operation)
    const char* result;
  };
  const Case cases[] = {
      {"taken, answered 0", true, nullptr, "Program ok"},
      {"taken, answered other than 0", true, "P@3#1:badecho", "Program ok"},
      {"refused", false, nullptr, "Program error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigRig rig(GetParam(), Pick(kSixClock),
                  [&](sim::programmer::ChipParams& chip) { chip.hasClockMode = c.chipTakesIt; });
    rig.ops_.ClockModeFlag = 1;
    auto dialog = rig.Open();
    EXPECT_EQ(State(*dialog, ctl::kClockBox), "[x]");
    if (c.fault) rig.prog_->AddFault(Fault(c.fault));
    dialog->Click(ctl::kProgram);
    EXPECT_EQ(LineTexts(*dialog), (Lines{"Programming...", "Program ok ", "Program 6-clk..", c.result}));
    const bool ok = std::string(c.result) == "Program ok";
    EXPECT_EQ(dialog->Lines()[3].tone, ok ? LineTone::Blue : LineTone::Red);
    EXPECT_EQ(rig.sounds_.tones > 0, !ok);
    const auto ops = rig.Operations();
    ASSERT_EQ(ops.size(), 4u);  // the verify follows whatever the programming answered
    EXPECT_NE(ops[3].find(c.chipTakesIt ? "clock mode set" : "clock mode not set"), std::string::npos);
    EXPECT_EQ(rig.Records('F').size(), ok ? 2u : 1u);  // the configuration's pass, then the clock mode's
  }
  {
    // The configuration fails: its line without a beep, and no clock step.
    ConfigRig rig(GetParam(), Pick(kSixClock));
    rig.ops_.ClockModeFlag = 1;
    auto dialog = rig.Open();
    rig.prog_->AddFault(Fault("P@2#1:drop"));
    dialog->Click(ctl::kProgram);
    EXPECT_EQ(LineTexts(*dialog), (Lines{"Programming...", "Program error", "", ""}));
    EXPECT_EQ(rig.sounds_.tones, 0);
    EXPECT_FALSE(rig.ChipClockMode());
  }
}

TEST_P(ClockModeTest, ReadReportsTheFuseByDriverAndSetsTheFlag) {
  struct Case {
    DevicePick device;
    bool fuse;
    const char* text;
  };
  const Case cases[] = {
      {kTwelveClock, true, "It is 12-clk "},
      {kTwelveClock, false, "It is 6-clk "},
      {kSixClock, true, "It is 6-clk "},
      {kSixClock, false, "It is 12-clk "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ConfigRig rig(GetParam(), Pick(c.device));
    rig.ops_.ClockModeFlag = c.fuse ? 0 : 1;
    rig.Engine([&](sim::programmer::Engine& e) { e.GetChip().SetClockMode(c.fuse); });
    rig.SetChipConfig({0x5A, 0x6B, 0x7C, 0x8D});
    auto dialog = rig.Open();
    dialog->Click(ctl::kRead);
    EXPECT_EQ(LineTexts(*dialog), (Lines{"Reading ...", "Read ok", c.text, ""}));
    EXPECT_EQ(State(*dialog, ctl::kClockBox), c.fuse ? "[x]" : "[ ]");
    EXPECT_EQ(rig.ops_.ClockModeFlag, c.fuse ? 1u : 0u);
    EXPECT_EQ(State(*dialog, ctl::kField0), "5A");
    EXPECT_EQ(State(*dialog, ctl::kField1), "6B");
  }
}

TEST_P(ClockModeTest, AClockModeCheckWithoutAnswerIsAReadErrorNotAMode) {
  struct Case {
    const char* what;
    DevicePick device;
    const char* fault;
  };
  // The check's pack check gets no reply, or its operation ('P' after the ID
  // and the configuration reads, after the ID alone for the clock-only
  // family) none. Silence costs two whole clock-mode waits of polling, long
  // on LPT and USB; the check is the same on every link, so COM is enough.
  const Case cases[] = {
      {"12-clock, no pack reply", kTwelveClock, "B@2:nopack"},
      {"6-clock, no reply", kSixClock, "P@3:silent"},
      {"clock only, no reply", {0x05}, "P@2:silent"},
      {"EDC, no pack reply", {0x17}, "B@3:nopack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.fault).find("silent") != std::string::npos && GetParam() != kLinkCom) continue;
    ConfigRig rig(GetParam(), Pick(c.device));
    rig.ops_.ClockModeFlag = 1;
    rig.Engine([](sim::programmer::Engine& e) { e.GetChip().SetClockMode(false); });
    auto dialog = rig.Open();
    const std::string program = State(*dialog, ctl::kProgram);
    rig.prog_->AddFault(Fault(c.fault));
    dialog->Click(ctl::kRead);
    EXPECT_EQ(LineTexts(*dialog), (Lines{"Reading ...", "Read ok", "Read error !", ""}));
    EXPECT_EQ(dialog->Lines()[2].tone, LineTone::Red);
    EXPECT_GT(rig.sounds_.tones, 0);
    EXPECT_EQ(rig.ops_.ClockModeFlag, 1u);
    EXPECT_EQ(State(*dialog, ctl::kClockBox), "[x]");
    EXPECT_EQ(State(*dialog, ctl::kProgram), program);
  }
}

TEST_P(ClockModeTest, TheClockOnlyFamilyProgramsAndReadsOnlyTheClockMode) {
  ConfigRig rig(GetParam(), Pick({0x05}));
  rig.ops_.ClockModeFlag = 0;
  auto dialog = rig.Open();
  dialog->Click(ctl::kClockBox);
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Program 6-clk..", "Program ok", "", ""}));
  auto ops = rig.Operations();
  ASSERT_EQ(ops.size(), 3u);  // the ID, the clock mode, its check: no configuration
  EXPECT_EQ(rig.Records('P')[1].in[0], 'x');

  dialog->Click(ctl::kRead);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Reading ...", "Read ok", "It is 6-clk ", ""}));
  ops = rig.Operations();
  ASSERT_EQ(ops.size(), 2u);  // the ID and the clock-mode check: no configuration read
  EXPECT_NE(ops[1].find("clock mode set"), std::string::npos);
}

TEST_P(ClockModeTest, TheEdcBoxGovernsProgram) {
  ConfigRig rig(GetParam(), Pick({0x17}));
  rig.ops_.ClockModeFlag = 0;
  auto dialog = rig.Open();
  EXPECT_EQ(State(*dialog, ctl::kProgram), "Program (off)");
  dialog->Tick();
  EXPECT_EQ(rig.TakenLetters(), "");  // no start-key poll while Program is off
  dialog->Click(ctl::kClockBox);
  EXPECT_EQ(State(*dialog, ctl::kProgram), "Program");
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Program EDC..", "Program ok", "", ""}));
  EXPECT_TRUE(rig.ChipClockMode());

  dialog->Click(ctl::kRead);
  EXPECT_EQ(LineTexts(*dialog)[2], "It is EDC.");
  rig.Engine([](sim::programmer::Engine& e) { e.GetChip().SetClockMode(false); });
  dialog->Click(ctl::kRead);
  EXPECT_EQ(LineTexts(*dialog)[2], "It isn't EDC.");
  EXPECT_EQ(State(*dialog, ctl::kProgram), "Program (off)");
  EXPECT_EQ(rig.ops_.ClockModeFlag, 0u);
}

TEST_P(ClockModeTest, BootVectorsProgramThreeBytesOkStoresFour) {
  ConfigRig rig(GetParam(), Pick({0x13}));
  rig.SetRegisters({0x11, 0x22, 0x33, 0x44});
  auto dialog = rig.Open();
  dialog->EditText(ctl::kField2, "3B");
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(LineTexts(*dialog)[1], "Program ok ");
  EXPECT_EQ(rig.ops_.ConfigBytes, (std::array<uint8_t, 4>{0x11, 0x22, 0x3B, 0x44}));
  EXPECT_EQ(rig.ChipConfig(), (std::array<uint8_t, 4>{0x11, 0x22, 0x3B, 0x44}));
  dialog->Click(ctl::kOk);
  EXPECT_EQ(rig.ops_.ConfigBytes, (std::array<uint8_t, 4>{0x11, 0x22, 0x3B, 0x00}));
  // OK and Close put the progress back before the idle command.
  EXPECT_EQ(rig.TakenLetters().back(), 'V');
}

INSTANTIATE_TEST_SUITE_P(EveryLink, ClockModeTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

TEST(ClockModeErase, ErasesTheChip) {
  ConfigRig rig(kLinkUsb, Pick({0x11}));
  rig.SetChipConfig({0, 0, 0, 0});
  auto dialog = rig.Open();
  dialog->Click(ctl::kErase);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Erasing ... ", "Erase ok   ", "", ""}));
  EXPECT_EQ(rig.ChipConfig()[0], 0xFF);
  EXPECT_EQ(rig.MessageBeeps(), 1);
}

}  // namespace
}  // namespace zolvek::testing
