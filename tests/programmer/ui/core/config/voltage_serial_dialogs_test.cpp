// The voltage dialog (its ranges, what OK keeps and sends, a failed read or
// write) and the serial programming fuse dialog (Enable and Disable, Read,
// no ID check, no start-key poll) on the simulated programmer.
#include <gtest/gtest.h>

#include <algorithm>

#include "programmer/ui/core/config/serial_fuse_dialog.h"
#include "programmer/ui/core/config/voltage_dialog.h"
#include "tests/programmer/ui/core/config/config_rig.h"

namespace zolvek::testing {
namespace {

using Lines = std::vector<std::string>;
using Volts = std::array<uint32_t, 4>;
// The catalogue entry at manufacturer index 12, type 1, which every voltage test uses; the
// serial-fuse tests pick their device by family instead.
constexpr std::pair<uint32_t, uint32_t> kMyson{12, 1};

class VoltageTest : public ::testing::TestWithParam<int32_t> {
protected:
  // The rig selects and applies the device in its constructor, so each test starts with the
  // programmer's log and the host's record empty.
  VoltageTest() : rig_(GetParam(), kMyson) {}
  std::unique_ptr<ConfigDialog> Open() {
    // Built directly because ConfigRig::Make only builds the dialogs named by ChooseConfigDialog's
    // procedures. Unlike ConfigRig::Open, this leaves the log alone, so tests can see the reads
    // made on opening.
    auto dialog = std::make_unique<VoltageDialog>(*rig_.engine_, rig_.config_, *rig_.ops_.CurrentDevice());
    dialog->Open();
    return dialog;
  }
  // The four voltage settings as the programmer holds them, in registers 88 to 91.
  Volts Registers() {
    Volts v{};
    rig_.Engine([&](sim::programmer::Engine& e) {
      for (std::size_t i = 0; i < 4; ++i) v[i] = e.Registers()[88 + i];
    });
    return v;
  }
  ConfigRig rig_;
};

TEST_P(VoltageTest, OpensOnTheProgrammersValues) {
  auto dialog = Open();
  EXPECT_EQ(rig_.TakenLetters(), "IIII");
  EXPECT_EQ(dialog->TemplateName(), "VOLTAGE_BOX");
  EXPECT_EQ(dialog->Caption(), "Voltage Setup");
  EXPECT_FALSE(dialog->PollsStartKey());
  const std::vector<std::string> fields = {State(*dialog, 1400), State(*dialog, 1401), State(*dialog, 1402),
                                           State(*dialog, 1403)};
  // Each field shows its setting as three zero-padded decimal digits, so 12 reads "012"; the Now
  // labels show the first three as volts and the fourth as a plain number.
  EXPECT_EQ(fields, (std::vector<std::string>{"125", "125", "127", "012"}));
  const std::vector<std::string> now = {State(*dialog, 1404), State(*dialog, 1405), State(*dialog, 1406),
                                        State(*dialog, 1407)};
  EXPECT_EQ(now, (std::vector<std::string>{"5.00V", "5.00V", "12.7V", "12"}));
  EXPECT_EQ(dialog->Find(1400)->maxLength, 3);
  EXPECT_EQ(dialog->Find(1400)->filter, NumberFilter::Decimal);
}

TEST_P(VoltageTest, OkKeepsWhatIsInRangeAndSendsAllFour) {
  struct Case {
    const char* what;
    std::array<const char*, 4> typed;
    Volts kept;
    int refused;
  };
  // Going by these cases, the first two fields take 75 to 150 and the third 100 to 140; the fourth
  // takes 63 but refuses 64 and 0. A refused field keeps its old value.
  const Case cases[] = {
      {"every bound", {"075", "150", "100", "63"}, {75, 150, 100, 63}, 0},
      {"just outside", {"74", "151", "141", "64"}, {125, 125, 127, 12}, 4},
      // A three-digit value is a whole number, not its low byte: 331 is not 75.
      {"low bytes in range", {"331", "331", "356", "257"}, {125, 125, 127, 12}, 4},
      {"no digits, zero", {"", "0", "99", "0"}, {125, 125, 127, 12}, 4},
      {"unchanged", {"125", "125", "127", "012"}, {125, 125, 127, 12}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the same settings, both in the options and in the programmer's
    // registers, so what OK keeps can be compared against known values.
    rig_.ops_.VoltageSettings = {125, 125, 127, 12};
    ConfigTransfers(*rig_.commands_).WriteVoltages(rig_.ops_.VoltageSettings);
    auto dialog = Open();
    // Clearing the record here, and the log after typing, leaves only what OK itself shows and
    // sends.
    rig_.host_.recorded.Clear();
    for (int i = 0; i < 4; ++i) dialog->EditText(1400 + i, c.typed[static_cast<std::size_t>(i)]);
    rig_.Forget();
    // OK leaves the dialog open and writes all four settings with one W each, even when every
    // field was refused and the old values are sent again.
    EXPECT_EQ(dialog->Click(ctl::kOk), After::Stay);
    EXPECT_EQ(rig_.ops_.VoltageSettings, c.kept);
    EXPECT_EQ(Registers(), c.kept);
    EXPECT_EQ(rig_.TakenLetters(), "WWWW");
    EXPECT_EQ(State(*dialog, 1404), VoltageDialog::NowText(0, c.kept[0]));
    if (c.refused == 0) {
      EXPECT_TRUE(rig_.Messages().empty());
    } else {
      ASSERT_EQ(rig_.Messages().size(), 1u);
      const std::string text = rig_.Messages()[0];
      // There is one line per refused field, so the line count is the newlines plus one: four
      // refusals give three newlines.
      EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1, c.refused) << text;
      EXPECT_NE(text.find("VCC (Program,Lockbit) : "), std::string::npos) << text;
    }
  }
}

TEST_P(VoltageTest, AFailedReadKeepsTheValuesAFailedWriteSaysSo) {
  // The programmer goes quiet, or one setting's byte never comes.
  std::unique_ptr<ConfigDialog> dialog;
  // Each fault spoils the opening read, and the dialog must then show the settings already held
  // rather than anything partly read.
  for (const char* fault : {"I@2:silent", "I@4#1:drop"}) {
    SCOPED_TRACE(fault);
    rig_.ops_.VoltageSettings = {100, 101, 102, 3};
    rig_.prog_->AddFault(Fault(fault));
    dialog = Open();
    EXPECT_EQ(rig_.ops_.VoltageSettings, (Volts{100, 101, 102, 3}));
    EXPECT_EQ(State(*dialog, 1403), "003");
    rig_.prog_->ClearFaults();
  }

  // With the cable out, OK's writes fail and a single message says so.
  rig_.prog_->PullCable();
  dialog->Click(ctl::kOk);
  EXPECT_EQ(rig_.Messages(), (std::vector<std::string>{"Write error !"}));
  rig_.prog_->PlugCable();
  rig_.Forget();
  EXPECT_EQ(dialog->Click(ctl::kClose), After::Close);
  EXPECT_EQ(rig_.TakenLetters(), "");
}

INSTANTIATE_TEST_SUITE_P(EveryLink, VoltageTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

class SerialFuseTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(SerialFuseTest, ProgramsDisableUntilToldOtherwise) {
  ConfigRig rig(GetParam(), Pick({0x1E}));
  auto dialog = rig.Open();
  EXPECT_EQ(dialog->TemplateName(), "SERIAL1_BOX");
  EXPECT_EQ(State(*dialog, kSerialEnable), "[ ]");
  EXPECT_EQ(State(*dialog, kSerialDisable), "[ ]");
  // OK starts disabled and neither radio button is chosen, so nothing is picked until the user
  // clicks one.
  EXPECT_EQ(State(*dialog, ctl::kOk), "OK (off)");
  EXPECT_FALSE(dialog->PollsStartKey());
  EXPECT_EQ(rig.Letters(), "");  // nothing at opening

  dialog->Click(kSerialProgram);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Programming..", "Program ok", "", ""}));
  // Program with no choice made programs Disable, so the operate command's input is 'D'; no ID
  // read comes before it.
  EXPECT_EQ(rig.TakenLetters(), "VBPF");  // no ID check
  EXPECT_EQ(rig.Records('P').back().in, (Bytes{'D'}));
  EXPECT_EQ(rig.MessageBeeps(), 1);

  dialog->Click(kSerialEnable);
  // Enable clears bit 0 of SerialFuse and Disable sets it; Enable is programmed with 's'.
  EXPECT_EQ(rig.ops_.SerialFuse & 1, 0);
  dialog->Click(kSerialProgram);
  EXPECT_EQ(rig.Records('P').back().in, (Bytes{'s'}));
  dialog->Click(kSerialDisable);
  EXPECT_EQ(rig.ops_.SerialFuse & 1, 1);
}

TEST_P(SerialFuseTest, ReadShowsTheFuseThatWasProgrammed) {
  ConfigRig rig(GetParam(), Pick({0x1E}));
  auto dialog = rig.Open();
  // Program one mode, choose the other without programming it, then Read:
  // the chip's mode comes back.
  const std::pair<int, int> rounds[] = {
      {kSerialEnable, kSerialDisable}, {kSerialDisable, kSerialEnable}, {kSerialEnable, kSerialDisable}};
  // After programming, each round chooses the other mode, so when Read shows the programmed mode
  // it must have come from the chip, not from the buttons.
  for (const auto& [programmed, chosen] : rounds) {
    SCOPED_TRACE(programmed == kSerialEnable ? "Enable" : "Disable");
    dialog->Click(programmed);
    dialog->Click(kSerialProgram);
    EXPECT_EQ(LineTexts(*dialog), (Lines{"Programming..", "Program ok", "", ""}));
    dialog->Click(chosen);
    dialog->Click(kSerialRead);
    EXPECT_EQ(LineTexts(*dialog), (Lines{"Reading ....", "Read ok", "", ""}));
    EXPECT_EQ(State(*dialog, programmed), "[x]");
    EXPECT_EQ(State(*dialog, chosen), "[ ]");
    EXPECT_EQ(rig.ops_.SerialFuse & 1, programmed == kSerialDisable ? 1 : 0);
  }

  // A failed read (no operation reply, or no fuse byte): the error line, the
  // fuse held kept, and the radio buttons from it.
  for (const char* fault : {"P:silent", "I#1:drop"}) {
    SCOPED_TRACE(fault);
    rig.prog_->ClearFaults();
    rig.prog_->AddFault(Fault(fault));
    // Bit 0 set means Disable, so after a failed read the Disable button must be the checked one.
    rig.ops_.SerialFuse = 0x01;
    dialog->Click(kSerialRead);
    EXPECT_EQ(LineTexts(*dialog), (Lines{"Reading ....", "Read error !", "", ""}));
    EXPECT_EQ(rig.ops_.SerialFuse, 0x01);
    EXPECT_EQ(State(*dialog, kSerialDisable), "[x]");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLink, SerialFuseTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
