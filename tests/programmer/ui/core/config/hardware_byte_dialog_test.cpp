// The hardware-byte dialog on the simulated programmer: the lock-bit boxes
// kept cumulative, the crystal warning, Read with the lock bits and the
// bit-4 rule, a failed read that keeps what was held, the safe bit, and no
// start-key poll.
#include "programmer/ui/core/config/hardware_byte_dialog.h"

#include <gtest/gtest.h>

#include "tests/programmer/ui/core/config/config_rig.h"

namespace zolvek::testing {
namespace {

using Lines = std::vector<std::string>;
using Bytes4 = std::array<uint8_t, 4>;

std::string LockBoxes(const ConfigDialog& d) { return State(d, 1292) + State(d, 1291) + State(d, 1290); }

class HardwareByteTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(HardwareByteTest, LockBitBoxesStayCumulative) {
  ConfigRig rig(GetParam(), Pick({0x1D}));
  rig.SetRegisters({0, 0, 0, 0xFF});
  auto dialog = rig.Open();
  EXPECT_EQ(LockBoxes(*dialog), "[ ][ ][ ]");
  dialog->Click(1292);  // Lock Bit2 takes 1 and 0
  EXPECT_EQ(LockBoxes(*dialog), "[x][x][x]");
  dialog->Click(1290);  // Lock Bit0 either way clears 1 and 2
  EXPECT_EQ(LockBoxes(*dialog), "[ ][ ][ ]");
  dialog->Click(1291);  // Lock Bit1 takes 0, drops 2
  EXPECT_EQ(LockBoxes(*dialog), "[ ][x][x]");
  dialog->Click(1292);
  dialog->Click(1291);  // cleared: drops 2 too
  EXPECT_EQ(LockBoxes(*dialog), "[ ][ ][x]");
  dialog->Click(ctl::kOk);
  EXPECT_EQ(rig.ops_.ConfigBytes[3], 0xFE);
  EXPECT_EQ(rig.Registers()[3], 0xFE);
}

TEST_P(HardwareByteTest, TheOscillatorBoxesHaveNoLockRuleButAWarning) {
  ConfigRig rig(GetParam(), Pick({0x0F}));
  rig.SetRegisters({0, 0, 0, 0xFF});
  auto dialog = rig.Open();
  dialog->Click(1291);
  EXPECT_EQ(State(*dialog, 1291), "[x]");
  EXPECT_EQ(State(*dialog, 1290), "[ ] (off)");
  dialog->Click(1293);
  EXPECT_EQ(State(*dialog, 1293), "[x]");
  ASSERT_EQ(rig.host_.recorded.Shown().size(), 1u);
  const platform::Message m = rig.host_.recorded.Shown()[0];
  EXPECT_EQ(m.text, "If XT_SP bit is set,\nno more program or verify operation can be done.");
  EXPECT_EQ(m.caption, "T87C5111");
  EXPECT_EQ(m.icon, platform::Icon::Warning);
  dialog->Click(1293);  // clearing it warns of nothing
  EXPECT_EQ(rig.host_.recorded.Shown().size(), 1u);
}

TEST_P(HardwareByteTest, ReadTakesTheLockBitsAndLeavesBitFourUnprogrammed) {
  ConfigRig rig(GetParam(), Pick({0x10, -1, -1, -1, "T89C51IC2"}));
  auto dialog = rig.Open();
  rig.SetChipConfig({0x11, 0x22, 0x33, 0x00});
  rig.Engine([](sim::programmer::Engine& e) { e.GetChip().SetLockByte(0x6F); });
  dialog->Click(ctl::kRead);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Reading ....", "Read ok", "", ""}));
  // The programmer's registers got what was read; bit 4 is then set here.
  EXPECT_EQ(rig.Registers(), (Bytes4{0x11, 0x22, 0x33, 0x6F}));
  EXPECT_EQ(rig.ops_.ConfigBytes, (Bytes4{0x11, 0x22, 0x33, 0x7F}));
  EXPECT_EQ(State(*dialog, 1297), "[x]");
  EXPECT_EQ(State(*dialog, 1294), "[ ] (off)");
  EXPECT_EQ(State(*dialog, 1296), "[ ]");
  EXPECT_EQ(State(*dialog, 1293), "[ ]");
  EXPECT_EQ(State(*dialog, 1292), "[ ]");
  EXPECT_EQ(State(*dialog, ctl::kField1), "22");

  dialog->Click(ctl::kProgram);
  EXPECT_EQ(LineTexts(*dialog), (Lines{"Programming..", "Program ok", "", ""}));
  EXPECT_EQ(rig.ChipConfig(), (Bytes4{0x11, 0x22, 0x33, 0x7F}));
}

TEST_P(HardwareByteTest, AFailedReadKeepsTheBytesAndWritesNoRegister) {
  struct Case {
    const char* what;
    const char* fault;
  };
  // The configuration read loses its programmer after one register, or only
  // its last register's byte never comes; the lock-bit read (the third
  // operation, after the ID and the configuration) is not answered.
  const Case cases[] = {
      {"configuration", "I@6:silent"}, {"last configuration byte", "I@7#1:drop"}, {"lock bits", "P@3:silent"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigRig rig(GetParam(), Pick({0x06}));
    rig.SetRegisters({0x11, 0x22, 0x33, 0xF8});
    auto dialog = rig.Open();
    rig.SetChipConfig({0xA1, 0xB2, 0xC3, 0xD4});
    rig.prog_->AddFault(Fault(c.fault));
    dialog->Click(ctl::kRead);
    EXPECT_EQ(LineTexts(*dialog), (Lines{"Reading ....", "Read error !", "", ""}));
    EXPECT_EQ(rig.ops_.ConfigBytes, (Bytes4{0x11, 0x22, 0x33, 0xF8}));
    EXPECT_EQ(rig.TakenLetters().find_first_of("TWY"), std::string::npos);
    EXPECT_EQ(State(*dialog, 1292), "[x]");
  }
}

TEST_P(HardwareByteTest, TheSafeBitIsProgrammedAndNoStartKeyIsPolled) {
  ConfigRig rig(GetParam(), Pick({0x06}));
  rig.SetRegisters({0x11, 0x22, 0x33, 0xFF});
  auto dialog = rig.Make();
  dialog->Open();
  EXPECT_EQ(rig.TakenLetters(), "IIII");  // no operation mode
  EXPECT_FALSE(dialog->PollsStartKey());
  rig.prog_->PressStartKey();
  dialog->Tick();
  EXPECT_EQ(rig.TakenLetters(), "");
  dialog->Click(1297);
  EXPECT_EQ(State(*dialog, 1297), "[-]");
  dialog->Click(ctl::kProgram);
  EXPECT_EQ(rig.ChipConfig()[3], 0x7F);
  EXPECT_EQ(dialog->Click(ctl::kClose), After::Close);
  EXPECT_EQ(rig.Records('V').size(), 2u);  // the Program's and the Close's
}

INSTANTIATE_TEST_SUITE_P(EveryLink, HardwareByteTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

}  // namespace
}  // namespace zolvek::testing
